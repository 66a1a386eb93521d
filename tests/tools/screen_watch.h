// What the screen watches (wl_watch, pw_watch) share: their options, the brightness of a small
// patch in the middle of the signal area, picture by picture, turned into frames, and what they
// print: a line "frame N DATE TIME flag F end T" and a line per step; on standard error how late
// each frame's light was shown, how many pictures were read and the longest gap. Each watch
// gives only its pictures, each with the instant the compositor showed it.
#pragma once

#include <functional>
#include <string>

#include "frame_decoder.h"

namespace vantorel::watch {

// The side of the square patch read, in pixels.
inline constexpr int kPatchSide = 8;

struct Options {
  int x = -1, y = -1;  // the middle of the signal area on the screen
  int frames = 1;
  double timeout = 30;
  double correction = 0;
  std::string readyFile;
};

// --at X,Y [--frames N] [--timeout S] [--correction-ms MS] [--ready-file PATH], and the
// options that `own` takes (false for one it does not know or a bad value). False on anything
// else, or without --at.
using OwnOption = std::function<bool(const std::string& option, const char* value)>;
bool ParseOptions(int argc, char** argv, Options& o, const OwnOption& own = {});
// The usage on standard error for a watch of that name whose own options come first (`own`
// ends with a space); gives the exit status for bad options.
int Usage(const char* name, const char* own);

// A picture's level: light or dark.
inline int LevelOf(int brightness) {
  return brightness >= 128 ? 1 : 0;
}

class PictureWatch {
 public:
  PictureWatch(const char* name, const Options& o);

  // A picture shown at that instant on CLOCK_MONOTONIC, the compositor's clock (the frames'
  // due times are on CLOCK_REALTIME), with the patch's level.
  void See(double shownAt, int level);
  // Pictures flow, or may: the ready file is written, once.
  void Ready();
  bool IsReady() const { return m_ready; }
  FrameWatch& Frames() { return m_frames; }

 private:
  const char* m_name;
  std::string m_readyFile;
  bool m_ready = false;
  FrameWatch m_frames;
  double m_toRealTime;
};

}  // namespace vantorel::watch
