/*
 * Picks a skinned button's frame, and turns a mouse release into a click only after a press.
 */
#include "core/skin/button_logic.h"

namespace vantorel {

namespace {
constexpr int kCheckedFrames = 4;
}

int ButtonFrameIndex(bool enabled, ButtonState state, bool twoState, bool checked) {
  int frame = enabled ? static_cast<int>(state) : 0;
  // A checked two-state box that is enabled and hovered gives 2 + 4 = 6.
  if (twoState && checked) frame += kCheckedFrames;
  return frame;
}

bool ButtonStateMachine::Release(bool cursorInside) {
  const bool click = m_state == ButtonState::kPressed;
  m_state = cursorInside ? ButtonState::kHover : ButtonState::kNormal;
  return click;
}

}  // namespace vantorel
