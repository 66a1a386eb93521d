/*
 * Lays out the help page's sections one below another in fixed-width boxes, using the fonts
 * SkinFont picks for the language, so that anything drawing or overlaying the page uses the same
 * rectangles. LayOutHelp measures each section's wrapped body on the given device and moves a
 * running y down by each heading's line height and body height, returning the boxes and the final
 * y.
 */
#include "ui/res/help_layout.h"

#include <QFontMetricsF>

#include "core/skin/skin_words.h"

namespace vantorel::res {

QFont SkinFont(int language, int pixels, bool bold) {
  // The skins are drawn with Debian's faces; on Windows the program lays the same words out
  // with the faces Windows has of the same kind (Arial is Liberation Sans's metric twin).
  QFont font;
  // Language 1 gets the Chinese faces and any other value the Latin ones; Qt takes the first
  // family in each list that is installed.
  font.setFamilies(language == 1
                       ? QStringList{QStringLiteral("WenQuanYi Micro Hei"),
                                     QStringLiteral("Microsoft YaHei"), QStringLiteral("SimHei")}
                       : QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixels);
  font.setBold(bold);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

HelpLayout LayOutHelp(int language, QPaintDevice* device) {
  const bool zh = language == 1;
  HelpLayout layout;
  layout.heading = SkinFont(language, zh ? 16 : 15, true);
  layout.body = SkinFont(language, zh ? 14 : 13);
  const QFontMetricsF heading =
      device ? QFontMetricsF(layout.heading, device) : QFontMetricsF(layout.heading);
  const QFontMetricsF body =
      device ? QFontMetricsF(layout.body, device) : QFontMetricsF(layout.body);
  const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
  qreal y = kHelpBand + 14;
  for (const words::HelpSection& section : words::kHelpSections) {
    HelpBlock block;
    block.heading = QString::fromUtf8(section.heading.In(language));
    block.body = QString::fromUtf8(section.body.In(language));
    block.headingBox = QRectF(28, y, 537, 24);
    y += heading.height() + 4;
    // Only the 537 width and the word wrap shape the measurement; the body box keeps the measured
    // height.
    const QRectF measured = body.boundingRect(QRectF(28, y, 537, 400), flags, block.body);
    block.bodyBox = QRectF(28, y, 537, measured.height());
    y += measured.height() + 14;
    layout.blocks.append(block);
  }
  layout.bottom = y;
  return layout;
}

}  // namespace vantorel::res
