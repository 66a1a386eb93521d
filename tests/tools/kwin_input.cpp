// A pointer and a keyboard for KWin (KDE Plasma's compositor) over its fake input protocol:
// what the end-to-end tests under KWin press, move and type with. The steps are
// input_commands.h's:
//   kwin_input STEP...
//   kwin_input -
// KWin takes a client's events once it has said who it is.
#include <linux/input-event-codes.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fake-input-client-protocol.h"
#include "input_commands.h"

namespace {

constexpr const char* kSynopsis = "kwin_input STEP...";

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

class Input : public vantorel::input::Device {
 public:
  // The keys are found in the default layout: KWin's own, as no configuration tells it another.
  Input(wl_display* display, org_kde_kwin_fake_input* fake, xkb_keymap* keymap)
      : Device(keymap), m_display(display), m_fake(fake) {}

  void Button(bool down) override {
    org_kde_kwin_fake_input_button(
        m_fake, BTN_LEFT,
        down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
    Flush();
  }

 protected:
  void PointerAt(int x, int y) override {
    org_kde_kwin_fake_input_pointer_motion_absolute(m_fake, wl_fixed_from_int(x),
                                                    wl_fixed_from_int(y));
    Flush();
  }
  // Modifiers are keys here: KWin keeps their state from the keys themselves.
  void Press(uint32_t code, bool shift, bool alt) override {
    if (alt) KeyState(KEY_LEFTALT, true);
    if (shift) KeyState(KEY_LEFTSHIFT, true);
    KeyState(code, true);
    KeyState(code, false);
    if (shift) KeyState(KEY_LEFTSHIFT, false);
    if (alt) KeyState(KEY_LEFTALT, false);
  }

 private:
  void Flush() { wl_display_roundtrip(m_display); }
  void KeyState(uint32_t code, bool down) {
    org_kde_kwin_fake_input_keyboard_key(
        m_fake, code, down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    Flush();
  }

  wl_display* m_display;
  org_kde_kwin_fake_input* m_fake;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return vantorel::input::Usage(kSynopsis);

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

  int status = 0;
  {
    Input input(display, fake, keymap);
    status = vantorel::input::Run(input, "kwin_input", kSynopsis, std::move(args));
  }

  org_kde_kwin_fake_input_destroy(fake);
  wl_display_roundtrip(display);
  xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  wl_display_disconnect(display);
  return status;
}
