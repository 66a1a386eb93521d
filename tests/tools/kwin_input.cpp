// A pointer and a keyboard for KWin (KDE Plasma's compositor) over its fake input protocol:
// what the end-to-end tests under KWin press, move and type with. The steps are wl_input's:
//   move X Y      the pointer to that point of the screen, gliding there
//   down, up      the left button
//   click         down and up
//   drag DX DY    down, a move by that much in ten steps, up
//   key NAME      a key by its keysym name (Escape, Return, Tab, Down, a, ...), alt+NAME
//                 with Alt held
//   type TEXT     the keys of a text of plain ASCII letters, digits and . -
//   sleep MS      a pause
//   kwin_input STEP...
//   kwin_input -      the steps from standard input, a line at a time, each line answered
//                     with "done" once it is done
// KWin takes a client's events once it has said who it is.
#include <linux/input-event-codes.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "fake-input-client-protocol.h"

namespace {

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
            uint32_t version) {
  auto** fake = static_cast<org_kde_kwin_fake_input**>(data);
  // Version 4 for keys; 3 has absolute motion.
  if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4) {
    *fake = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
  }
}
void GlobalGone(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {Global, GlobalGone};

// The evdev code of the key that gives the symbol in the default layout (KWin's own, as no
// configuration tells it another), and whether it needs Shift.
bool FindKey(xkb_keymap* keymap, xkb_keysym_t wanted, uint32_t* code, bool* shifted) {
  for (xkb_keycode_t k = xkb_keymap_min_keycode(keymap); k <= xkb_keymap_max_keycode(keymap); ++k) {
    for (xkb_level_index_t level = 0; level < 2; ++level) {
      const xkb_keysym_t* syms = nullptr;
      const int n = xkb_keymap_key_get_syms_by_level(keymap, k, 0, level, &syms);
      for (int i = 0; i < n; ++i) {
        if (syms[i] == wanted) {
          *code = k - 8;
          *shifted = level == 1;
          return true;
        }
      }
    }
  }
  return false;
}

class Input {
 public:
  Input(wl_display* display, org_kde_kwin_fake_input* fake, xkb_keymap* keymap)
      : m_display(display), m_fake(fake), m_keymap(keymap) {}

  // The pointer glides there as a hand moves it, the last pixel a step of its own.
  void Move(int x, int y) {
    const int x0 = m_x;
    const int y0 = m_y;
    constexpr int kSteps = 8;
    for (int step = 1; step < kSteps; ++step) {
      MoveTo(x0 + (x - x0) * step / kSteps, y0 + (y - y0) * step / kSteps);
    }
    if (x != x0) {
      MoveTo(x - (x > x0 ? 1 : -1), y);
    } else if (y != y0) {
      MoveTo(x, y - (y > y0 ? 1 : -1));
    }
    MoveTo(x, y);
  }
  void Button(bool down) {
    org_kde_kwin_fake_input_button(
        m_fake, BTN_LEFT,
        down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
    Flush();
  }
  void Drag(int dx, int dy) {
    const int x0 = m_x;
    const int y0 = m_y;
    // Held a moment first, as a person does: the program asks the compositor for the move
    // after the press, and the pointer's way counts from when the request is in.
    Button(true);
    Pause(250);
    for (int step = 1; step <= 10; ++step) {
      MoveTo(x0 + dx * step / 10, y0 + dy * step / 10);
      Pause(20);
    }
    Pause(100);
    Button(false);
  }
  bool Key(xkb_keysym_t sym, bool alt) {
    uint32_t code = 0;
    bool shifted = false;
    if (!FindKey(m_keymap, sym, &code, &shifted)) return false;
    // Modifiers are keys here: KWin keeps their state from the keys themselves.
    if (alt) KeyState(KEY_LEFTALT, true);
    if (shifted) KeyState(KEY_LEFTSHIFT, true);
    KeyState(code, true);
    KeyState(code, false);
    if (shifted) KeyState(KEY_LEFTSHIFT, false);
    if (alt) KeyState(KEY_LEFTALT, false);
    Pause(30);
    return true;
  }
  void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

 private:
  void Flush() { wl_display_roundtrip(m_display); }
  void KeyState(uint32_t code, bool down) {
    org_kde_kwin_fake_input_keyboard_key(
        m_fake, code, down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    Flush();
  }
  void MoveTo(int x, int y) {
    m_x = x;
    m_y = y;
    org_kde_kwin_fake_input_pointer_motion_absolute(m_fake, wl_fixed_from_int(x),
                                                    wl_fixed_from_int(y));
    Flush();
  }

  wl_display* m_display;
  org_kde_kwin_fake_input* m_fake;
  xkb_keymap* m_keymap;
  int m_x = 0;
  int m_y = 0;
};

int Usage() {
  std::fprintf(stderr,
               "usage: kwin_input STEP...\n"
               "  move X Y | down | up | click | drag DX DY | key [alt+]NAME | type TEXT | "
               "sleep MS\n");
  return 2;
}

int Steps(Input& input, const std::vector<std::string>& args) {
  auto number = [&](size_t i) { return i < args.size() ? std::atoi(args[i].c_str()) : 0; };
  int status = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& step = args[i];
    if (step == "move" && i + 2 < args.size()) {
      input.Move(number(i + 1), number(i + 2));
      i += 2;
    } else if (step == "down" || step == "up") {
      input.Button(step == "down");
    } else if (step == "click") {
      input.Button(true);
      input.Pause(50);
      input.Button(false);
    } else if (step == "drag" && i + 2 < args.size()) {
      input.Drag(number(i + 1), number(i + 2));
      i += 2;
    } else if (step == "key" && i + 1 < args.size()) {
      std::string name = args[++i];
      const bool alt = name.starts_with("alt+");
      if (alt) name.erase(0, 4);
      const xkb_keysym_t sym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
      if (sym == XKB_KEY_NoSymbol || !input.Key(sym, alt)) {
        std::fprintf(stderr, "kwin_input: no key %s\n", args[i].c_str());
        status = 1;
      }
    } else if (step == "type" && i + 1 < args.size()) {
      for (const char c : args[++i]) {
        if (!input.Key(xkb_utf32_to_keysym(static_cast<unsigned char>(c)), false)) {
          std::fprintf(stderr, "kwin_input: no key for '%c'\n", c);
          status = 1;
        }
      }
    } else if (step == "sleep" && i + 1 < args.size()) {
      input.Pause(number(++i));
    } else {
      Usage();
      status = 1;
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();

  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "kwin_input: no Wayland display\n");
    return 1;
  }
  org_kde_kwin_fake_input* fake = nullptr;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, &fake);
  wl_display_roundtrip(display);
  if (fake == nullptr) {
    std::fprintf(stderr, "kwin_input: the compositor offers this program no fake input\n");
    return 1;
  }
  org_kde_kwin_fake_input_authenticate(fake, "kwin_input", "end-to-end tests");
  wl_display_roundtrip(display);

  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap == nullptr) {
    std::fprintf(stderr, "kwin_input: no keymap\n");
    return 1;
  }

  Input input(display, fake, keymap);
  int status = 0;
  const bool fromInput = args.size() == 1 && args[0] == "-";
  do {
    if (fromInput) {
      char buffer[4096];
      if (std::fgets(buffer, sizeof buffer, stdin) == nullptr) break;
      args.clear();
      for (char* word = std::strtok(buffer, " \t\n"); word != nullptr;
           word = std::strtok(nullptr, " \t\n")) {
        args.emplace_back(word);
      }
    }
    if (Steps(input, args) != 0) status = 1;
    if (fromInput) {
      std::printf("done\n");
      std::fflush(stdout);
    }
  } while (fromInput);
  input.Pause(50);

  org_kde_kwin_fake_input_destroy(fake);
  wl_display_roundtrip(display);
  xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  wl_display_disconnect(display);
  return status;
}
