#include "ui/main_window/screen_presentation.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <string_view>

#include "ui/widgets/x11_desktop.h"
#include "core/platform/composition.h"
#include "core/platform/log.h"

#if defined(VANTOREL_HAVE_WAYLAND_PRESENTATION)
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>

#include "core/platform/descriptor_wait.h"
#include "core/platform/foreign_clock.h"
#include "presentation-time-client-protocol.h"
#endif

namespace vantorel {

#if defined(VANTOREL_HAVE_WAYLAND_PRESENTATION)
// The compositor's presentation feedback, on an event queue of our own so that the thread that
// waits for it dispatches nothing of the toolkit's.
struct ScreenPresentation::Wayland {
  struct Feedback {
    uint32_t clock = 0;  // the compositor's presentation clock
    struct wp_presentation_feedback* proxy = nullptr;
    enum class State { kWaiting, kPresented, kDiscarded } state = State::kWaiting;
    ShownLight shown;
    // Its events come only while this queue is dispatched, so a proxy destroyed here hears
    // nothing more.
    void End() {
      if (proxy != nullptr) wp_presentation_feedback_destroy(proxy);
      proxy = nullptr;
    }
    ~Feedback() { End(); }
  };

  wl_display* display = nullptr;
  wl_event_queue* queue = nullptr;
  wl_display* wrapper = nullptr;
  wl_registry* registry = nullptr;
  wp_presentation* presentation = nullptr;
  uint32_t clock = ~0u;
  wl_surface* surface = nullptr;
  std::unique_ptr<Feedback> current;  // for the picture armed last
  bool answered = false;              // the compositor gave a feedback once
  bool silent = false;                // it never did, and did not within this frame's wait
  bool toldSilent = false;

  ~Wayland() {
    current.reset();
    if (presentation != nullptr) wp_presentation_destroy(presentation);
    if (registry != nullptr) wl_registry_destroy(registry);
    if (wrapper != nullptr) wl_proxy_wrapper_destroy(wrapper);
    if (queue != nullptr) wl_event_queue_destroy(queue);
  }

  static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                     uint32_t) {
    auto* self = static_cast<Wayland*>(data);
    if (std::string_view(interface) == wp_presentation_interface.name) {
      self->presentation = static_cast<wp_presentation*>(
          wl_registry_bind(registry, name, &wp_presentation_interface, 1));
    }
  }
  static void GlobalRemove(void*, wl_registry*, uint32_t) {}
  static void ClockId(void* data, wp_presentation*, uint32_t clock) {
    static_cast<Wayland*>(data)->clock = clock;
  }
  static void SyncOutput(void*, struct wp_presentation_feedback*, wl_output*) {}
  static void Presented(void* data, struct wp_presentation_feedback*, uint32_t secondsHigh,
                        uint32_t secondsLow, uint32_t nanoseconds, uint32_t refresh, uint32_t,
                        uint32_t, uint32_t) {
    auto* feedback = static_cast<Feedback*>(data);
    const auto seconds = (static_cast<uint64_t>(secondsHigh) << 32) | secondsLow;
    const auto at = platform::FromSystemClock(feedback->clock, seconds, nanoseconds);
    feedback->shown.at = at.value_or(std::chrono::steady_clock::time_point{});
    feedback->shown.refresh = std::chrono::nanoseconds(refresh);
    feedback->shown.onScreen = true;
    feedback->state = at ? Feedback::State::kPresented : Feedback::State::kDiscarded;
    feedback->End();
  }
  static void Discarded(void* data, struct wp_presentation_feedback*) {
    auto* feedback = static_cast<Feedback*>(data);
    feedback->state = Feedback::State::kDiscarded;
    feedback->End();
  }

  static constexpr wl_registry_listener kRegistry{&Global, &GlobalRemove};
  static constexpr wp_presentation_listener kPresentation{&ClockId};
  static constexpr wp_presentation_feedback_listener kFeedback{&SyncOutput, &Presented, &Discarded};

  // Whether the compositor gives presentation times on the steady clock.
  bool Open(QWindow* window) {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (native == nullptr || window == nullptr) return false;
    display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
    surface = static_cast<wl_surface*>(native->nativeResourceForWindow("surface", window));
    if (display == nullptr || surface == nullptr) return false;
    queue = wl_display_create_queue(display);
    wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    if (queue == nullptr || wrapper == nullptr) return false;
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    registry = wl_display_get_registry(wrapper);
    wl_registry_add_listener(registry, &kRegistry, this);
    if (wl_display_roundtrip_queue(display, queue) < 0 || presentation == nullptr) return false;
    wp_presentation_add_listener(presentation, &kPresentation, this);
    if (wl_display_roundtrip_queue(display, queue) < 0) return false;
    return platform::FromSystemClock(clock, 0, 0).has_value();
  }

  // A compositor that has never answered is asked again at each frame: one starved by a busy
  // machine may miss a wait, and only one that offers the feedback but never gives it
  // (wlroots' headless outputs) is silent frame after frame.
  void NewFrame() {
    if (!answered) silent = false;
  }

  void Arm() {
    if (silent) return;
    current = std::make_unique<Feedback>();
    current->clock = clock;
    current->proxy = wp_presentation_feedback(presentation, surface);
    wp_presentation_feedback_add_listener(current->proxy, &kFeedback, current.get());
  }

  std::optional<ShownLight> Wait(std::chrono::steady_clock::time_point deadline) {
    if (current == nullptr || silent) return std::nullopt;
    while (current->state == Feedback::State::kWaiting) {
      // The toolkit's own thread reads the connection too: whichever reads, the events for
      // this queue land here, and a read waits until both readers are ready.
      if (wl_display_prepare_read_queue(display, queue) != 0) {
        if (wl_display_dispatch_queue_pending(display, queue) < 0) return std::nullopt;
        continue;
      }
      wl_display_flush(display);
      if (!platform::WaitReadableUntil(wl_display_get_fd(display), deadline)) {
        wl_display_cancel_read(display);
        // Not waited for again this frame, where the compositor has never answered.
        if (!answered) {
          silent = true;
          if (!toldSilent)
            platform::Log("signal: the compositor did not say when it showed a step");
          toldSilent = true;
        }
        return std::nullopt;
      }
      if (wl_display_read_events(display) < 0 ||
          wl_display_dispatch_queue_pending(display, queue) < 0) {
        return std::nullopt;
      }
    }
    answered = true;
    if (current->state != Feedback::State::kPresented) return std::nullopt;
    return current->shown;
  }
};
#else
struct ScreenPresentation::Wayland {};
#endif

#if defined(VANTOREL_HAVE_XCB)
// An X server carries out a connection's requests in order: a reply to one sent after the
// picture comes once the picture is drawn, on the screen where no compositor stands between.
// Behind a compositing manager or as Xwayland the picture has yet to be composited.
struct ScreenPresentation::Server {
  xcb_connection_t* connection = nullptr;
  bool onWayland = false;
  std::optional<ShownLight> Wait() const {
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    if (reply == nullptr) return std::nullopt;
    std::free(reply);
    ShownLight shown{std::chrono::steady_clock::now()};
    shown.onScreen = !onWayland && !X11CompositorRunning();
    return shown;
  }
};
#else
// Where the system composites and says when (the desktop window manager), its composition.
struct ScreenPresentation::Server {
  std::optional<ShownLight> Wait() const {
    const auto composition = platform::WaitForComposition();
    if (!composition) return std::nullopt;
    return ShownLight{composition->shown, composition->refresh, true};
  }
};
#endif

ScreenPresentation::ScreenPresentation(QWidget* window) {
  const QString platform = QGuiApplication::platformName();
#if defined(VANTOREL_HAVE_WAYLAND_PRESENTATION)
  if (platform.startsWith(QLatin1String("wayland"))) {
    auto wayland = std::make_unique<Wayland>();
    if (wayland->Open(window->window()->windowHandle())) {
      m_wayland = std::move(wayland);
    } else {
      platform::Log("signal: the compositor does not say when it shows a picture");
    }
  }
#endif
#if defined(VANTOREL_HAVE_XCB)
  if (platform == QLatin1String("xcb")) {
    m_server = std::make_unique<Server>();
    m_server->connection = X11Connection();
    m_server->onWayland = X11OnWayland();
    if (m_server->connection == nullptr) m_server.reset();
  }
#else
  if (platform == QLatin1String("windows")) m_server = std::make_unique<Server>();
#endif
  (void)window;
}

ScreenPresentation::~ScreenPresentation() = default;

void ScreenPresentation::NewFrame() {
#if defined(VANTOREL_HAVE_WAYLAND_PRESENTATION)
  if (m_wayland) m_wayland->NewFrame();
#endif
}

void ScreenPresentation::Arm() {
#if defined(VANTOREL_HAVE_WAYLAND_PRESENTATION)
  if (m_wayland) m_wayland->Arm();
#endif
}

std::optional<ShownLight> ScreenPresentation::Wait(std::chrono::steady_clock::time_point deadline) {
#if defined(VANTOREL_HAVE_WAYLAND_PRESENTATION)
  if (m_wayland) return m_wayland->Wait(deadline);
#endif
  (void)deadline;
  if (m_server) return m_server->Wait();
  return std::nullopt;
}

}  // namespace vantorel
