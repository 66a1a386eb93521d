#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/clock/clock_engine.h"

namespace vantorel::test {

// What a face showed, in one line: "[date wN] time[.ms]", the date and weekday only when the
// face carried them ("w-": no weekday), the milliseconds of the hands' time only when the
// hands move (how far past the second the tick came).
inline std::string Describe(const ClockFace& face) {
  std::string line;
  if (face.date) {
    line = *face.date + (face.weekday ? " w" + std::to_string(*face.weekday) : " w-") + " ";
  }
  line += face.time;
  if (face.hands) {
    char ms[8];
    std::snprintf(ms, sizeof ms, ".%03d", face.hands->wMilliseconds);
    line += ms;
  }
  return line;
}

// Writes down every face the clock shows; safe to call from any thread.
class RecordingListener final : public ClockListener {
 public:
  void ClockShows(const ClockFace& face) override {
    std::lock_guard guard(m_mutex);
    m_faces.push_back(face);
  }
  std::vector<ClockFace> Take() {
    std::lock_guard guard(m_mutex);
    return std::exchange(m_faces, {});
  }
  std::vector<std::string> TakeLines() {
    std::vector<std::string> lines;
    for (const ClockFace& face : Take()) lines.push_back(Describe(face));
    return lines;
  }

 private:
  std::mutex m_mutex;
  std::vector<ClockFace> m_faces;
};

}  // namespace vantorel::test
