// What the input tools (wl_input, kwin_input) share: the steps they take, from the command line
// or from standard input, each done in order:
//   move X Y      the pointer to that point of the screen, gliding there
//   down, up      the left button
//   click         down and up
//   drag DX DY    down, a move by that much in ten steps, up
//   key NAME      a key by its keysym name (Escape, Return, Tab, Down, a, ...), alt+NAME
//                 with Alt held
//   type TEXT     the keys of a text of plain ASCII letters, digits and . -
//   sleep MS      a pause
// A lone "-" instead of steps takes them from standard input, a line at a time, each line
// answered with "done" once it is done: the pointer and keyboard then live between lines, as a
// person's do (a program closes its open list when the pointer goes away). Each tool gives only
// the pointer and keyboard, over its compositor's protocol.
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vantorel::input {

// A pointer with a left button and a keyboard with the default layout (the keymap's).
class Device {
 public:
  explicit Device(xkb_keymap* keymap) : m_keymap(keymap) {}
  virtual ~Device() = default;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  virtual void Button(bool down) = 0;
  // The pointer glides there as a hand moves it, and arrives by a last step of one pixel.
  void Move(int x, int y);
  void Drag(int dx, int dy);
  // False when no key of the layout gives the symbol.
  bool Key(xkb_keysym_t sym, bool alt);
  void Pause(int ms);

 protected:
  // The pointer at that point, at once.
  virtual void PointerAt(int x, int y) = 0;
  // A key by its evdev code pressed and released, with Shift and Alt held as asked.
  virtual void Press(uint32_t code, bool shift, bool alt) = 0;

 private:
  void MoveTo(int x, int y);

  xkb_keymap* m_keymap;
  int m_x = 0;
  int m_y = 0;
};

// The usage on standard error, for a tool called as `synopsis` (its own options, then STEP...);
// gives the exit status for bad arguments.
int Usage(const char* synopsis);

// Does the steps (the command line after the tool's own options), or those of standard input
// for a lone "-". 0 when each step could be done; an unknown step or key is said on standard
// error with the tool's name and gives 1.
int Run(Device& device, const char* name, const char* synopsis, std::vector<std::string> steps);

}  // namespace vantorel::input
