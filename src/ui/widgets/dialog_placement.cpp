#include "ui/widgets/dialog_placement.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#if defined(VANTOREL_HAVE_WAYLAND_PRESENTATION)
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <string_view>

#include "gtk-shell-dialog-client-protocol.h"
#endif

namespace vantorel {

#if defined(VANTOREL_HAVE_WAYLAND_PRESENTATION)
namespace {

// GNOME's shell protocol, bound once on an event queue of our own: the toolkit's queue never
// sees its events, and nothing of the toolkit's is dispatched here.
class GtkShell {
 public:
  static GtkShell& Instance() {
    static GtkShell shell;
    return shell;
  }

  bool Offered() const { return m_shell != nullptr; }

  gtk_surface1* DialogSurface(wl_surface* surface) {
    Drain();
    auto* dialog = gtk_shell1_get_gtk_surface(m_shell, surface);
    if (dialog != nullptr) gtk_surface1_add_listener(dialog, &kSurface, nullptr);
    return dialog;
  }

  void Release(gtk_surface1* dialog) {
    if (dialog == nullptr) return;
    Drain();
    // From version 4 the compositor forgets it too; before, it goes with the connection.
    if (gtk_surface1_get_version(dialog) >= GTK_SURFACE1_RELEASE_SINCE_VERSION) {
      gtk_surface1_release(dialog);
    } else {
      wl_proxy_destroy(reinterpret_cast<wl_proxy*>(dialog));
    }
    wl_display_flush(m_display);
  }

  void Flush() { wl_display_flush(m_display); }

 private:
  GtkShell() {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (native == nullptr) return;
    m_display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
    if (m_display == nullptr) return;
    m_queue = wl_display_create_queue(m_display);
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(m_display));
    if (m_queue == nullptr || wrapper == nullptr) return;
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), m_queue);
    wl_registry* registry = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    wl_registry_add_listener(registry, &kRegistry, this);
    wl_display_roundtrip_queue(m_display, m_queue);
    wl_registry_destroy(registry);
  }

  // Events for the dialog surfaces (their states) are of no use here; they are only taken off
  // the queue so that it does not grow.
  void Drain() { wl_display_dispatch_queue_pending(m_display, m_queue); }

  static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                     uint32_t version) {
    auto* self = static_cast<GtkShell*>(data);
    if (std::string_view(interface) != gtk_shell1_interface.name) return;
    const uint32_t bound = std::min<uint32_t>(version, gtk_shell1_interface.version);
    self->m_shell =
        static_cast<gtk_shell1*>(wl_registry_bind(registry, name, &gtk_shell1_interface, bound));
    gtk_shell1_add_listener(self->m_shell, &kShell, nullptr);
  }
  static void GlobalRemove(void*, wl_registry*, uint32_t) {}
  static void Capabilities(void*, gtk_shell1*, uint32_t) {}
  static void Configure(void*, gtk_surface1*, wl_array*) {}
  static void ConfigureEdges(void*, gtk_surface1*, wl_array*) {}

  static constexpr wl_registry_listener kRegistry{&Global, &GlobalRemove};
  static constexpr gtk_shell1_listener kShell{&Capabilities};
  static constexpr gtk_surface1_listener kSurface{&Configure, &ConfigureEdges};

  wl_display* m_display = nullptr;
  wl_event_queue* m_queue = nullptr;
  gtk_shell1* m_shell = nullptr;
};

// Watches the dialog's window: the compositor hears "dialog" between the window's role and its
// first picture, which is when it places a window; each showing is a new surface.
class DialogWord : public QObject {
 public:
  explicit DialogWord(QWidget* dialog) : QObject(dialog), m_dialog(dialog) {
    dialog->installEventFilter(this);
  }
  ~DialogWord() override { Forget(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_dialog && event->type() == QEvent::Show) {
      QWindow* window = m_dialog->windowHandle();
      if (window != nullptr && window != m_window) {
        window->installEventFilter(this);
        m_window = window;
      }
    } else if (watched == m_window && event->type() == QEvent::Expose && m_window->isExposed() &&
               m_said == nullptr) {
      Say();
    } else if (watched == m_dialog && event->type() == QEvent::WindowActivate) {
      Placed();
    } else if (watched == m_dialog && event->type() == QEvent::Hide) {
      Forget();
    }
    return false;
  }

 private:
  void Say() {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* surface = static_cast<wl_surface*>(native->nativeResourceForWindow("surface", m_window));
    if (surface == nullptr) return;
    m_said = GtkShell::Instance().DialogSurface(surface);
    if (m_said == nullptr) return;
    gtk_surface1_set_modal(m_said);
    GtkShell::Instance().Flush();
    const auto* asDialog = qobject_cast<QDialog*>(m_dialog);
    if (asDialog != nullptr && asDialog->isModal()) return;
    // The compositor places a window when it first shows it, which may be a refresh or more
    // after its first picture arrived; it gives it the focus after that. So the first
    // activation says it has been placed; a window denied the focus waits a moment instead.
    m_awaitingPlace = true;
    QTimer::singleShot(kPlacedAtLatest, this, [this, said = m_said] {
      if (m_said == said) Placed();
    });
  }

  // Once placed, a modeless dialog is an ordinary window again: it moves on its own and
  // leaves its parent undimmed.
  void Placed() {
    if (!m_awaitingPlace || m_said == nullptr) return;
    m_awaitingPlace = false;
    gtk_surface1_unset_modal(m_said);
    GtkShell::Instance().Flush();
  }

  void Forget() {
    GtkShell::Instance().Release(m_said);
    m_said = nullptr;
    m_awaitingPlace = false;
  }

  static constexpr std::chrono::milliseconds kPlacedAtLatest{1000};

  QWidget* m_dialog;
  QPointer<QWindow> m_window;
  gtk_surface1* m_said = nullptr;
  bool m_awaitingPlace = false;
};

}  // namespace

void PlaceOverParent(QWidget* dialog) {
  if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
  if (!GtkShell::Instance().Offered()) return;
  new DialogWord(dialog);
}
#else
void PlaceOverParent(QWidget*) {}
#endif

}  // namespace vantorel
