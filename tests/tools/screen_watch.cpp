#include "screen_watch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace vantorel::watch {
namespace {

// How late the light of each edge reached the screen: the picture that first showed it, after
// its step's due time.
void PrintShown(const char* name, const DecodedFrame& frame, const std::vector<Edge>& edges) {
  double sum = 0, most = 0;
  size_t n = 0;
  for (int k = 1; k <= kSteps && n < edges.size(); ++k) {
    const auto s = static_cast<size_t>(k);
    if (!frame.edge[s]) continue;
    const double late = (edges[n++].seen - frame.due[s]) * 1000.0;
    sum += late;
    most = std::max(most, late);
  }
  if (n > 0) {
    std::fprintf(stderr, "%s: shown %.1f ms after its steps on average, %.1f at most\n", name,
                 sum / static_cast<double>(n), most);
  }
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options& o, const OwnOption& own) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    const char* value = argv[i + 1];
    char* end = nullptr;
    if (arg == "--at") {
      if (std::sscanf(value, "%d,%d", &o.x, &o.y) != 2) return false;
    } else if (arg == "--ready-file") {
      o.readyFile = value;
    } else if (arg == "--frames") {
      o.frames = static_cast<int>(std::strtol(value, &end, 10));
      if (*end != '\0' || o.frames < 1) return false;
    } else if (arg == "--timeout") {
      o.timeout = std::strtod(value, &end);
      if (*end != '\0' || !(o.timeout > 0)) return false;
    } else if (arg == "--correction-ms") {
      o.correction = std::strtod(value, &end) / 1000.0;
      if (*end != '\0' || !std::isfinite(o.correction)) return false;
    } else if (!own || !own(arg, value)) {
      return false;
    }
  }
  return argc % 2 == 1 && o.x >= kPatchSide / 2 && o.y >= kPatchSide / 2;
}

int Usage(const char* name, const char* own) {
  std::fprintf(stderr,
               "usage: %s %s--at X,Y [--frames N] [--timeout S] [--correction-ms MS] "
               "[--ready-file PATH]\n",
               name, own);
  return 2;
}

PictureWatch::PictureWatch(const char* name, const Options& o)
    : m_name(name),
      m_readyFile(o.readyFile),
      m_frames(name, o.frames, o.timeout, o.correction),
      m_toRealTime(Now(CLOCK_REALTIME) - Now(CLOCK_MONOTONIC)) {}

void PictureWatch::See(double shownAt, int level) {
  if (const DecodedFrame* frame = m_frames.See(shownAt + m_toRealTime, level))
    PrintShown(m_name, *frame, m_frames.Edges());
}

void PictureWatch::Ready() {
  if (!m_ready && !m_readyFile.empty()) {
    if (FILE* f = std::fopen(m_readyFile.c_str(), "w")) std::fclose(f);
  }
  m_ready = true;
}

}  // namespace vantorel::watch
