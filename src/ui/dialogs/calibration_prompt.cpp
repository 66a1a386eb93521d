/*
 * Builds the fixed-size prompt as a skinned dialog with OK, Cancel and close buttons over a
 * background that depends on the language, with its words drawn in a body box. The constructor
 * registers the words and button names, then calls SetLanguage to load the bitmaps and show the
 * words. Later calls to SetLanguage switch all of these without rebuilding the dialog.
 */
#include "ui/dialogs/calibration_prompt.h"

#include "ui/widgets/skin_image.h"
#include "ui/widgets/skinned_button.h"
#include "core/skin/resource_ids.h"
#include "core/skin/skin_words.h"

namespace vantorel {
namespace {
constexpr int kCorner = 16;
constexpr int kWidth = 440;
constexpr int kHeight = 277;
}  // namespace

CalibrationPrompt::CalibrationPrompt(Language language, QWidget* parent)
    : SkinnedDialog(parent, Qt::Dialog, kCorner),
      m_ok(new SkinnedButton(this)),
      m_cancel(new SkinnedButton(this)),
      m_close(new SkinnedButton(this)) {
  resize(kWidth, kHeight);
  // Centred on the window that asks, wherever it has been moved, not on the screen.
  if (parent != nullptr) {
    const QRect owner = parent->geometry();
    // With an owner at (100, 50) sized 800 by 600, the prompt goes to (100 + 180, 50 + 161) =
    // (280, 211), and the halves round down.
    move(owner.x() + (owner.width() - kWidth) / 2, owner.y() + (owner.height() - kHeight) / 2);
  }
  namespace words = res::words;
  Words().Text(this, words::kPromptQuestion, words::BodyBox(kWidth, kHeight));
  Words().Name(m_ok, words::kOk);
  Words().Name(m_cancel, words::kCancel);
  Words().Name(m_close, words::kClose);
  // Comes after the words are registered, since it ends by showing them in the language.
  SetLanguage(language);
  m_close->SetBitmap(res::kCloseButton, kRedKey, false, true);
  m_close->move(405, 5);
  m_ok->move(242, 224);
  m_cancel->move(329, 224);
  TabInReadingOrder(this);
  connect(m_ok, &SkinnedButton::clicked, this, &QDialog::accept);
  // Enter does what OK does; Escape's reject comes from QDialog itself.
  SetEnterAction([this] { accept(); });
  connect(m_cancel, &SkinnedButton::clicked, this, &QDialog::reject);
  connect(m_close, &SkinnedButton::clicked, this, &QDialog::reject);
}

void CalibrationPrompt::SetLanguage(Language language) {
  // Not shown (the window has no caption) but named for the window list and accessibility.
  setWindowTitle(SpokenText(res::words::kPromptTitle, language));
  LoadBackground(InLanguage(language, res::kPromptEn, res::kPromptZh));
  m_ok->SetBitmap(InLanguage(language, res::kWelcomeOkEn, res::kWelcomeOkZh), kRedKey, false, true);
  m_cancel->SetBitmap(InLanguage(language, res::kWelcomeCancelEn, res::kWelcomeCancelZh), kRedKey,
                      false, true);
  Words().Show(language);
  update();
}

}  // namespace vantorel
