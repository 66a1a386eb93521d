#pragma once

#include <QPointer>

#include "core/settings/settings.h"

namespace vantorel {

class MainWindow;
class WelcomeDialog;

// Starts the program and ends it: settings, the welcome dialog when asked for, the main
// window until it closes.
class VantorelApp {
 public:
  void Run();
  // Ends the program as closing its windows would; from a termination signal.
  void Quit();

  SettingsRecord settings;

 private:
  bool m_quitting = false;
  QPointer<WelcomeDialog> m_welcome;
  QPointer<MainWindow> m_window;
};

}  // namespace vantorel
