/*
 * Tests the skinned list widgets: the combo box's sizing, frames, colours, tooltip and pick
 * signal; the combo box filled as a time-zone list; the skinned list box drawn over its pictures;
 * and the message box's wording and answers. The Combo fixture is shared by most combo tests. It
 * shows a 400 by 200 parent holding a combo with the welcome-language skin keyed on pure red and
 * three items. Pixel checks mask off the top byte so that only red, green and blue are compared.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "ui/widgets/skinned_combo_box.h"
#include "ui/widgets/skinned_list_box.h"
#include "ui/widgets/skinned_message_box.h"
#include "ui/widgets/skin_image.h"
#include "ui/dialogs/zone_combo_list.h"
#include "core/skin/resource_ids.h"
#include "ui/res/skins.h"
#include "support/fakes.h"
#include "core/timezone/time_zone_table.h"
#include "core/timezone/zone_time.h"

namespace vantorel {
namespace {

// Pure red is passed both to the box's LoadSkin and to LoadKeyedSkin, so the test's reference
// picture has the same pixels made transparent as the box's face.
const QRgb kRed = qRgb(255, 0, 0);

struct Combo {
  QWidget parent;
  SkinnedComboBox box{&parent};
  Combo() {
    parent.resize(400, 200);
    box.resize(100, 34);
    box.SetTextColors(QColor(240, 240, 240), QColor(128, 128, 128));
    box.SetTextMargins(20, 0, 30, 0);
    // Loading the skin sets the box's width from the picture, replacing the 100 set above; the
    // next test expects 212.
    EXPECT_TRUE(box.LoadSkin(res::kComboWelcomeLanguage, kRed));
    for (const char* item : {"English", "中文", "A third item"})
      box.addItem(QString::fromUtf8(item));
    parent.show();
  }
};

// Arrows, Home, End, a letter, F4, Space and PageDown would move or open a stock QComboBox. Here
// each key must leave the index at 1 and the list closed.
TEST(SkinnedComboBox, SkinSizesTheFaceAndKeysChangeNothing) {
  Combo c;
  EXPECT_EQ(c.box.width(), 212);
  c.box.setCurrentIndex(1);
  c.box.setFocus();
  for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Home, Qt::Key_End, Qt::Key_E,
                            Qt::Key_F4, Qt::Key_Space, Qt::Key_PageDown}) {
    QTest::keyClick(&c.box, key);
    EXPECT_EQ(c.box.currentIndex(), 1) << key;
    EXPECT_FALSE(c.box.view()->isVisible()) << key;
  }
}

TEST(SkinnedComboBox, FaceFrameAndTextColour) {
  Combo c;
  // Enabled, the face uses frame 1 and the light text colour. Disabled, it uses frame 0 and the
  // grey one.
  EXPECT_EQ(c.box.FaceFrame(), 1);
  EXPECT_EQ(c.box.FaceTextColour(), QColor(240, 240, 240));
  c.box.setEnabled(false);
  EXPECT_EQ(c.box.FaceFrame(), 0);
  EXPECT_EQ(c.box.FaceTextColour(), QColor(128, 128, 128));

  // With no item selected the face is the skin frame alone.
  c.box.setCurrentIndex(-1);
  const QImage face = c.box.grab().toImage();
  const QImage skin = LoadKeyedSkin(res::kComboWelcomeLanguage, kRed);
  int compared = 0;
  for (int y = 0; y < 34; y += 3) {
    for (int x = 0; x < 212; x += 3) {
      // Pixels the key made transparent are skipped. Sampling every third pixel gives at most 71
      // by 12 points, so more than 500 compared shows that most of the skin was checked.
      if (qAlpha(skin.pixel(x, y)) == 0) continue;
      ASSERT_EQ(face.pixel(x, y) & 0xFFFFFF, skin.pixel(x, y) & 0xFFFFFF) << x << "," << y;
      ++compared;
    }
  }
  EXPECT_GT(compared, 500);
  c.box.setCurrentIndex(0);
  EXPECT_NE(c.box.grab().toImage(), face);  // the item's text is drawn on it
}

// The tip shows only when the text is wider than the given rectangle less six. For example, text
// 80 pixels wide gives no tip in an 86-wide rectangle but a tip in an 85-wide one. Index -1 hides
// the tip.
TEST(SkinnedComboBox, TipOnlyForItemsWiderThanTheListLessSix) {
  Combo c;
  const int text = c.box.fontMetrics().horizontalAdvance(c.box.itemText(2));
  c.box.UpdateTip(2, QRect(50, 50, text + 6, 16));
  EXPECT_FALSE(c.box.TipVisible());
  c.box.UpdateTip(2, QRect(50, 50, text + 5, 16));
  EXPECT_TRUE(c.box.TipVisible());
  EXPECT_EQ(c.box.TipText(), "A third item");
  c.box.UpdateTip(-1, {});
  EXPECT_FALSE(c.box.TipVisible());

  // In the open list, the pointer over a row too long for it shows the tip; over a short row
  // it goes.
  c.box.addItem(
      QString::fromUtf8("(GMT-03:00) Buenos Aires, Georgetown, a name longer than the list"));
  c.box.showPopup();
  QAbstractItemView* list = c.box.view();
  const auto hover = [&](int row) {
    // The point is taken 40 pixels left of the row's centre, so it stays inside the row's text
    // area.
    const QPoint at = list->visualRect(list->model()->index(row, 0)).center() - QPoint(40, 0);
    QMouseEvent move(QEvent::MouseMove, at, list->viewport()->mapToGlobal(at), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
  };
  hover(3);
  ASSERT_TRUE(c.box.TipVisible());
  EXPECT_EQ(c.box.TipText(), c.box.itemText(3));
  hover(0);
  EXPECT_FALSE(c.box.TipVisible());
  hover(3);
  ASSERT_TRUE(c.box.TipVisible());
  c.box.hidePopup();  // closing the list hides the tip and returns the face to normal
  EXPECT_FALSE(c.box.TipVisible());
  EXPECT_EQ(c.box.FaceFrame(), 1);
}

TEST(SkinnedComboBox, ParentHearsAPickNotAProgrammaticSelection) {
  Combo c;
  // selectionChanged must fire only for a pick made in the list; setCurrentIndex(2) raises none.
  QSignalSpy picks(&c.box, &SkinnedComboBox::selectionChanged);
  c.box.setCurrentIndex(2);
  EXPECT_EQ(picks.count(), 0);
  c.box.showPopup();
  // The user moves to the second item of the open list and takes it.
  QAbstractItemView* list = c.box.view();
  list->setCurrentIndex(list->model()->index(1, 0));
  // Return on the open list takes the highlighted row, giving one signal that carries index 1.
  QTest::keyClick(list, Qt::Key_Return);
  ASSERT_EQ(picks.count(), 1);
  EXPECT_EQ(picks.at(0).at(0).toInt(), 1);
  EXPECT_EQ(c.box.currentIndex(), 1);
  c.box.showPopup();
  list->setCurrentIndex(list->model()->index(2, 0));  // highlighted, not taken
  c.box.hidePopup();  // closing the list without a pick tells the parent nothing
  EXPECT_EQ(picks.count(), 1);
  EXPECT_EQ(c.box.currentIndex(), 1);
}

// FillZoneList selects the row matching the host zone: UTC+8 named China Standard Time gives row
// 56, and row 50's item data holds 575. Refilling in Chinese keeps the count and the selection and
// shows each zone's chineseDisplay text.
TEST(SkinnedComboBox, FillsAsAZoneList) {
  Combo c;
  c.box.clear();
  const test::FixedHostZone china(-480, "China Standard Time");
  int selected = -1;
  ZoneComboList zones(c.box);
  FillZoneList(zones, Language::kEnglish, &selected, china);
  EXPECT_EQ(c.box.count(), kTimeZoneCount);
  EXPECT_EQ(c.box.currentIndex(), 56);
  EXPECT_EQ(c.box.itemData(50).toInt(), 575);
  FillZoneList(zones, Language::kChinese, &selected, china);
  EXPECT_EQ(c.box.count(), kTimeZoneCount);
  EXPECT_EQ(c.box.currentIndex(), 56);
  EXPECT_EQ(c.box.itemText(56), QString::fromUtf8(kTimeZones[56].chineseDisplay));
}

// SetBitmaps sizes the list to the background picture, 167 by 145. Rows are 16 pixels tall, so row
// r's middle is at y = 16r + 8. Selected row 2 shows the selection picture and row 0 shows the
// background.
TEST(SkinnedListBox, ItemsOnTheirPictures) {
  QWidget parent;
  SkinnedListBox list(&parent);
  list.SetBitmaps(res::kServerList, res::kServerListSelection);
  EXPECT_EQ(list.size(), QSize(167, 145));
  for (const char* name : {"a.example", "b.example", "c.example"}) list.addItem(name);
  list.setCurrentRow(2);
  parent.show();
  const QImage shown = list.grab().toImage();
  const QImage selection = LoadSkin(res::kServerListSelection);
  const QImage background = LoadSkin(res::kServerList);
  // Column 1 holds no text: it is the picture's own pixel.
  EXPECT_EQ(shown.pixel(1, 2 * 16 + 8) & 0xFFFFFF, selection.pixel(1, 8) & 0xFFFFFF);
  EXPECT_EQ(shown.pixel(1, 0 * 16 + 8) & 0xFFFFFF, background.pixel(1, 8) & 0xFFFFFF);
  list.SetBitmaps(9998, 9999);  // missing pictures keep the old ones
  EXPECT_FALSE(list.Background().isNull());
}

// English has Yes/No and OK/Cancel. Chinese shows the same pair of words for both wordings.
// LanguageOf turns indexes 0 and 1 into the languages.
TEST(SkinnedMessageBox, WordingFollowsTypeAndLanguage) {
  using Box = SkinnedMessageBox;
  struct Case {
    Box::Wording wording;
    int language;
    const char* ok;
    const char* cancel;
  };
  const Case cases[] = {{Box::Wording::kYesNo, 0, "Yes", "No"},
                        {Box::Wording::kYesNo, 1, "确定", "取消"},
                        {Box::Wording::kOkCancel, 0, "OK", "Cancel"},
                        {Box::Wording::kOkCancel, 1, "确定", "取消"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Box::ButtonText(Box::Button::kAccept, c.wording, LanguageOf(c.language)),
              QString::fromUtf8(c.ok));
    EXPECT_EQ(Box::ButtonText(Box::Button::kDecline, c.wording, LanguageOf(c.language)),
              QString::fromUtf8(c.cancel));
  }
}

// Each action runs from a zero-delay timer, which fires only once Ask's own event loop is running.
// Ask returns true only for the accept button and Return.
TEST(SkinnedMessageBox, AnswersAndShowsTextVerbatim) {
  using Box = SkinnedMessageBox;
  struct Case {
    std::function<void(Box&)> act;
    bool accepted;
  };
  const Case cases[] = {
      {[](Box& box) { box.ButtonOf(Box::Button::kAccept)->click(); }, true},
      {[](Box& box) { box.ButtonOf(Box::Button::kDecline)->click(); }, false},
      {[](Box& box) { box.close(); }, false},  // the close box
      {[](Box& box) { QTest::keyClick(&box, Qt::Key_Escape); }, false},
      // Every way out but OK counts as Cancel, so the keys are told apart by Enter's OK.
      {[](Box& box) { QTest::keyClick(&box, Qt::Key_Return); }, true},
  };
  for (const Case& c : cases) {
    Box box;
    QTimer::singleShot(0, &box, [&] { c.act(box); });
    EXPECT_EQ(box.Ask(QStringLiteral("Delete 100% of <b>%s</b>?"), QStringLiteral("Vantorel"),
                      Box::Wording::kYesNo, Language::kEnglish),
              c.accepted);
    // The text and title come back exactly as given, with the %s and the tags kept.
    EXPECT_EQ(box.Text(), QStringLiteral("Delete 100% of <b>%s</b>?"));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Vantorel"));
    // In English, the decline button of a Yes/No box reads No.
    EXPECT_EQ(box.ButtonOf(Box::Button::kDecline)->text(), QStringLiteral("No"));
  }
}

}  // namespace
}  // namespace vantorel
