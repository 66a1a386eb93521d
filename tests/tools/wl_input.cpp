// A pointer and a keyboard for a Wayland compositor that offers the wlroots virtual input
// protocols: what the end-to-end tests under sway press, move and type with, as a person's
// mouse and keys would. The steps are input_commands.h's; the pointer's points are of an output
// of that size (1366x768 unless told):
//   wl_input [--size WxH] STEP...
//   wl_input [--size WxH] -
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "input_commands.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

constexpr const char* kSynopsis = "wl_input [--size WxH] STEP...";

struct Globals {
  wl_seat* seat = nullptr;
  zwlr_virtual_pointer_manager_v1* pointers = nullptr;
  zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
            uint32_t version) {
  auto* g = static_cast<Globals*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && g->seat == nullptr) {
    g->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
    g->pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
    g->keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
  }
  (void)version;
}
void GlobalGone(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {Global, GlobalGone};

uint32_t Now() {
  using namespace std::chrono;
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

class Input : public vantorel::input::Device {
 public:
  Input(wl_display* display, zwlr_virtual_pointer_v1* pointer, zwp_virtual_keyboard_v1* keyboard,
        xkb_keymap* keymap, int width, int height)
      : Device(keymap),
        m_display(display),
        m_pointer(pointer),
        m_keyboard(keyboard),
        m_shift(1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT)),
        m_alt(1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_ALT)),
        m_width(width),
        m_height(height) {}

  void Button(bool down) override {
    zwlr_virtual_pointer_v1_button(
        m_pointer, Now(), BTN_LEFT,
        down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(m_pointer);
    Flush();
  }

 protected:
  void PointerAt(int x, int y) override {
    zwlr_virtual_pointer_v1_motion_absolute(
        m_pointer, Now(), static_cast<uint32_t>(x), static_cast<uint32_t>(y),
        static_cast<uint32_t>(m_width), static_cast<uint32_t>(m_height));
    zwlr_virtual_pointer_v1_frame(m_pointer);
    Flush();
  }
  void Press(uint32_t code, bool shift, bool alt) override {
    const xkb_mod_mask_t held = (shift ? m_shift : 0) | (alt ? m_alt : 0);
    if (held) zwp_virtual_keyboard_v1_modifiers(m_keyboard, held, 0, 0, 0);
    zwp_virtual_keyboard_v1_key(m_keyboard, Now(), code, WL_KEYBOARD_KEY_STATE_PRESSED);
    zwp_virtual_keyboard_v1_key(m_keyboard, Now(), code, WL_KEYBOARD_KEY_STATE_RELEASED);
    if (held) zwp_virtual_keyboard_v1_modifiers(m_keyboard, 0, 0, 0, 0);
    Flush();
  }

 private:
  void Flush() { wl_display_roundtrip(m_display); }

  wl_display* m_display;
  zwlr_virtual_pointer_v1* m_pointer;
  zwp_virtual_keyboard_v1* m_keyboard;
  xkb_mod_mask_t m_shift;
  xkb_mod_mask_t m_alt;
  int m_width;
  int m_height;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int width = 1366;
  int height = 768;
  if (args.size() >= 2 && args[0] == "--size") {
    if (std::sscanf(args[1].c_str(), "%dx%d", &width, &height) != 2) {
      return vantorel::input::Usage(kSynopsis);
    }
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty()) return vantorel::input::Usage(kSynopsis);

  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "wl_input: no Wayland display\n");
    return 1;
  }
  Globals g;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, &g);
  wl_display_roundtrip(display);
  if (g.seat == nullptr || g.pointers == nullptr || g.keyboards == nullptr) {
    std::fprintf(stderr, "wl_input: the compositor offers no virtual pointer and keyboard\n");
    return 1;
  }

  // A keyboard needs its keymap before its first key: the default layout's, as text.
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap == nullptr) {
    std::fprintf(stderr, "wl_input: no keymap\n");
    return 1;
  }
  char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  const size_t size = std::strlen(text) + 1;
  const int fd = memfd_create("wl_input-keymap", MFD_CLOEXEC);
  if (fd < 0 || write(fd, text, size) != static_cast<ssize_t>(size)) return 1;
  std::free(text);

  zwlr_virtual_pointer_v1* pointer =
      zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.pointers, g.seat);
  zwp_virtual_keyboard_v1* keyboard =
      zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(g.keyboards, g.seat);
  zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                 static_cast<uint32_t>(size));
  wl_display_roundtrip(display);
  close(fd);
  // A new keyboard's first keys are lost while the focused program takes its keymap in.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  int status = 0;
  {
    Input input(display, pointer, keyboard, keymap, width, height);
    status = vantorel::input::Run(input, "wl_input", kSynopsis, std::move(args));
  }

  zwlr_virtual_pointer_v1_destroy(pointer);
  zwp_virtual_keyboard_v1_destroy(keyboard);
  wl_display_roundtrip(display);
  xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  wl_display_disconnect(display);
  return status;
}
