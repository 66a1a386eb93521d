/*
 * Drives the skinned widgets and the analog clock through Qt events, then checks their size,
 * faces, state changes, signals and accessibility against the skin pictures loaded by id. Each
 * test builds a Board, a shown parent of one fixed dark colour, so each grabbed pixel belongs
 * either to the control or to that backdrop. Mouse moves go straight to the widget through MoveTo,
 * while presses, releases and key clicks go through QTest. Clicks made by accessibility actions
 * are read back only after the event loop has run. Pixel checks compare a grab with the skin strip
 * or trough picture, and the clock is checked through its own Frame, HandPosition and RenderCount.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QtMath>

#include "ui/main_window/analog_clock.h"
#include "ui/widgets/skinned_button.h"
#include "ui/widgets/skinned_progress_bar.h"
#include "ui/widgets/skinned_tab_bar.h"
#include "ui/widgets/skin_image.h"
#include "core/skin/resource_ids.h"
#include "core/skin/skin_catalog.h"
#include "ui/res/skins.h"
#include "support/times.h"

namespace vantorel {
namespace {

// The same key is passed to the widgets and to LoadKeyedSkin, so a grabbed face and the strip it
// came from are keyed alike.
const QRgb kRed = qRgb(255, 0, 0);

// A mouse move delivered straight to the widget; QTest's moves go through the cursor, which
// an offscreen platform may not track.
void MoveTo(QWidget& widget, QPoint point, Qt::MouseButtons held = Qt::NoButton) {
  // The event's own button is none, as for any move, while held carries the buttons still down, as
  // in the drag out of the button in the click test.
  QMouseEvent move(QEvent::MouseMove, QPointF(point), widget.mapToGlobal(QPointF(point)),
                   Qt::NoButton, held, Qt::NoModifier);
  QApplication::sendEvent(&widget, &move);
}

// A parent of known colour, so grabbed pixels are the control's own or this.
struct Board {
  QWidget widget;
  Board() {
    // 700 x 300 holds the widest controls tested here, the 309-pixel tab bar and the 245-pixel
    // progress bar.
    widget.resize(700, 300);
    // Without auto-fill the palette colour is never painted, and pixels behind a control's
    // transparent parts would not be this known colour.
    widget.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(10, 20, 30));
    widget.setPalette(palette);
    widget.show();
  }
};

TEST(SkinnedButton, SizeAndFrames) {
  Board board;
  SkinnedButton add(&board.widget);
  ASSERT_TRUE(add.SetBitmap(res::kAddButtonEn, qRgb(0, 0, 0), false, true));
  // SetBitmap is expected to resize the button to the strip's face size, 64 x 18 for this one.
  EXPECT_EQ(add.size(), QSize(64, 18));
  // Frame 1 is the normal face: the generator's strips run disabled, normal, hover, pressed, then
  // the same four checked.
  EXPECT_EQ(add.FrameIndex(), 1);

  SkinnedButton box(&board.widget);
  ASSERT_TRUE(box.SetBitmap(res::kCheckBox, kRed, true, true));
  EXPECT_EQ(box.size(), QSize(16, 17));
  box.SetChecked(true);
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(&box, &enter);
  // Checked and hovered: the checked set starts at 4, plus 2 for hover, gives 6.
  EXPECT_EQ(box.FrameIndex(), 6);
  box.setEnabled(false);
  // Disabling keeps the checked offset: 4 plus 0 for disabled.
  EXPECT_EQ(box.FrameIndex(), 4);
  // The face on screen is that frame of the strip.
  const QImage strip = LoadKeyedSkin(res::kCheckBox, kRed);
  const QImage face = box.grab().toImage();
  // Check-box frames are 16 pixels wide, so frame 4 starts at column 64 and the face's pixel (8,
  // 8) must equal the strip's (72, 8).
  EXPECT_EQ(face.pixel(8, 8), strip.pixel(4 * 16 + 8, 8));

  SkinnedButton missing(&board.widget);
  missing.resize(30, 30);
  // An id with no skin makes SetBitmap fail and leaves the size the caller set, 30 x 30.
  EXPECT_FALSE(missing.SetBitmap(9999, kRed, false, true));
  EXPECT_EQ(missing.size(), QSize(30, 30));
}

TEST(SkinnedButton, ClicksOnlyFromAPressReleasedInside) {
  Board board;
  SkinnedButton button(&board.widget);
  ASSERT_TRUE(button.SetBitmap(res::kCalibrateButtonEn, kRed, false, true));
  QSignalSpy clicks(&button, &SkinnedButton::clicked);

  QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
  // A press inside shows the pressed face at once.
  EXPECT_EQ(button.State(), ButtonState::kPressed);
  MoveTo(button, QPoint(-20, -20), Qt::LeftButton);
  // The release comes after the held move to (-20, -20), outside the button, so it must not click,
  // and the face returns to normal.
  QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(-20, -20));
  EXPECT_EQ(clicks.count(), 0);
  EXPECT_EQ(button.State(), ButtonState::kNormal);

  QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
  // A release two pixels from the press, still inside, clicks once and leaves the hover face.
  QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(12, 10));
  ASSERT_EQ(clicks.count(), 1);
  EXPECT_EQ(button.State(), ButtonState::kHover);

  // A double-click gives the pressed face, and its release clicks.
  QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(10, 10),
                          button.mapToGlobal(QPointF(10, 10)), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
  QApplication::sendEvent(&button, &doubleClick);
  EXPECT_EQ(button.State(), ButtonState::kPressed);
  QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(clicks.count(), 2);

  // Counted here because the releases above have already clicked twice.
  const int before = static_cast<int>(clicks.count());
  button.setFocus();
  // Space, Return, Enter and a letter all leave the count unchanged; this button clicks only from
  // the mouse or an accessibility action.
  for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_A})
    QTest::keyClick(&button, key);
  EXPECT_EQ(clicks.count(), before);

  // A screen reader's press is one click, made once its call has returned; none while
  // the button is disabled.
  QAccessibleActionInterface* actions =
      QAccessible::queryAccessibleInterface(&button)->actionInterface();
  actions->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(clicks.count(), before);
  // qWait runs the event loop for 20 ms, which is when the click from the press action arrives.
  QTest::qWait(20);
  EXPECT_EQ(clicks.count(), before + 1);
  button.setEnabled(false);
  actions->doAction(QAccessibleActionInterface::pressAction());
  QTest::qWait(20);
  EXPECT_EQ(clicks.count(), before + 1);
}

// Bar length as the screen shows it: the bar's right end lands at x = 5 + length - 1, less
// the columns its rounded end leaves transparent.
int GrabbedBarLength(SkinnedProgressBar& progress, const QImage& trough, const QImage& bar) {
  // RGB32 drops alpha, so pixels compare by colour alone with the trough, which is converted the
  // same way.
  const QImage shown = progress.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const int y = shown.height() / 2;
  int last = -1;
  for (int x = 0; x < shown.width(); ++x) {
    // The rightmost column that differs from the bare trough is the last visible bar pixel, or -1
    // if no column differs.
    if ((shown.pixel(x, y) & 0xFFFFFF) != (trough.pixel(x, y) & 0xFFFFFF)) last = x;
  }
  int clearEnd = 0;
  while (qAlpha(bar.pixel(bar.width() - 1 - clearEnd, y)) == 0) ++clearEnd;
  // For example, with the last differing column at 120 and two clear columns, 120 + 2 - 5 + 1
  // gives a bar of 118 pixels starting at x = 5.
  return last + clearEnd - 5 + 1;
}

TEST(SkinnedProgressBar, BarLengthFollowsThePosition) {
  Board board;
  SkinnedProgressBar progress(&board.widget);
  ASSERT_TRUE(progress.SetBitmaps(res::kProgressTrough, res::kProgressBar,
                                  res::kProgressBarAlternative, qRgb(255, 255, 255)));
  // 245 x 13 is the trough's size.
  EXPECT_EQ(progress.size(), QSize(245, 13));
  progress.SetRange(0, 48);
  const QImage trough = LoadSkin(res::kProgressTrough).convertToFormat(QImage::Format_RGB32);
  const QImage bar = LoadKeyedSkin(res::kProgressBar, qRgb(255, 255, 255));
  struct Case {
    int position;
    int length;
  };
  QAccessibleValueInterface* value =
      QAccessible::queryAccessibleInterface(&progress)->valueInterface();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->maximumValue().toInt(), 48);
  // Expected lengths are 5 at position 0 or below, 122 at the midpoint and 240 at 48 or above,
  // while the accessible value reports even 60 and -1 exactly as set.
  for (const Case& c : {Case{0, 5}, Case{24, 122}, Case{48, 240}, Case{60, 240}, Case{-1, 5}}) {
    progress.SetPos(c.position);
    EXPECT_EQ(GrabbedBarLength(progress, trough, bar), c.length) << c.position;
    EXPECT_EQ(value->currentValue().toInt(), c.position);
  }
  progress.SetPos(24);
  const QImage ordinary = progress.grab().toImage();
  progress.SetRunHealth(RunHealth::kAlternative);
  // The alternative health draws the other bar picture, so the grab must change.
  EXPECT_NE(progress.grab().toImage(), ordinary);  // the alternative bar
  progress.SetRange(48, 0);                        // reversed: not even the trough
  const QImage reversed = progress.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_NE(reversed.pixel(120, 6) & 0xFFFFFF, trough.pixel(120, 6) & 0xFFFFFF);
}

// The desktop shows through a skinned window's corners where its pixels are composited: the
// corner clear, the curve's edge part-covered, the rest as drawn, at either scale.
TEST(SkinImage, RoundCornersClearTheCornersOnly) {
  for (const qreal scale : {1.0, 2.0}) {
    // At scale 2 the image holds 200 x 120 pixels with ratio 2, and the coordinates below are in
    // device pixels.
    QImage picture(QSize(100, 60) * scale, QImage::Format_RGB32);
    picture.setDevicePixelRatio(scale);
    picture.fill(QColor(30, 40, 50));
    const QImage rounded = WithRoundCorners(picture, 16);
    EXPECT_EQ(rounded.size(), picture.size());
    EXPECT_EQ(rounded.devicePixelRatio(), scale);
    auto alpha = [&](int x, int y) { return qAlpha(rounded.pixel(x, y)); };
    const int w = rounded.width() - 1;
    const int h = rounded.height() - 1;
    for (const auto& [x, y] : {std::pair{0, 0}, {w, 0}, {0, h}, {w, h}}) {
      EXPECT_EQ(alpha(x, y), 0) << scale << " " << x << "," << y;
    }
    EXPECT_EQ(alpha(rounded.width() / 2, 0), 255);  // a straight edge stays whole
    EXPECT_EQ(alpha(0, rounded.height() / 2), 255);
    EXPECT_EQ(rounded.pixel(rounded.width() / 2, rounded.height() / 2), qRgb(30, 40, 50));
    // The point 2 plain units in from the corner, in device pixels, lies on the 16-unit curve and
    // must be partly covered.
    const int edge = alpha(qRound(2 * scale), qRound(2 * scale));  // on the curve
    EXPECT_GT(edge, 0) << scale;
    EXPECT_LT(edge, 255) << scale;
  }
}

TEST(SkinnedTabBar, CellsFollowSelectionAndHover) {
  Board board;
  SkinnedTabBar tabs(&board.widget);
  ASSERT_TRUE(tabs.SetBitmap(res::kTabStripEn, kRed));
  // Three tabs of 103 pixels make the 309-wide strip.
  EXPECT_EQ(tabs.size(), QSize(309, 30));
  QSignalSpy changes(&tabs, &SkinnedTabBar::selectionChanged);
  tabs.SetCurrentTab(1);
  // The pointer rests on tab 2, at x = 216.
  MoveTo(tabs, QPoint(103 * 2 + 10, 10));
  // Cells follow the generator's order of three per tab (normal, hover, selected): tab 1 selected
  // is 3 + 2 = 5, tab 2 hovered is 6 + 1 = 7, and tab 0 plain is 0.
  EXPECT_EQ(tabs.CellOf(1), 5);
  EXPECT_EQ(tabs.CellOf(2), 7);
  EXPECT_EQ(tabs.CellOf(0), 0);
  MoveTo(tabs, QPoint(103 + 10, 10));  // over the selected tab: no hover
  EXPECT_EQ(tabs.HoveredTab(), -1);
  // A click on tab 0 selects it and emits selectionChanged once, with the new index as its first
  // argument.
  QTest::mouseClick(&tabs, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(tabs.CurrentTab(), 0);
  ASSERT_EQ(changes.count(), 1);
  EXPECT_EQ(changes.at(0).at(0).toInt(), 0);
}

bool IsSecondHandColour(QRgb p) {
  // These bounds bracket the second hand's colour in the generator, (240, 173, 78), with slack for
  // anti-aliasing; the near-white hour and minute hands fail the blue bound.
  return qRed(p) > 200 && qGreen(p) > 130 && qGreen(p) < 210 && qBlue(p) < 130;
}

TEST(AnalogClock, HandsPointAtTheirPositions) {
  Board board;
  AnalogClock clock(&board.widget);
  ASSERT_TRUE(clock.Prepare());
  clock.Start();
  EXPECT_EQ(clock.size(), QSize(228, 228));
  for (const int second : {0, 7, 15, 22, 30, 44, 45, 59}) {
    const platform::SystemTime t =
        test::MakeTime(2026, 12, 9, 10, 10, static_cast<uint16_t>(second));
    clock.SetTime(&t);
    const QImage frame = clock.Frame();
    // Each second turns the hand 6 degrees clockwise from 12.
    const qreal a = qDegreesToRadians(second * 6.0);
    // The hand's colour within a pixel of the point at that radius and angle.
    const auto handNear = [&](qreal radius, qreal angle) {
      // 114 is the centre of the 228-pixel dial, and y grows downward, so second 15 at radius 75
      // gives (114 + 75, 114 - 0) = (189, 114).
      const int x = qRound(114 + radius * qSin(angle));
      const int y = qRound(114 - radius * qCos(angle));
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          if (IsSecondHandColour(frame.pixel(x + dx, y + dy))) return true;
        }
      }
      return false;
    };
    for (const qreal radius : {65.0, 75.0, 85.0}) {
      EXPECT_TRUE(handNear(radius, a)) << second << " at " << radius;
      // The opposite side and the point 30 degrees further on must both lack the hand colour, so a
      // hand drawn at a wrong angle fails.
      EXPECT_FALSE(handNear(radius, a + M_PI)) << second << " opposite";
      EXPECT_FALSE(handNear(radius, a + M_PI / 6)) << second << " 30 degrees on";
    }
  }
}

TEST(AnalogClock, RendersAHandOnlyWhenItMovesAndShowsZeroWhenStopped) {
  Board board;
  AnalogClock clock(&board.widget);
  ASSERT_TRUE(clock.Prepare());  // shows 0:00:00: all three rendered once
  // After Prepare each hand has been rendered once.
  EXPECT_EQ(clock.RenderCount(0), 1);
  clock.Start();
  const platform::SystemTime t1 = test::MakeTime(2026, 1, 1, 12, 59, 58);
  const platform::SystemTime t2 = test::MakeTime(2026, 1, 1, 12, 59, 59);
  clock.SetTime(&t1);
  clock.SetTime(&t2);
  EXPECT_EQ(clock.HandPosition(0), 4);
  EXPECT_EQ(clock.HandPosition(1), 59);
  EXPECT_EQ(clock.HandPosition(2), 59);
  EXPECT_EQ(clock.RenderCount(0), 2);
  EXPECT_EQ(clock.RenderCount(1), 2);
  // Going from 0:00:00 to t1 moves every hand, and from t1 to t2 only the second changes, so hand
  // 2 reaches 1 + 2 = 3 renders while hands 0 and 1 stay at 1 + 1 = 2.
  EXPECT_EQ(clock.RenderCount(2), 3);
  clock.Stop();
  clock.SetTime(&t2);
  // Once stopped, SetTime leaves the hands at position 0 rather than at the given time.
  EXPECT_EQ(clock.HandPosition(0), 0);
  EXPECT_EQ(clock.HandPosition(2), 0);
}

}  // namespace
}  // namespace vantorel
