#pragma once

class QWidget;

namespace vantorel {

// A compositor on Wayland places a program's windows itself, and GNOME's places a window that
// has a parent as any other window (first fit, often the screen's far corner) unless it is told
// the window is a dialog: only then does it open it centred over its parent. Qt tells it the
// parent but not that much. Called once per dialog, before it is first shown; a modal dialog
// stays a dialog for the compositor, a modeless one (the help) only until it has been placed,
// so that it moves on its own and leaves its parent undimmed. Does nothing where the compositor
// offers no such word (every desktop but GNOME) or off Wayland.
void PlaceOverParent(QWidget* dialog);

}  // namespace vantorel
