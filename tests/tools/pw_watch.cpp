// A watch held against a screen that a compositor casts through PipeWire (mutter's screen cast):
// reads a small patch in the middle of the signal area from each picture of the stream, and
// decodes the frames it sees. Each picture carries the instant the compositor made it (its
// header's time stamp), not when it reached us: an edge is timed at the first picture that
// shows it.
//   pw_watch --node ID --at X,Y [--frames N] [--timeout S] [--correction-ms MS]
//            [--ready-file PATH]
// ID: the stream's PipeWire node; X,Y: the middle of the signal area on the cast monitor. Prints
// what the other watches print: a line "frame N DATE TIME flag F end T" and a line per step; on
// standard error how late each frame's light was shown, how many pictures it read and the
// longest gap. Exits 0 when every frame decoded, 1 on a frame it cannot decode, 2 on bad options,
// 3 when the stream cannot be read or no frame came in time.
#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "frame_decoder.h"

namespace {

using vantorel::watch::DecodedFrame;
using vantorel::watch::Now;

constexpr int kSide = 8;
// A compositor sends a picture only when the screen changed: while none comes the last one is
// still shown. Samples of it are taken this far behind the present, so that a picture still on
// its way (made earlier) is not overtaken by them.
constexpr double kStillBehind = 0.3;

struct Options {
  uint32_t node = 0;
  int x = -1, y = -1;
  int frames = 1;
  double timeout = 30;
  double correction = 0;
  std::string readyFile;
};

struct Watch {
  Options o;
  pw_main_loop* loop = nullptr;
  pw_stream* stream = nullptr;
  spa_video_info_raw format{};
  bool formatKnown = false;
  vantorel::watch::FrameWatch* watch = nullptr;
  double toRealTime = 0;
  int level = 0;
  double lastShown = 0;  // CLOCK_MONOTONIC
  long pictures = 0;
  long unstamped = 0;
  double delaySum = 0;  // from a picture's stamp to its arrival
  double delayMost = 0;
  bool ready = false;
};

void Stop(Watch& w) {
  if (w.watch->Over()) pw_main_loop_quit(w.loop);
}

void PrintShown(const DecodedFrame& frame, const std::vector<vantorel::watch::Edge>& edges) {
  double sum = 0, most = 0;
  size_t n = 0;
  for (int k = 1; k <= vantorel::watch::kSteps && n < edges.size(); ++k) {
    const auto s = static_cast<size_t>(k);
    if (!frame.edge[s]) continue;
    const double late = (edges[n++].seen - frame.due[s]) * 1000.0;
    sum += late;
    most = std::max(most, late);
  }
  if (n > 0) {
    std::fprintf(stderr, "pw_watch: shown %.1f ms after its steps on average, %.1f at most\n",
                 sum / static_cast<double>(n), most);
  }
}

void See(Watch& w, double shownAt, int level) {
  if (const DecodedFrame* frame = w.watch->See(shownAt + w.toRealTime, level))
    PrintShown(*frame, w.watch->Edges());
}

// The mean brightness of the patch, 0..255, from a picture of four bytes a pixel.
bool Brightness(const Watch& w, const spa_buffer* buffer, int* brightness) {
  const spa_data& d = buffer->datas[0];
  if (d.data == nullptr || d.chunk == nullptr) return false;
  const auto width = static_cast<int>(w.format.size.width);
  const auto height = static_cast<int>(w.format.size.height);
  const int stride = d.chunk->stride != 0 ? d.chunk->stride : width * 4;
  const int left = w.o.x - kSide / 2, top = w.o.y - kSide / 2;
  if (left + kSide > width || top + kSide > height) return false;
  const auto* base = static_cast<const uint8_t*>(d.data) + d.chunk->offset;
  if (static_cast<size_t>(top + kSide) * static_cast<size_t>(stride) > d.chunk->size) return false;
  unsigned long sum = 0;
  for (int row = top; row < top + kSide; ++row) {
    const uint8_t* pixel = base + static_cast<size_t>(row) * static_cast<size_t>(stride) +
                           static_cast<size_t>(left) * 4;
    for (int col = 0; col < kSide; ++col, pixel += 4) sum += pixel[0] + pixel[1] + pixel[2];
  }
  *brightness = static_cast<int>(sum / (3ul * kSide * kSide));
  return true;
}

// Ready once pictures flow, or may: an area's cast sends none until something in it changes.
void MarkReady(Watch& w) {
  if (!w.ready && !w.o.readyFile.empty()) {
    if (FILE* f = std::fopen(w.o.readyFile.c_str(), "w")) std::fclose(f);
  }
  w.ready = true;
}

void OnProcess(void* data) {
  auto& w = *static_cast<Watch*>(data);
  pw_buffer* b = nullptr;
  // Only the newest picture matters: any before it were shown and replaced already, but each
  // is still an instant the screen changed, so every one is seen in order.
  while ((b = pw_stream_dequeue_buffer(w.stream)) != nullptr) {
    const double now = Now(CLOCK_MONOTONIC);
    int brightness = 0;
    const bool damaged = b->buffer->datas[0].chunk != nullptr &&
                         b->buffer->datas[0].chunk->size > 0 &&
                         (b->buffer->datas[0].chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) == 0;
    if (w.formatKnown && damaged && Brightness(w, b->buffer, &brightness)) {
      double shownAt = now;
      const auto* header = static_cast<const spa_meta_header*>(
          spa_buffer_find_meta_data(b->buffer, SPA_META_Header, sizeof(spa_meta_header)));
      if (header != nullptr && header->pts > 0) {
        shownAt = static_cast<double>(header->pts) * 1e-9;
      } else {
        ++w.unstamped;
      }
      ++w.pictures;
      w.delaySum += now - shownAt;
      w.delayMost = std::max(w.delayMost, now - shownAt);
      MarkReady(w);
      const int level = brightness >= 128 ? 1 : 0;
      // The picture before stayed on the screen until this one: an edge is at this stamp.
      if (level != w.level && shownAt > w.lastShown) See(w, shownAt - 1e-6, w.level);
      w.level = level;
      w.lastShown = std::max(w.lastShown, shownAt);
      See(w, shownAt, level);
    }
    pw_stream_queue_buffer(w.stream, b);
    if (w.watch->Over()) break;
  }
  Stop(w);
}

void OnStill(void* data, uint64_t) {
  auto& w = *static_cast<Watch*>(data);
  const double at = Now(CLOCK_MONOTONIC) - kStillBehind;
  if (at > w.lastShown) {
    w.lastShown = at;
    See(w, at, w.level);
  } else if (!w.ready) {
    // Nothing yet: the time-out still runs.
    See(w, at, w.level);
  }
  Stop(w);
}

void OnParamChanged(void* data, uint32_t id, const spa_pod* param) {
  auto& w = *static_cast<Watch*>(data);
  if (param == nullptr || id != SPA_PARAM_Format) return;
  spa_video_info_raw info{};
  if (spa_format_video_raw_parse(param, &info) < 0) return;
  if (info.format != SPA_VIDEO_FORMAT_BGRx && info.format != SPA_VIDEO_FORMAT_BGRA &&
      info.format != SPA_VIDEO_FORMAT_RGBx && info.format != SPA_VIDEO_FORMAT_RGBA) {
    w.watch->Fail("the stream's pixel format is not one of four bytes a pixel");
    Stop(w);
    return;
  }
  w.format = info;
  w.formatKnown = true;
  // The pictures in memory we can map, each with its header (the time stamp).
  uint8_t buffer[1024];
  spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
  const spa_pod* params[2];
  params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
      SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
  params[1] = static_cast<const spa_pod*>(
      spa_pod_builder_add_object(&b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
                                 SPA_POD_Id(SPA_META_Header), SPA_PARAM_META_size,
                                 SPA_POD_Int(static_cast<int>(sizeof(spa_meta_header)))));
  pw_stream_update_params(w.stream, params, 2);
}

void OnStateChanged(void* data, pw_stream_state, pw_stream_state state, const char* error) {
  auto& w = *static_cast<Watch*>(data);
  if (w.watch->Over()) return;
  if (state == PW_STREAM_STATE_STREAMING) MarkReady(w);
  if (state == PW_STREAM_STATE_ERROR || state == PW_STREAM_STATE_UNCONNECTED) {
    std::fprintf(stderr, "pw_watch: the stream %s%s\n",
                 state == PW_STREAM_STATE_ERROR ? "failed: " : "ended",
                 error != nullptr ? error : "");
    w.watch->Fail("the screen cannot be read");
    Stop(w);
  }
}

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    const char* value = argv[i + 1];
    char* end = nullptr;
    if (arg == "--node") {
      o.node = static_cast<uint32_t>(std::strtoul(value, &end, 10));
      if (*end != '\0') return false;
    } else if (arg == "--at") {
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
    } else {
      return false;
    }
  }
  return argc % 2 == 1 && o.node != 0 && o.x >= kSide / 2 && o.y >= kSide / 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: pw_watch --node ID --at X,Y [--frames N] [--timeout S] "
                 "[--correction-ms MS] [--ready-file PATH]\n");
    return 2;
  }
  pw_init(&argc, &argv);
  Watch w;
  w.o = o;
  vantorel::watch::FrameWatch watch("pw_watch", o.frames, o.timeout, o.correction);
  w.watch = &watch;
  // The compositor's stamps are on the monotonic clock; the frames' due times on the real-time
  // one.
  w.toRealTime = Now(CLOCK_REALTIME) - Now(CLOCK_MONOTONIC);
  w.loop = pw_main_loop_new(nullptr);
  static const pw_stream_events kEvents = [] {
    pw_stream_events e{};
    e.version = PW_VERSION_STREAM_EVENTS;
    e.state_changed = OnStateChanged;
    e.param_changed = OnParamChanged;
    e.process = OnProcess;
    return e;
  }();
  w.stream =
      pw_stream_new_simple(pw_main_loop_get_loop(w.loop), "pw_watch",
                           pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                             "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr),
                           &kEvents, &w);
  uint8_t buffer[1024];
  spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
  const spa_rectangle smallest = SPA_RECTANGLE(1, 1), largest = SPA_RECTANGLE(8192, 8192),
                      size = SPA_RECTANGLE(1280, 1024);
  // As many pictures a second as the compositor makes.
  const spa_fraction none = SPA_FRACTION(0, 1), most = SPA_FRACTION(1000, 1),
                     fewest = SPA_FRACTION(1, 1);
  const spa_pod* params[1];
  params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
      SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
      SPA_FORMAT_VIDEO_format,
      SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                             SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
      SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&size, &smallest, &largest),
      SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&none), SPA_FORMAT_VIDEO_maxFramerate,
      SPA_POD_CHOICE_RANGE_Fraction(&most, &fewest, &most)));
  int result = 3;
  if (pw_stream_connect(
          w.stream, PW_DIRECTION_INPUT, o.node,
          static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
          params, 1) < 0) {
    std::fprintf(stderr, "pw_watch: cannot connect to node %u\n", o.node);
  } else {
    spa_source* still = pw_loop_add_timer(pw_main_loop_get_loop(w.loop), OnStill, &w);
    timespec first{0, 20'000'000}, every{0, 20'000'000};
    pw_loop_update_timer(pw_main_loop_get_loop(w.loop), still, &first, &every, false);
    pw_main_loop_run(w.loop);
    watch.PrintSummary();
    if (w.pictures > 0) {
      std::fprintf(stderr,
                   "pw_watch: %ld pictures, %ld without a time stamp; each came %.1f ms after "
                   "its stamp on average, %.1f at most\n",
                   w.pictures, w.unstamped, w.delaySum * 1000.0 / static_cast<double>(w.pictures),
                   w.delayMost * 1000.0);
    }
    result = watch.Result();
  }
  pw_stream_destroy(w.stream);
  pw_main_loop_destroy(w.loop);
  pw_deinit();
  return result;
}
