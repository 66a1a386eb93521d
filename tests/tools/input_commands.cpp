#include "input_commands.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace vantorel::input {
namespace {

// The evdev code of the key that gives the symbol, and whether it needs Shift.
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

int Steps(Device& device, const char* name, const char* synopsis,
          const std::vector<std::string>& args) {
  auto number = [&](size_t i) { return i < args.size() ? std::atoi(args[i].c_str()) : 0; };
  int status = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& step = args[i];
    if (step == "move" && i + 2 < args.size()) {
      device.Move(number(i + 1), number(i + 2));
      i += 2;
    } else if (step == "down" || step == "up") {
      device.Button(step == "down");
    } else if (step == "click") {
      device.Button(true);
      device.Pause(50);
      device.Button(false);
    } else if (step == "drag" && i + 2 < args.size()) {
      device.Drag(number(i + 1), number(i + 2));
      i += 2;
    } else if (step == "key" && i + 1 < args.size()) {
      std::string key = args[++i];
      const bool alt = key.starts_with("alt+");
      if (alt) key.erase(0, 4);
      const xkb_keysym_t sym = xkb_keysym_from_name(key.c_str(), XKB_KEYSYM_NO_FLAGS);
      if (sym == XKB_KEY_NoSymbol || !device.Key(sym, alt)) {
        std::fprintf(stderr, "%s: no key %s\n", name, args[i].c_str());
        status = 1;
      }
    } else if (step == "type" && i + 1 < args.size()) {
      for (const char c : args[++i]) {
        if (!device.Key(xkb_utf32_to_keysym(static_cast<unsigned char>(c)), false)) {
          std::fprintf(stderr, "%s: no key for '%c'\n", name, c);
          status = 1;
        }
      }
    } else if (step == "sleep" && i + 1 < args.size()) {
      device.Pause(number(++i));
    } else {
      Usage(synopsis);
      status = 1;
    }
  }
  return status;
}

}  // namespace

// Entered by one leap, an Xwayland window is given the leap's distance again at the next press:
// the compositor sends the entry and the relative motion together, and Xwayland keeps the
// motion for the next frame, so the press lands far from where the pointer was.
void Device::Move(int x, int y) {
  const int x0 = m_x;
  const int y0 = m_y;
  constexpr int kSteps = 8;
  for (int step = 1; step < kSteps; ++step) {
    MoveTo(x0 + (x - x0) * step / kSteps, y0 + (y - y0) * step / kSteps);
  }
  // One pixel short, from the side it came from.
  if (x != x0) {
    MoveTo(x - (x > x0 ? 1 : -1), y);
  } else if (y != y0) {
    MoveTo(x, y - (y > y0 ? 1 : -1));
  }
  MoveTo(x, y);
}

void Device::Drag(int dx, int dy) {
  const int x0 = m_x;
  const int y0 = m_y;
  // Held a moment first, as a person does: the program asks the compositor for the move after
  // the press, and a compositor that moves a window by the pointer's way from when the request
  // reaches it has the request by then, on a busy machine too.
  Button(true);
  Pause(250);
  for (int step = 1; step <= 10; ++step) {
    MoveTo(x0 + dx * step / 10, y0 + dy * step / 10);
    Pause(20);
  }
  Pause(100);
  Button(false);
}

bool Device::Key(xkb_keysym_t sym, bool alt) {
  uint32_t code = 0;
  bool shifted = false;
  if (!FindKey(m_keymap, sym, &code, &shifted)) return false;
  Press(code, shifted, alt);
  Pause(30);
  return true;
}

void Device::Pause(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void Device::MoveTo(int x, int y) {
  m_x = x;
  m_y = y;
  PointerAt(x, y);
}

int Usage(const char* synopsis) {
  std::fprintf(
      stderr,
      "usage: %s\n"
      "  move X Y | down | up | click | drag DX DY | key [alt+]NAME | type TEXT | sleep MS\n",
      synopsis);
  return 2;
}

int Run(Device& device, const char* name, const char* synopsis, std::vector<std::string> steps) {
  int status = 0;
  const bool fromInput = steps.size() == 1 && steps[0] == "-";
  do {
    if (fromInput) {
      char buffer[4096];
      if (std::fgets(buffer, sizeof buffer, stdin) == nullptr) break;
      steps.clear();
      for (char* word = std::strtok(buffer, " \t\n"); word != nullptr;
           word = std::strtok(nullptr, " \t\n")) {
        steps.emplace_back(word);
      }
    }
    if (Steps(device, name, synopsis, steps) != 0) status = 1;
    if (fromInput) {
      std::printf("done\n");
      std::fflush(stdout);
    }
  } while (fromInput);
  device.Pause(50);
  return status;
}

}  // namespace vantorel::input
