#include "ui/app/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "ui/main_window/main_window.h"
#include "ui/main_window/signal_area.h"
#include "ui/widgets/skinned_button.h"
#include "ui/widgets/skinned_progress_bar.h"
#include "ui/widgets/skinned_tab_bar.h"
#include "ui/widgets/readable_text.h"

namespace vantorel {
namespace {

template <typename Control>
QAccessibleInterface* As(QObject* object) {
  auto* control = dynamic_cast<Control*>(object);
  return control != nullptr ? MakeAccessible(control) : nullptr;
}

// Asked first for an object's own class; the progress bar has no meta-object of its own, so
// each object is recognised by what it is, not by its class name.
QAccessibleInterface* SkinnedControls(const QString&, QObject* object) {
  if (auto* button = As<SkinnedButton>(object)) return button;
  if (auto* tabs = As<SkinnedTabBar>(object)) return tabs;
  if (auto* progress = As<SkinnedProgressBar>(object)) return progress;
  if (auto* area = As<SignalArea>(object)) return area;
  if (auto* text = As<ReadableText>(object)) return text;
  // A screen reader has always met the main window as a dialog, as the other windows are.
  if (auto* window = dynamic_cast<MainWindow*>(object)) {
    return new QAccessibleWidget(window, QAccessible::Dialog);
  }
  return nullptr;
}

}  // namespace

void InstallAccessibility() {
  QAccessible::installFactory(SkinnedControls);
}

}  // namespace vantorel
