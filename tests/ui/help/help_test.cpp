/*
 * Tests the help window's parts with Qt and GoogleTest: a hyperlink's click and hover states, the
 * help window's picture, link text and layout in each language, and the window shadow's one-time
 * setup, setter ranges and tracking of its window. Each test builds its widgets on the stack,
 * drives them through public calls or sent events, and reads the results back through accessors.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainterPath>
#include <QTest>

#include "ui/widgets/skinned_button.h"
#include "ui/widgets/window_shadow.h"
#include "ui/help/help_window.h"
#include "ui/help/hyperlink.h"
#include "core/skin/resource_ids.h"
#include "ui/res/skins.h"

namespace vantorel {
namespace {

// In the three cases, an empty URL never reaches the opener but still counts as visited. A URL
// whose opener returns true is visited. A URL whose opener returns false stays unvisited and keeps
// black text. The parent hears exactly one click in every case because SetNotifyParent(true) was
// set.
TEST(Hyperlink, AClickVisitsOnlyWhenTheOpenWorks) {
  struct Case {
    const char* url;
    bool opens;
    bool visited;
  };
  for (const Case& c : {Case{"", false, true}, Case{"https://vantorel.example/", true, true},
                        Case{"https://vantorel.example/", false, false}}) {
    QWidget parent;
    Hyperlink link(&parent);
    link.SetNotifyParent(true);
    int opened = 0;
    // The opener counts its calls and returns the case's result, so the case decides whether the
    // open works.
    link.SetOpener([&](const QUrl&) {
      ++opened;
      return c.opens;
    });
    link.SetLinkUrl(c.url);
    int notified = 0;
    QObject::connect(&link, &Hyperlink::linkClicked, [&] { ++notified; });
    link.Click();
    EXPECT_EQ(link.Visited(), c.visited) << c.url << c.opens;
    EXPECT_EQ(link.TextColour(), c.visited ? QColor(0, 104, 183) : QColor(0, 0, 0));
    // Only a non-empty URL is handed to the opener.
    EXPECT_EQ(opened, *c.url ? 1 : 0);
    EXPECT_EQ(notified, 1);
  }
}

// Mode 1 keeps the underline after the pointer leaves; mode -1 drops it with the hover.
TEST(Hyperlink, LeavingEndsTheHoverUnlessAlwaysUnderlined) {
  for (const int mode : {-1, 1}) {
    QWidget parent;
    parent.resize(300, 100);
    Hyperlink link(&parent);
    link.SetLinkUrl(QStringLiteral("https://vantorel.example/"));
    link.SetUnderlineMode(mode);
    link.setGeometry(10, 10, 200, 20);
    parent.show();
    // The cursor is moved there and a move event is sent as well, so the link sees the pointer
    // over it by both routes.
    QCursor::setPos(link.mapToGlobal(QPoint(5, 5)));
    QTest::mouseMove(&link, QPoint(5, 5));
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), link.mapToGlobal(QPointF(5, 5)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&link, &move);
    ASSERT_TRUE(link.Hovering());
    EXPECT_TRUE(link.Underlined());
    EXPECT_TRUE(link.HoverWatchActive());
    EXPECT_EQ(link.TextColour(), QColor(230, 0, 17));
    // No leave event is sent, so only the link's hover watch can notice the pointer has gone.
    // Waiting three watch periods gives it time to fire. If the platform did not really move the
    // cursor, the test is skipped.
    QCursor::setPos(parent.mapToGlobal(QPoint(290, 90)));
    QTest::qWait(3 * Hyperlink::kHoverWatchMs);
    if (QCursor::pos() != parent.mapToGlobal(QPoint(290, 90)))
      GTEST_SKIP() << "this platform keeps no cursor";
    EXPECT_FALSE(link.Hovering()) << mode;
    EXPECT_FALSE(link.HoverWatchActive()) << mode;
    EXPECT_EQ(link.Underlined(), mode == 1) << mode;
  }
}

TEST(HelpWindow, PictureAndLinkFollowTheLanguage) {
  HelpWindow help(Language::kEnglish);
  EXPECT_EQ(help.size(), QSize(593, 630));
  EXPECT_EQ(help.Background(), LoadSkin(res::kHelpEn));
  EXPECT_TRUE(help.Link()->text().startsWith("Calibrate @ "));
  help.show();
  // The switch happens while the window is shown. Afterwards the link is expected hidden at (50,
  // 596) with size 500 by 80, and the close button at (552, 10).
  help.SetLanguage(Language::kChinese);
  EXPECT_EQ(help.Background(), LoadSkin(res::kHelpZh));
  EXPECT_TRUE(help.Link()->text().startsWith(QStringLiteral("校准手表，请进入网站：")));
  EXPECT_EQ(help.ShapeCuts(), 1);  // the shape is cut once
  EXPECT_FALSE(help.Link()->isVisible());
  EXPECT_EQ(help.Link()->geometry(), QRect(50, 596, 500, 80));
  EXPECT_EQ(help.CloseButton()->pos(), QPoint(552, 10));
}

// The first Initialize's result is not checked because another test may already have run it. A
// second call must return false. An offset of 21 or -21 on either axis is refused and leaves both
// offsets at 8. Out-of-range size, sharpness and darkness leave 0, 5 and 150.
TEST(WindowShadow, InitializeOnceAndSettersKeepTheirRanges) {
  WindowShadow::Initialize();
  EXPECT_FALSE(WindowShadow::Initialize());
  EXPECT_TRUE(WindowShadow::Initialized());
  WindowShadow shadow;
  shadow.SetPosition(8, 8);
  for (const auto& [x, y] : {std::pair{21, 0}, std::pair{0, -21}, std::pair{-21, 21}}) {
    shadow.SetPosition(x, y);
    EXPECT_EQ(shadow.Params().xOffset, 8);
    EXPECT_EQ(shadow.Params().yOffset, 8);
  }
  shadow.SetSize(21);
  shadow.SetSharpness(-1);
  shadow.SetSharpness(21);
  shadow.SetDarkness(256);
  EXPECT_EQ(shadow.Params().size, 0);
  EXPECT_EQ(shadow.Params().sharpness, 5);
  EXPECT_EQ(shadow.Params().darkness, 150);
}

// The window's mask is a rectangle with corners of radius 5. The override forces compositing off
// (0) or on (1) for each shadow.
TEST(WindowShadow, FollowsTheWindowOnlyWhereComposited) {
  WindowShadow::Initialize();
  QWidget window(nullptr, Qt::FramelessWindowHint);
  window.resize(640, 480);
  QPainterPath outline;
  outline.addRoundedRect(QRectF(0, 0, 640, 480), 5, 5);
  window.setMask(QRegion(outline.toFillPolygon().toPolygon()));
  window.move(100, 100);
  for (const int composited : {0, 1}) {
    WindowShadow shadow;
    shadow.SetCompositingOverride(composited);
    window.show();
    ASSERT_TRUE(shadow.Create(&window));
    EXPECT_FALSE(shadow.Create(&window));  // one window per shadow
    shadow.SetPosition(8, 8);
    // With compositing off, the shadow stays hidden even after Create and SetPosition, so that
    // pass ends here.
    EXPECT_EQ(shadow.isVisible(), composited == 1);
    if (composited == 0) continue;
    EXPECT_EQ(shadow.Picture().size(), QSize(640, 480));
    // The shadow sits at the window's frame corner plus the (8, 8) offset and must keep that place
    // after the window moves.
    EXPECT_EQ(shadow.pos(), window.frameGeometry().topLeft() + QPoint(8, 8));
    window.move(150, 120);
    EXPECT_EQ(shadow.pos(), window.frameGeometry().topLeft() + QPoint(8, 8));
    window.hide();
    EXPECT_FALSE(shadow.isVisible());
    window.show();
    EXPECT_TRUE(shadow.isVisible());
    // The state itself, as a window manager's minimise sets it (the offscreen screen has none).
    window.setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    ASSERT_TRUE(window.isMinimized());
    EXPECT_FALSE(shadow.isVisible());
    window.setWindowState(Qt::WindowNoState);
    QApplication::processEvents();
    EXPECT_TRUE(shadow.isVisible());
  }
}

}  // namespace
}  // namespace vantorel
