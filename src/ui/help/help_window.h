#pragma once

#include <QList>
#include <QPair>

#include "ui/widgets/skinned_dialog.h"
#include "core/settings/language.h"

namespace vantorel {

class SkinnedButton;
class Hyperlink;

// The help window: one large picture per language and a close button, beside the main
// window.
class HelpWindow : public SkinnedDialog {
 public:
  static const char* const kMakerUrl;

  explicit HelpWindow(Language language, QWidget* parent = nullptr);

  void SetLanguage(Language language);
  Language ShownLanguage() const { return m_language; }
  bool Shown() const { return m_shown; }
  void SetShown(bool shown) { m_shown = shown; }
  Hyperlink* Link() const { return m_link; }
  SkinnedButton* CloseButton() const { return m_close; }

 private:
  void PlaceSections();

  QList<QPair<ReadableText*, ReadableText*>> m_sections;
  Hyperlink* m_link;
  SkinnedButton* m_close;
  bool m_shown = false;
  Language m_language = Language::kEnglish;
};

}  // namespace vantorel
