// Draws every skin picture with QPainter and writes <id>.png, a resource file listing them and
// a gallery of all of them into the folder given on the command line. Run by the build.
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>
#include <QtMath>

#include <cstdio>
#include <functional>

#include "ui/res/help_layout.h"
#include "core/skin/resource_ids.h"
#include "core/skin/skin_catalog.h"
#include "core/skin/skin_words.h"

namespace {

using namespace vantorel::res;
namespace words = vantorel::res::words;

// Takes the UTF-8 words for a language index and converts them to QString.
QString W(const Words& words, int language) {
  return QString::fromUtf8(words.In(language));
}

// Converts an integer Box from the layout tables to QRectF for drawing.
QRectF R(const Box& box) {
  return QRectF(box.x, box.y, box.width, box.height);
}

// A calm dark theme: light text on slate, one accent.
const QColor kText(240, 240, 240);
const QColor kDim(150, 160, 170);
const QColor kSlate(38, 47, 56);
const QColor kSlateLight(55, 67, 79);
// The trough and accent colours come from the catalog's kSkinTrough and kSkinAccent instead of
// being written out here.
const QColor kSlateDark{QRgb(kSkinTrough)};
const QColor kAccent{QRgb(kSkinAccent)};
const QColor kAccentLight(77, 208, 195);
const QColor kWarn(240, 173, 78);

// Every picture is drawn twice: once for a plain screen and once, with twice the pixels, for a
// screen scaled by 2. The drawing code works in the plain picture's units at both.
int g_scale = 1;

QImage Canvas(int width, int height) {
  // The pixel size is the plain size times g_scale, and the ratio is g_scale, so QPainter
  // coordinates stay in plain units: at scale 2 a 100 x 60 canvas holds 200 x 120 pixels but is
  // painted as 100 x 60.
  QImage image(width * g_scale, height * g_scale, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(g_scale);
  // Starting fully transparent lets Keyed tell undrawn pixels from drawn ones.
  image.fill(Qt::transparent);
  return image;
}

// Turns an anti-aliased drawing on transparency into an opaque picture whose transparent
// places are exactly the key colour: a pixel is either kept (blended over the backdrop) or
// keyed, so no half-key fringe remains, and no kept pixel happens to equal the key.
QImage Keyed(const QImage& drawing, QRgb key, QColor backdrop) {
  QImage out(drawing.size(), QImage::Format_RGB32);
  // The keyed picture keeps the drawing's ratio, so it still reports the same plain size.
  out.setDevicePixelRatio(drawing.devicePixelRatio());
  for (int y = 0; y < drawing.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(drawing.constScanLine(y));
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < drawing.width(); ++x) {
      const QRgb p = in[x];  // premultiplied
      const int a = qAlpha(p);
      // Pixels less than half covered become the key; those at alpha 128 or more are kept.
      if (a < 128) {
        line[x] = key | 0xFF000000u;
        continue;
      }
      // Adding the backdrop, weighted by the uncovered share, to the premultiplied colour blends
      // the pixel over the backdrop: red 150 at alpha 200 over backdrop red 38 gives 150 + 38 * 55
      // / 255 = 158.
      const int r = qRed(p) + backdrop.red() * (255 - a) / 255;
      const int g = qGreen(p) + backdrop.green() * (255 - a) / 255;
      const int b = qBlue(p) + backdrop.blue() * (255 - a) / 255;
      QRgb kept = qRgb(qMin(r, 255), qMin(g, 255), qMin(b, 255));
      if ((kept & 0xFFFFFFu) == (key & 0xFFFFFFu))
        kept = qRgb(qRed(kept) ^ 1, qGreen(kept), qBlue(kept));
      line[x] = kept;
    }
  }
  return out;
}

QImage Opaque(const QImage& drawing) {
  // Dropping the alpha channel gives an opaque picture for faces that are copied onto the window
  // as they stand.
  return drawing.convertToFormat(QImage::Format_RGB32);
}

void Text(QPainter& p, const QRectF& box, const QString& text, const QFont& font, QColor colour,
          int flags = Qt::AlignCenter) {
  p.setFont(font);
  p.setPen(colour);
  p.drawText(box, flags, text);
}

// Button states of a strip: disabled, normal, hover, pressed (then the same checked).
struct StateLook {
  QColor fill;
  QColor edge;
  QColor text;
  int shift;
};
StateLook LookOf(int state) {
  // state % 4 makes frames 4 to 7 of a checkable strip reuse the looks of frames 0 to 3; only the
  // pressed look shifts its contents, by 1 pixel.
  switch (state % 4) {
    case 0:
      return {kSlateDark, QColor(70, 78, 86), QColor(110, 118, 126), 0};
    case 1:
      return {kSlateLight, QColor(90, 104, 118), kText, 0};
    case 2:
      return {QColor(64, 84, 98), kAccentLight, kText, 0};
    default:
      return {kAccent.darker(140), kAccent, kText, 1};
  }
}

using FaceDrawer = std::function<void(QPainter&, const QRectF&, const StateLook&, int state)>;

QImage Strip(const SkinSpec& spec, const FaceDrawer& draw, QColor backdrop) {
  QImage drawing = Canvas(spec.width, spec.height);
  QPainter p(&drawing);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // Frames are equal slices of the strip's width, and the state passed to draw is the frame
  // number, so a drawer can tell checked frames (4 and up) from the rest.
  const int frameWidth = spec.width / spec.frames;
  for (int f = 0; f < spec.frames; ++f) {
    const QRectF frame(f * frameWidth, 0, frameWidth, spec.height);
    draw(p, frame, LookOf(f), f);
  }
  p.end();
  // Edges are blended toward the colour the control will sit on, so anti-aliasing matches that
  // face.
  return Keyed(drawing, static_cast<QRgb>(spec.key), backdrop);
}

// pixels is the label's font size, and radius is the corner rounding of the button body.
FaceDrawer LabelButton(const QString& label, int language, int pixels, qreal radius) {
  return [=](QPainter& p, const QRectF& frame, const StateLook& look, int) {
    // The 1-unit inset keeps the edge pen inside the frame, and the pressed look's shift moves the
    // body 1 pixel right and down.
    const QRectF body = frame.adjusted(1, 1, -1, -1).translated(look.shift, look.shift);
    p.setPen(QPen(look.edge, 1.2));
    p.setBrush(look.fill);
    p.drawRoundedRect(body, radius, radius);
    Text(p, body, label, SkinFont(language, pixels, true), look.text);
  };
}

FaceDrawer GlyphButton(const std::function<void(QPainter&, const QRectF&)>& glyph) {
  return [=](QPainter& p, const QRectF& frame, const StateLook& look, int) {
    // With a 1-wide pen, a 1.5 inset puts the edge line on pixel centres.
    const QRectF body = frame.adjusted(1.5, 1.5, -1.5, -1.5).translated(look.shift, look.shift);
    p.setPen(QPen(look.edge, 1));
    p.setBrush(look.fill);
    p.drawRoundedRect(body, 4, 4);
    // The glyph lambda draws with this pen, in the state's text colour with round caps, and with
    // no brush.
    p.setPen(QPen(look.text, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    glyph(p, body);
  };
}

void Panel(QPainter& p, const QRectF& box, qreal radius = 10) {
  p.setPen(QPen(QColor(74, 88, 102), 1));
  // Alpha 200 lets the backdrop's gradient show slightly through the panel.
  p.setBrush(QColor(30, 37, 45, 200));
  p.drawRoundedRect(box, radius, radius);
}

// A face with a title band of that height, ruled off below in the accent colour.
QImage Backdrop(int width, int height, const QString& title, int language, int band = 30) {
  QImage image = Canvas(width, height);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The gradient runs from light slate at the top to the trough colour at the bottom, over the
  // whole height.
  QLinearGradient shade(0, 0, 0, height);
  shade.setColorAt(0, kSlateLight);
  shade.setColorAt(1, kSlateDark);
  p.fillRect(image.rect(), shade);
  p.fillRect(QRect(0, 0, width, band), QColor(32, 40, 48));
  // The accent rule is the single row just below the band, at y = band.
  p.fillRect(QRect(0, band, width, 1), kAccent);
  // An empty title leaves the band blank; the main window writes its own title over it.
  if (!title.isEmpty())
    Text(p, QRectF(14, 0, width - 28, band), title, SkinFont(language, 15, true), kText,
         Qt::AlignVCenter | Qt::AlignLeft);
  return image;
}

QImage MainBackground(int language) {
  const bool zh = language == 1;
  // Any language other than 1 gives the English picture's size.
  const SkinSpec* spec = FindSkin(zh ? kMainBackgroundZh : kMainBackgroundEn);
  QImage image = Backdrop(spec->width, spec->height, QString(), language);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  Text(p, QRectF(14, 0, 400, 30), W(words::kTitle, language), SkinFont(0, 16, true), kText,
       Qt::AlignVCenter | Qt::AlignLeft);
  Panel(p, QRectF(24, 146, 264, 376));        // around the signal area (32, 154; 248 x 360)
  Panel(p, QRectF(310, 38, 318, 212));        // state, progress, date and time
  Panel(p, QRectF(350, 340, 248, 248), 124);  // behind the clock (360, 350; 228 x 228)
  Text(p, R(words::kMainHintBox), W(words::kMainHint, language), SkinFont(language, 13), kDim,
       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap);
  Text(p, R(words::kCalibrationBox), W(words::kCalibration, language), SkinFont(language, 11), kDim,
       Qt::AlignLeft);
  Text(p, R(words::kKeysHintBox), W(words::kKeysHint, language), SkinFont(language, 11), kDim,
       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap);
  // The caution belongs under the area that flashes.
  p.setPen(QPen(kWarn, 1.2));
  p.setBrush(Qt::NoBrush);
  // A warning ring at (28, 538), with the ! centred in the same box.
  p.drawEllipse(QRectF(28, 538, 16, 16));
  Text(p, QRectF(28, 538, 16, 16), QStringLiteral("!"), SkinFont(0, 11, true), kWarn);
  Text(p, R(words::kCautionBox), W(words::kCaution, language), SkinFont(language, 11), kDim,
       Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
  // The main face has no transparent parts, so alpha is dropped.
  return Opaque(image);
}

QImage DialogBackground(int width, int height, const QString& title, int language,
                        const QString& body = QString()) {
  QImage image = Backdrop(width, height, title, language);
  // With no body, no painter is opened and the backdrop is returned as drawn.
  if (!body.isEmpty()) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // BodyBox gives the body text's box for a dialog of this size.
    Text(p, R(words::BodyBox(width, height)), body, SkinFont(language, 14), kText,
         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
  }
  return Opaque(image);
}

// The welcome dialog's labels sit beside the controls the dialog places on it.
QImage WelcomeBackground(int language) {
  QImage image = DialogBackground(440, 277, W(words::kWelcomeTitle, language), language);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QFont font = SkinFont(language, 13, true);
  Text(p, R(words::kWelcomeLanguageBox), W(words::kLanguage, language), font, kText,
       Qt::AlignLeft | Qt::AlignVCenter);
  Text(p, R(words::kWelcomeZoneBox), W(words::kTimeZone, language), font, kText,
       Qt::AlignLeft | Qt::AlignVCenter);
  Text(p, R(words::kWelcomeDstBox), W(words::kDst, language), font, kText,
       Qt::AlignLeft | Qt::AlignVCenter);
  Text(p, R(words::kDontShowAgainBox), W(words::kDontShowAgain, language), SkinFont(language, 12),
       kDim, Qt::AlignLeft | Qt::AlignVCenter);
  // The painter is ended before Opaque reads the image it was painting on.
  p.end();
  return Opaque(image);
}

QImage PageBackground(const QStringList& labels, const QList<Box>& boxes, int language) {
  QImage image = Canvas(440, 166);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(image.rect(), kSlate);
  // labels[i] is drawn in boxes[i], so boxes must have at least as many entries as labels.
  for (int i = 0; i < labels.size(); ++i) {
    Text(p, R(boxes[i]), labels[i], SkinFont(language, 14, true), kText,
         Qt::AlignLeft | Qt::AlignVCenter);
  }
  return Opaque(image);
}

// Each label beside its own control: the zone list at (118, 35), 209 x 32, and the
// daylight-saving box at (345, 42), 16 x 17, with its label to its right.
QImage ZonePageBackground(int language) {
  // PageBackground draws the page's own label, and the daylight-saving label and note are added
  // over it here.
  QImage image =
      PageBackground({W(words::kTimezonePage, language)}, {words::kZonePageLabelBox}, language);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  Text(p, R(words::kZonePageDstBox), W(words::kDst, language), SkinFont(language, 14, true), kText,
       Qt::AlignLeft | Qt::AlignVCenter);
  Text(p, R(words::kZoneNoteBox), W(words::kZoneNote, language), SkinFont(language, 12), kDim,
       Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
  p.end();
  return Opaque(image);
}

QImage Solid(int width, int height, QColor colour) {
  // A flat colour needs no painter, so it is filled straight into RGB32 at the current scale.
  QImage image(width * g_scale, height * g_scale, QImage::Format_RGB32);
  image.setDevicePixelRatio(g_scale);
  image.fill(colour);
  return image;
}

// The program's icon at any size: drawn on a 64-unit grid, scaled.
QImage Icon(int size = 64, bool transparentCorners = false) {
  QImage image = Canvas(size, size);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 64.0, size / 64.0);
  p.setPen(Qt::NoPen);
  p.setBrush(kAccent);
  // A rounded accent square with a 2-unit margin, then a ring and two hands in the text colour.
  p.drawRoundedRect(QRectF(2, 2, 60, 60), 14, 14);
  p.setPen(QPen(kText, 4, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(32, 32), 20, 20);
  p.drawLine(QPointF(32, 32), QPointF(32, 18));
  p.drawLine(QPointF(32, 32), QPointF(42, 36));
  p.end();
  // With transparentCorners the ARGB picture keeps its clear margin, as the installed icon files
  // use it; otherwise alpha is dropped.
  return transparentCorners ? image : Opaque(image);
}

QImage StateLabel() {
  const SkinSpec& spec = *FindSkin(kStateLabel);
  QImage image = Canvas(spec.width, spec.height);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Frames 0 to 2 are English and 3 to 5 Chinese, each in the order not calibrated, calibrated,
  // authenticated; f / 3 picks the font language and f % 3 the state.
  const QString texts[6] = {W(words::kNotCalibrated, 0), W(words::kCalibrated, 0),
                            W(words::kAuthenticated, 0), W(words::kNotCalibrated, 1),
                            W(words::kCalibrated, 1),    W(words::kAuthenticated, 1)};
  const FrameSize size = FrameOf(kStateLabel);
  for (int f = 0; f < spec.frames; ++f) {
    const QRectF frame(f * size.width, 0, size.width, size.height);
    // Each frame is filled first, so the label has no transparent pixels.
    p.fillRect(frame, QColor(30, 37, 45));
    // Only the not-calibrated state, f % 3 == 0, gets the warning-coloured dot.
    const bool calibrated = f % 3 != 0;
    p.setPen(Qt::NoPen);
    p.setBrush(calibrated ? kAccentLight : kWarn);
    p.drawEllipse(QPointF(frame.left() + 12, 13), 5, 5);
    Text(p, frame.adjusted(22, 0, 0, 0), texts[f], SkinFont(f / 3, 13, true), kText,
         Qt::AlignLeft | Qt::AlignVCenter);
    // Authenticated: a ring round the dot, a seal of sorts, beside the words.
    if (f % 3 == 2) {
      p.setPen(QPen(kAccentLight, 1.5));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QPointF(frame.left() + 12, 13), 8, 8);
    }
  }
  return Opaque(image);
}

QImage Weekdays() {
  const SkinSpec& spec = *FindSkin(kWeekdayZh);
  QImage drawing = Canvas(spec.width, spec.height);
  QPainter p(&drawing);
  p.setRenderHint(QPainter::Antialiasing);
  QString names[7];
  // Only language 1's names are drawn, since this strip is the Chinese weekday picture.
  for (int d = 0; d < 7; ++d) names[d] = W(words::kWeekdays[d], 1);
  const FrameSize size = FrameOf(kWeekdayZh);
  for (int d = 0; d < spec.frames; ++d)
    Text(p, QRectF(d * size.width, 0, size.width, size.height), names[d], SkinFont(1, 18), kText);
  p.end();
  return Keyed(drawing, static_cast<QRgb>(spec.key), kSlateDark);
}

QImage DateDigits() {
  const SkinSpec& spec = *FindSkin(kDateDigits);
  QImage drawing = Canvas(spec.width, spec.height);
  QPainter p(&drawing);
  p.setRenderHint(QPainter::Antialiasing);
  for (int d = 0; d < 10; ++d)
    Text(p, QRectF(d * 14, 0, 14, 22), QString::number(d), SkinFont(0, 19, true), kText);
  p.setPen(Qt::NoPen);
  p.setBrush(kText);
  p.drawRoundedRect(QRectF(144, 10, 12, 3), 1.5, 1.5);  // the dash between date fields
  p.end();
  return Keyed(drawing, static_cast<QRgb>(spec.key), kSlateDark);
}

QImage Progress(int id) {
  const SkinSpec& spec = *FindSkin(id);
  QImage drawing = Canvas(spec.width, spec.height);
  QPainter p(&drawing);
  p.setRenderHint(QPainter::Antialiasing);
  // A half-unit inset puts the 1-wide trough outline on pixel centres.
  const QRectF track(0.5, 0.5, spec.width - 1, spec.height - 1);
  if (id == kProgressTrough) {
    // The trough is copied as it stands: its corners carry the panel's colour, not the key.
    p.fillRect(drawing.rect(), QColor(30, 37, 45));
    p.setPen(QPen(QColor(74, 88, 102), 1));
    p.setBrush(kSlateDark);
  } else {
    QLinearGradient fill(0, 0, 0, spec.height);
    // kProgressBar gets the accent colour, and any other bar id gets the warning colour.
    const QColor base = id == kProgressBar ? kAccent : kWarn;
    // Shaded from 30 % lighter at the top to 15 % darker at the bottom.
    fill.setColorAt(0, base.lighter(130));
    fill.setColorAt(1, base.darker(115));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
  }
  // The bars' rounded ends leave transparent columns, which the widget tests add back when they
  // measure a bar's length.
  p.drawRoundedRect(track, 6, 6);
  p.end();
  return Keyed(drawing, static_cast<QRgb>(spec.key), kSlateDark);
}

// The dial is copied onto the window unchanged, square and all: outside its round face it
// shows the very face of the window beneath it (the same in both languages there), ring and
// gradient, so no edge of the square can be seen.
constexpr QPoint kDialAt(360, 350);

QImage Dial() {
  const QImage window = MainBackground(0);
  const int s = g_scale;
  // Copies the dial's square from the window picture at the same scale; the rectangle is in device
  // pixels, hence the multiplication by s.
  QImage image = window.copy(QRect(kDialAt * s, QSize(228, 228) * s))
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Setting the ratio on the copy lets the drawing below use plain 228-unit coordinates at both
  // scales.
  image.setDevicePixelRatio(s);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The gradient's centre sits above the middle, at (114, 100), so the face is lightest toward the
  // top.
  QRadialGradient face(114, 100, 130);
  face.setColorAt(0, kSlateLight);
  face.setColorAt(1, kSlateDark);
  p.setBrush(face);
  p.setPen(QPen(kAccent, 3));
  // A face of radius 108 centred in the 228-unit square, ringed by a 3-wide accent pen.
  p.drawEllipse(QPointF(114, 114), 108, 108);
  for (int mark = 0; mark < 60; ++mark) {
    // Angles run clockwise from 12, so with y growing downward a point at radius r is (114 + r sin
    // a, 114 - r cos a).
    const qreal a = qDegreesToRadians(mark * 6.0);
    const qreal outer = 100;
    // Every fifth mark is an hour mark: it starts at radius 86 instead of 94 and is thicker, and
    // all marks end at 100.
    const qreal inner = mark % 5 == 0 ? 86 : 94;
    p.setPen(
        QPen(mark % 5 == 0 ? kText : kDim, mark % 5 == 0 ? 3 : 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(114 + inner * qSin(a), 114 - inner * qCos(a)),
               QPointF(114 + outer * qSin(a), 114 - outer * qCos(a)));
  }
  const int numbers[4] = {12, 3, 6, 9};
  for (int i = 0; i < 4; ++i) {
    const qreal a = qDegreesToRadians(i * 90.0);
    // Each numeral is centred in a 32 x 24 box at radius 70, at 0, 90, 180 and 270 degrees for 12,
    // 3, 6 and 9.
    Text(p, QRectF(114 + 70 * qSin(a) - 16, 114 - 70 * qCos(a) - 12, 32, 24),
         QString::number(numbers[i]), SkinFont(0, 18, true), kText);
  }
  return Opaque(image);
}

// Cell k shows the hand turned k * 6 degrees counter-clockwise from 12, pivot at the cell centre.
QImage HandStrip(int id) {
  const SkinSpec& spec = *FindSkin(id);
  // Cells are squares of side width / 5, five to a row.
  const int cell = spec.width / 5;
  struct Hand {
    qreal length;
    qreal tail;
    qreal width;
    QColor colour;
  };
  // The hour hand is shortest and widest; the second hand is longest and thinnest, in the warning
  // colour that the widget tests look for.
  const Hand hand = id == kHourHand     ? Hand{58, 12, 7, kText}
                    : id == kMinuteHand ? Hand{86, 14, 4.5, kText}
                                        : Hand{96, 20, 2.6, kWarn};
  QImage drawing = Canvas(spec.width, spec.height);
  QPainter p(&drawing);
  p.setRenderHint(QPainter::Antialiasing);
  for (int k = 0; k < 15; ++k) {
    // k % 5 picks the column and k / 5 the row, so cell 7 is column 2 of row 1.
    const QPointF centre(cell * (k % 5) + cell / 2.0, cell * (k / 5) + cell / 2.0);
    p.save();
    p.translate(centre);
    p.rotate(-6.0 * k);
    p.setPen(QPen(hand.colour, hand.width, Qt::SolidLine, Qt::RoundCap));
    // The hand is drawn straight up before rotation: the tail runs below the pivot and the point
    // runs up to -length.
    p.drawLine(QPointF(0, hand.tail), QPointF(0, -hand.length));
    p.setPen(Qt::NoPen);
    p.setBrush(hand.colour);
    // A disc of radius width + 2 covers the pivot.
    p.drawEllipse(QPointF(0, 0), hand.width + 2, hand.width + 2);
    p.restore();
  }
  p.end();
  QImage strip = Keyed(drawing, static_cast<QRgb>(spec.key), QColor(31, 38, 46));
  QPainter frame(&strip);
  frame.setPen(QColor(90, 90, 90));
  // The grey 1-pixel border is drawn after keying, so it stays in the strip as opaque pixels.
  frame.drawRect(0, 0, spec.width - 1, spec.height - 1);
  return strip;
}

QImage CheckBox() {
  const SkinSpec& spec = *FindSkin(kCheckBox);
  return Strip(
      spec,
      [](QPainter& p, const QRectF& frame, const StateLook& look, int state) {
        // A 13-unit box inset 1.5 from each frame's left edge.
        const QRectF box = QRectF(frame.left() + 1.5, 2.5, 13, 13);
        p.setPen(QPen(look.edge, 1.2));
        p.setBrush(look.fill);
        p.drawRoundedRect(box, 3, 3);
        // Frames 4 and up are checked; the disabled checked frame, 4, draws its tick in the dim
        // text colour, and the rest use the light accent.
        if (state >= 4) {
          p.setPen(QPen(state == 4 ? look.text : kAccentLight, 2, Qt::SolidLine, Qt::RoundCap,
                        Qt::RoundJoin));
          p.drawPolyline(
              QPolygonF({box.topLeft() + QPointF(3, 6.5), box.topLeft() + QPointF(5.5, 9.5),
                         box.topLeft() + QPointF(10, 3.5)}));
        }
      },
      kSlate);
}

QImage ComboFace(int id) {
  const SkinSpec& spec = *FindSkin(id);
  return Strip(
      spec,
      [](QPainter& p, const QRectF& frame, const StateLook& look, int) {
        const QRectF body = frame.adjusted(1, 1, -1, -1);
        p.setPen(QPen(look.edge, 1.2));
        p.setBrush(look.fill);
        p.drawRoundedRect(body, 6, 6);
        // The arrow's tip is 15 units in from the right and 3 below the centre, under a 10-wide
        // top edge.
        const QPointF tip(body.right() - 15, body.center().y() + 3);
        p.setPen(Qt::NoPen);
        p.setBrush(look.text);
        p.drawPolygon(QPolygonF({tip + QPointF(-5, -6), tip + QPointF(5, -6), tip}));
      },
      kSlate);
}

QImage TabStrip(int language) {
  const SkinSpec& spec = *FindSkin(language == 1 ? kTabStripZh : kTabStripEn);
  const QString names[3] = {W(words::kTabs[0], language), W(words::kTabs[1], language),
                            W(words::kTabs[2], language)};
  return Strip(
      spec,
      [&](QPainter& p, const QRectF& frame, const StateLook&, int cell) {
        // Tab strips hold three cells per tab rather than button states: cell % 3 is the state and
        // cell / 3 the tab, so cell 5 is tab 1 selected.
        const int state = cell % 3;  // normal, hover, selected
        const QRectF body = frame.adjusted(2, 3, -2, 0);
        QPainterPath path;
        // The rounded rectangle reaches 8 units below the frame and is clipped to it, so only its
        // top corners show rounded.
        path.addRoundedRect(body.adjusted(0, 0, 0, 8), 7, 7);
        p.setClipRect(frame.adjusted(0, 0, 0, -0));
        p.setPen(QPen(state == 2 ? kAccent : QColor(80, 94, 108), 1.2));
        // The selected tab takes the page colour, hover a lighter slate, and normal the trough
        // colour.
        p.setBrush(state == 2 ? kSlate : state == 1 ? QColor(64, 84, 98) : kSlateDark);
        p.drawPath(path);
        p.setClipping(false);
        Text(p, body, names[cell / 3], SkinFont(language, 13, state == 2),
             state == 0 ? kDim : kText);
      },
      kSlateDark);
}

QImage HelpPage(int language) {
  QImage image =
      Backdrop(kHelpWidth, kHelpHeight, W(words::kHelpTitle, language), language, kHelpBand);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
  // LayOutHelp gives each block's boxes and fonts, and in bottom reports how far down the text
  // reaches.
  const HelpLayout layout = LayOutHelp(language, &image);
  for (const HelpBlock& block : layout.blocks) {
    Text(p, block.headingBox, block.heading, layout.heading, kAccentLight, flags);
    Text(p, block.bodyBox, block.body, layout.body, kText, flags);
  }
  // Help that runs off its page is a drawing fault: no picture, and the build stops on it.
  if (layout.bottom > kHelpHeight - 8) {
    std::fprintf(stderr, "help page %d: the text runs to %.0f of %d\n", language, layout.bottom,
                 kHelpHeight);
    // The empty picture then fails main's size check, which ends the run with code 1.
    return {};
  }
  return Opaque(image);
}

QImage ListBackground(int id) {
  const SkinSpec& spec = *FindSkin(id);
  QImage image = Canvas(spec.width, spec.height);
  QPainter p(&image);
  p.fillRect(image.rect(), id == kServerList ? kSlateDark : kAccent.darker(150));
  // Only the selection picture gets the 3-wide light accent stripe along its left edge.
  if (id == kServerListSelection) p.fillRect(QRect(0, 0, 3, spec.height), kAccentLight);
  return Opaque(image);
}

QImage Draw(const SkinSpec& spec) {
  // Any language other than 1 draws the English wording.
  const int lang = spec.language == 1 ? 1 : 0;
  // Label buttons differ only in their words, font size, corner radius and backdrop.
  auto button = [&](const Words& label, int pixels, qreal radius, QColor backdrop) {
    return Strip(spec, LabelButton(W(label, lang), lang, pixels, radius), backdrop);
  };
  switch (spec.id) {
    case kIcon:
      return Icon();
    case kMainBackgroundEn:
    case kMainBackgroundZh:
      return MainBackground(lang);
    case kCloseButton:
      return Strip(spec, GlyphButton([](QPainter& p, const QRectF& r) {
                     const QPointF c = r.center();
                     p.drawLine(c + QPointF(-4, -4), c + QPointF(4, 4));
                     p.drawLine(c + QPointF(4, -4), c + QPointF(-4, 4));
                   }),
                   kSlate);
    case kMinimiseButton:
      return Strip(spec, GlyphButton([](QPainter& p, const QRectF& r) {
                     const QPointF c = r.center();
                     p.drawLine(c + QPointF(-5, 3), c + QPointF(5, 3));
                   }),
                   kSlate);
    case kSettingButton:
      return Strip(spec, GlyphButton([](QPainter& p, const QRectF& r) {
                     const QPointF c = r.center();
                     p.drawEllipse(c, 3.0, 3.0);
                     for (int i = 0; i < 8; ++i) {
                       const qreal a = qDegreesToRadians(i * 45.0);
                       p.drawLine(c + QPointF(5 * qCos(a), 5 * qSin(a)),
                                  c + QPointF(7 * qCos(a), 7 * qSin(a)));
                     }
                   }),
                   kSlate);
    case kHelpButton:
      return Strip(spec, GlyphButton([](QPainter& p, const QRectF& r) {
                     // The ? takes the pen colour GlyphButton set from the state, so it follows
                     // the face's text colour.
                     Text(p, r, QStringLiteral("?"), SkinFont(0, 14, true), p.pen().color());
                   }),
                   kSlate);
    case kUpdateButtonEn:
    case kUpdateButtonZh:
      return button(words::kUpdate, 17, 8, kSlate);
    case kCalibrateButtonEn:
    case kCalibrateButtonZh:
      return button(words::kCalibrate, 22, 12, kSlate);
    case kStateLabel:
      return StateLabel();
    case kWeekdayZh:
      return Weekdays();
    case kDateDigits:
      return DateDigits();
    case kProgressTrough:
    case kProgressBar:
    case kProgressBarAlternative:
      return Progress(spec.id);
    case kSignalBlack:
      return Solid(spec.width, spec.height, Qt::black);
    case kSignalWhite:
      return Solid(spec.width, spec.height, Qt::white);
    case kClockDial:
      return Dial();
    case kHourHand:
    case kMinuteHand:
    case kSecondHand:
      return HandStrip(spec.id);
    case kCheckBox:
      return CheckBox();
    case kWelcomeEn:
    case kWelcomeZh:
      return WelcomeBackground(lang);
    case kSettingsEn:
    case kSettingsZh:
      // The settings dialogs get neither a title nor body text.
      return DialogBackground(spec.width, spec.height, QString(), lang);
    case kPromptEn:
    case kPromptZh:
      return DialogBackground(spec.width, spec.height, W(words::kPromptTitle, lang), lang,
                              QStringLiteral("⚠  ") + W(words::kPromptQuestion, lang));
    case kHelpEn:
    case kHelpZh:
      return HelpPage(lang);
    case kWelcomeOkEn:
    case kWelcomeOkZh:
    case kSettingsOkEn:
    case kSettingsOkZh:
      return button(words::kOk, 15, 7, kSlate);
    case kWelcomeCancelEn:
    case kWelcomeCancelZh:
    case kSettingsCancelEn:
    case kSettingsCancelZh:
      return button(words::kCancel, 15, 7, kSlate);
    case kRestoreEn:
    case kRestoreZh:
      return button(words::kRestore, 14, 7, kSlate);
    case kAddButtonEn:
    case kAddButtonZh:
      return button(words::kAdd, 12, 4, kSlate);
    case kEditButtonEn:
    case kEditButtonZh:
      return button(words::kEdit, 12, 4, kSlate);
    case kDeleteButtonEn:
    case kDeleteButtonZh:
      return button(words::kDelete, 12, 4, kSlate);
    case kComboWelcomeZone:
    case kComboWelcomeLanguage:
    case kComboLanguagePage:
    case kComboZonePage:
      return ComboFace(spec.id);
    case kTabStripEn:
    case kTabStripZh:
      return TabStrip(lang);
    case kLanguagePageEn:
    case kLanguagePageZh:
      return PageBackground({W(words::kLanguage, lang)}, {words::kLanguagePageLabelBox}, lang);
    case kServerPage:
      // The server page has no labels, only its fill.
      return PageBackground({}, {}, 0);
    case kServerList:
    case kServerListSelection:
      return ListBackground(spec.id);
    case kZonePageEn:
    case kZonePageZh:
      return ZonePageBackground(lang);
    default:
      // An unknown id gives an empty picture, which main rejects by its size check.
      return {};
  }
}

// Every picture on a grey board with its id, for review by eye.
QImage Gallery(const QList<QPair<int, QImage>>& pictures) {
  const int width = 1200;
  int x = 10;
  int y = 10;
  int rowHeight = 0;
  QList<QPoint> places;
  for (const auto& [id, image] : pictures) {
    // Pictures larger than 1180 x 700 reserve only that much room in the layout.
    const QSize size = image.size().boundedTo(QSize(width - 20, 700));
    if (x + size.width() > width - 10) {
      x = 10;
      // Rows are spaced by the tallest picture plus 24, which leaves room for the 18-unit id label
      // under each picture.
      y += rowHeight + 24;
      rowHeight = 0;
    }
    places.append(QPoint(x, y));
    x += size.width() + 12;
    rowHeight = qMax(rowHeight, size.height());
  }
  QImage board(width, y + rowHeight + 34, QImage::Format_RGB32);
  board.fill(QColor(120, 120, 120));
  QPainter p(&board);
  for (int i = 0; i < pictures.size(); ++i) {
    p.drawImage(places[i], pictures[i].second);
    Text(p, QRectF(places[i].x(), places[i].y() + pictures[i].second.height(), 200, 18),
         QString::number(pictures[i].first), SkinFont(0, 12, true), Qt::black,
         Qt::AlignLeft | Qt::AlignTop);
  }
  return board;
}

// A Windows icon file holding each size as a PNG, as Windows reads icons since Vista: a
// directory of sizes, then the pictures. Each entry names its size (0 for 256).
bool WriteIco(const QString& path, const QList<QByteArray>& pngs) {
  QByteArray ico;
  // ICO fields are little-endian, low byte first.
  const auto put16 = [&ico](int value) {
    ico.append(static_cast<char>(value & 0xff)).append(static_cast<char>((value >> 8) & 0xff));
  };
  // A 32-bit value is written as two 16-bit halves, low half first.
  const auto put32 = [&put16](qsizetype value) {
    put16(static_cast<int>(value & 0xffff));
    put16(static_cast<int>((value >> 16) & 0xffff));
  };
  constexpr int kHeaderBytes = 6;
  constexpr int kEntryBytes = 16;
  // The header is a reserved zero, the type, then the number of entries.
  put16(0);
  put16(1);  // an icon, not a cursor
  put16(static_cast<int>(pngs.size()));
  // Image data starts after the 6-byte header and one 16-byte entry per size: with seven sizes it
  // starts at 6 + 16 * 7 = 118.
  qsizetype offset = kHeaderBytes + kEntryBytes * pngs.size();
  for (const QByteArray& png : pngs) {
    // The size is read back from the PNG itself, so each entry matches its data.
    const QSize size = QImage::fromData(png).size();
    // The entry's width byte holds at most 255, so 256 is written as 0.
    ico.append(static_cast<char>(size.width() >= 256 ? 0 : size.width()));
    ico.append(static_cast<char>(size.height() >= 256 ? 0 : size.height()));
    ico.append('\0').append('\0');  // no palette, reserved
    put16(1);                       // colour planes
    put16(32);                      // bits per pixel
    // Each entry gives its PNG's byte length and offset, and the offset then advances by that
    // length, so the entries point at consecutive blobs.
    put32(png.size());
    put32(offset);
    offset += png.size();
  }
  // The PNG blobs follow the directory, in the same order as the entries.
  for (const QByteArray& png : pngs) ico.append(png);
  QFile file(path);
  // Fails if the file cannot be opened or the write comes up short.
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(ico) == ico.size();
}

}  // namespace

int main(int argc, char** argv) {
  // The platform must be set before QGuiApplication is constructed; offscreen needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  // Creates the output folder and any missing parents.
  QDir().mkpath(out.path());
  QFile qrc(out.filePath(QStringLiteral("skins.qrc")));
  if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
  QTextStream list(&qrc);
  // The list is a Qt resource collection, and its files are served under the /res prefix.
  list << "<RCC>\n  <qresource prefix=\"/res\">\n";
  QList<QPair<int, QImage>> pictures;
  // The plain scale comes first, then the double; Canvas and Solid read g_scale inside every
  // drawer.
  for (const int scale : {1, 2}) {
    g_scale = scale;
    for (const SkinSpec& spec : SkinCatalog()) {
      const QImage picture = Draw(spec);
      const QSize expected(spec.width * scale, spec.height * scale);
      // Each picture must have its catalog size times the scale and carry the scale as its ratio;
      // an empty picture from Draw or HelpPage fails here too, and the run stops with code 1.
      if (picture.size() != expected || picture.devicePixelRatio() != scale) {
        std::fprintf(stderr, "skin %d at %dx: drawn %dx%d, expected %dx%d\n", spec.id, scale,
                     picture.width(), picture.height(), expected.width(), expected.height());
        return 1;
      }
      // The @2x suffix is the name Qt looks for when it loads a picture for a screen scaled by 2.
      const QString name = scale == 1 ? QStringLiteral("%1.png").arg(spec.id)
                                      : QStringLiteral("%1@2x.png").arg(spec.id);
      if (!picture.save(out.filePath(name))) return 1;
      list << "    <file>" << name << "</file>\n";
      // Only the plain-scale pictures go into the gallery.
      if (scale == 1) pictures.append({spec.id, picture});
    }
  }
  // g_scale is reset so Icon below draws at the pixel size it is asked for, not double.
  g_scale = 1;
  list << "  </qresource>\n</RCC>\n";
  // The icon in the sizes desktops ask for (KDE's panels 22, GNOME's overview and software
  // centre up to 512), for installing, and those Windows uses in one Windows icon.
  QList<QByteArray> iconSizes;
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
    const QString name = out.filePath(QStringLiteral("vantorel-%1.png").arg(size));
    if (!Icon(size, true).save(name)) return 1;
    // 22 and 512 are saved as PNG files but left out of the .ico, whose entries cannot state sizes
    // above 256; seven sizes remain.
    if (size == 22 || size > 256) continue;
    QFile png(name);
    if (!png.open(QIODevice::ReadOnly)) return 1;
    // The bytes just written are read back, so the .ico holds the same PNGs as the separate files.
    iconSizes.append(png.readAll());
  }
  if (!WriteIco(out.filePath(QStringLiteral("vantorel.ico")), iconSizes)) return 1;
  // Returns 0 only if every file, the gallery last, was written.
  return Gallery(pictures).save(out.filePath(QStringLiteral("gallery.png"))) ? 0 : 1;
}
