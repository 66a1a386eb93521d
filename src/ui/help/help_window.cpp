/*
 * Builds a tool window that shows one help picture per language, a close button and a link that
 * stays hidden. Text widgets are placed over the picture, one heading and one body for each
 * section of the help layout, so a screen reader has the words. SetLanguage reloads the picture
 * and relabels everything in place. Close only hides the window and clears m_shown, which the
 * owner reads through Shown().
 */
#include "ui/help/help_window.h"

#include "ui/widgets/skinned_button.h"
#include "ui/widgets/skin_image.h"
#include "ui/help/hyperlink.h"
#include "ui/res/help_layout.h"
#include "core/skin/resource_ids.h"
#include "core/skin/skin_words.h"

namespace vantorel {
namespace {
constexpr int kCorner = 16;
const QRect kLinkPlace(50, 596, 500, 80);
}  // namespace

const char* const HelpWindow::kMakerUrl = "https://vantorel.example/";

HelpWindow::HelpWindow(Language language, QWidget* parent)
    : SkinnedDialog(parent, Qt::Tool, kCorner),
      m_link(new Hyperlink(this)),
      m_close(new SkinnedButton(this)) {
  setWindowTitle(QStringLiteral("Help"));
  Words().Name(this, res::words::kHelpTitle);
  Words().Name(m_close, res::words::kClose);
  SetLanguage(language);
  m_close->SetBitmap(res::kCloseButton, kRedKey, false, true);
  m_close->move(552, 10);
  connect(m_close, &SkinnedButton::clicked, this, [this] {
    // Hiding keeps the window object and its section widgets for the next showing.
    hide();
    m_shown = false;
  });
}

void HelpWindow::SetLanguage(Language language) {
  m_language = language;
  LoadBackground(InLanguage(language, res::kHelpEn, res::kHelpZh));
  const QString address = QString::fromLatin1(kMakerUrl);
  m_link->setText(InLanguage(language, QStringLiteral("Calibrate @ "),
                             QStringLiteral("校准手表，请进入网站：")) +
                  address);
  // Kept, and kept hidden: the picture carries everything the user reads.
  m_link->setGeometry(kLinkPlace);
  m_link->hide();
  // The link text is set before the address, so SetLinkUrl keeps that text and does not replace it
  // with the address.
  m_link->SetLinkUrl(address);
  m_link->SetOpenOnClick(true);
  m_link->SetBackColor(Qt::white);
  Words().Show(language);
  PlaceSections();
  update();
}

// Each section a heading and its text, where the page draws them.
void HelpWindow::PlaceSections() {
  const res::HelpLayout layout = res::LayOutHelp(IndexOf(m_language));
  for (qsizetype i = 0; i < layout.blocks.size(); ++i) {
    // A new heading and body pair is added only when i reaches the current count; pairs that
    // already exist are reused for the new language.
    if (i == m_sections.size()) {
      m_sections.append(qMakePair(new ReadableText(this), new ReadableText(this)));
    }
    const res::HelpBlock& block = layout.blocks[i];
    auto [heading, body] = m_sections[i];
    heading->SetText(block.heading);
    // The layout's fractional boxes are rounded outward to whole pixels.
    heading->setGeometry(block.headingBox.toAlignedRect());
    body->SetText(block.body);
    body->setGeometry(block.bodyBox.toAlignedRect());
  }
}

}  // namespace vantorel
