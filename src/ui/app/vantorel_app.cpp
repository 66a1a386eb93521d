/*
 * Runs the program from loading settings to the main window's close, using a local event loop that
 * the window's closed signal ends. Quit comes queued from a termination signal; it closes
 * whichever window is open and sets a flag that Run checks between stages.
 */
#include "ui/app/vantorel_app.h"

#include <QApplication>
#include <QEventLoop>

#include "ui/app/accessibility.h"
#include "ui/app/termination.h"
#include "ui/widgets/screen_fit.h"
#include "ui/widgets/window_shadow.h"
#include "ui/dialogs/welcome_dialog.h"
#include "ui/main_window/main_window.h"

namespace vantorel {

void VantorelApp::Run() {
  OnTermination(qApp, [this] { Quit(); });
  WindowShadow::Initialize();
  ScreenFit::Install();
  InstallAccessibility();
  settings = LoadSettings();
  if (settings.welcomeScreen) {
    WelcomeDialog welcome(settings);
    m_welcome = &welcome;
    const bool accepted = welcome.exec() == QDialog::Accepted;
    m_welcome = nullptr;
    // A quit during the welcome dialog ends the run here, before anything is saved or the main
    // window opens.
    if (m_quitting) return;
    if (accepted) SaveSettings(settings, false);
  }
  settings.servers.reset();
  MainWindow window;
  m_window = &window;
  QEventLoop loop;
  QObject::connect(&window, &MainWindow::closed, &loop, &QEventLoop::quit);
  window.show();
  if (!m_quitting) loop.exec();
  m_window = nullptr;
}

void VantorelApp::Quit() {
  m_quitting = true;
  if (m_welcome) m_welcome->reject();
  if (m_window) m_window->close();
}

}  // namespace vantorel
