#pragma once

#include "ui/widgets/skinned_dialog.h"
#include "core/settings/language.h"

namespace vantorel {

class SkinnedButton;

// The question after a failed calibration run: go on with the computer's own clock?
// OK accepts; Cancel, the close button and Escape reject.
class CalibrationPrompt : public SkinnedDialog {
 public:
  explicit CalibrationPrompt(Language language, QWidget* parent = nullptr);

  void SetLanguage(Language language);
  SkinnedButton* OkButton() const { return m_ok; }
  SkinnedButton* CancelButton() const { return m_cancel; }
  SkinnedButton* CloseButton() const { return m_close; }

 private:
  SkinnedButton* m_ok;
  SkinnedButton* m_cancel;
  SkinnedButton* m_close;
};

}  // namespace vantorel
