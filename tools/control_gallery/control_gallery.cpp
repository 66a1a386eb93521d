// Renders every skinned control in each of its states into one picture, for review by eye:
// control_gallery OUTPUT.png
#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <cstdio>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "ui/main_window/analog_clock.h"
#include "ui/widgets/skinned_button.h"
#include "ui/widgets/skinned_combo_box.h"
#include "ui/widgets/skinned_list_box.h"
#include "ui/widgets/skinned_progress_bar.h"
#include "ui/widgets/skinned_tab_bar.h"
#include "ui/widgets/skinned_message_box.h"
#include "ui/widgets/skin_image.h"
#include "core/skin/resource_ids.h"

namespace {

using namespace vantorel;

// One labelled picture for the final board: the control and state it shows, and its composed grab.
struct Shot {
  QString label;
  QImage image;
};

// A control as its window shows it: drawn over the face behind it, where its key-coloured
// pixels are transparent.
QImage Composed(QWidget& control) {
  // Grabbing the parent over the control's rectangle paints the parent's filled background and
  // then the control, so keyed pixels show the face colour set in main.
  return control.parentWidget()->grab(control.geometry()).toImage();
}

void Enter(QWidget& widget) {
  // An enter event marks the control as hovered without moving any cursor.
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), widget.mapToGlobal(QPointF(2, 2)));
  QApplication::sendEvent(&widget, &enter);
}

void Press(QWidget& widget) {
  // Sent after Enter, so the control is pressed while hovered, as a real press would be.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), widget.mapToGlobal(QPointF(2, 2)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&widget, &press);
}

// One control in its four faces: disabled, normal, hover, pressed.
template <typename Control>
void FourFaces(QWidget& board, std::vector<Shot>& shots, const QString& name,
               const std::function<void(Control&)>& setUp) {
  const char* faces[4] = {"disabled", "normal", "hover", "pressed"};
  for (int face = 0; face < 4; ++face) {
    // Each face gets a fresh control, so no state carries over; the unique_ptr deletes it at the
    // end of its pass, before the next one takes the same place on the board.
    auto control = std::make_unique<Control>(&board);
    setUp(*control);
    control->show();
    if (face == 0) control->setEnabled(false);
    // Faces 2 and 3 both enter first, and face 3 then presses.
    if (face >= 2) Enter(*control);
    if (face == 3) Press(*control);
    shots.push_back({name + " " + faces[face], Composed(*control)});
  }
}

QImage Board(const std::vector<Shot>& shots) {
  const int width = 1400;
  int x = 10;
  int y = 10;
  int row = 0;
  std::vector<QPoint> places;
  for (const Shot& shot : shots) {
    // Each slot is at least 120 wide, so a small control still leaves room for its label.
    const int w = std::max(shot.image.width(), 120);
    if (x + w > width - 10) {
      x = 10;
      // Rows are spaced by the tallest shot in the row plus 28, which fits the 14-pixel label
      // drawn 2 pixels below each shot.
      y += row + 28;
      row = 0;
    }
    places.emplace_back(x, y);
    x += w + 14;
    row = std::max(row, shot.image.height());
  }
  // The board's height is known only after the layout pass, so the shots are placed first and
  // drawn in a second pass.
  QImage board(width, y + row + 40, QImage::Format_RGB32);
  board.fill(QColor(110, 116, 122));
  QPainter p(&board);
  // The font is asked for by family name, and Qt substitutes another if that one is missing.
  p.setFont(QFont(QStringLiteral("Liberation Sans"), 8));
  for (size_t i = 0; i < shots.size(); ++i) {
    p.drawImage(places[i], shots[i].image);
    p.drawText(QRect(places[i].x(), places[i].y() + shots[i].image.height() + 2, 300, 14),
               Qt::AlignLeft, shots[i].label);
  }
  return board;
}

}  // namespace

int main(int argc, char** argv) {
  // The platform must be chosen before QApplication is constructed; offscreen lets the tool run
  // without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
    // Exit code 2 means wrong usage; 1 means the board could not be saved.
    return 2;
  }
  // The dialogs' face colour behind every control, as in the windows.
  QWidget board;
  board.resize(1000, 800);
  QPalette face = board.palette();
  face.setColor(QPalette::Window, QColor(38, 47, 56));
  board.setPalette(face);
  board.setAutoFillBackground(true);
  board.show();
  std::vector<Shot> shots;

  struct ButtonSkin {
    int id;
    QRgb key;
    const char* name;
  };
  const ButtonSkin buttons[] = {
      {res::kCloseButton, kRedKey, "close"},
      {res::kSettingButton, kRedKey, "setting"},
      {res::kMinimiseButton, kRedKey, "minimise"},
      {res::kHelpButton, kRedKey, "help"},
      {res::kUpdateButtonEn, kRedKey, "Update"},
      {res::kUpdateButtonZh, kRedKey, "Update zh"},
      {res::kCalibrateButtonEn, kRedKey, "Calibrate"},
      {res::kCalibrateButtonZh, kRedKey, "Calibrate zh"},
      {res::kWelcomeOkEn, kRedKey, "OK"},
      {res::kWelcomeCancelZh, kRedKey, "Cancel zh"},
      {res::kRestoreEn, kRedKey, "Restore"},
      {res::kAddButtonEn, qRgb(0, 0, 0), "Add"},
      {res::kEditButtonZh, qRgb(0, 0, 0), "Edit zh"},
      {res::kDeleteButtonEn, qRgb(0, 0, 0), "Delete"},
  };
  // Most strips are keyed on kRedKey, but Add, Edit and Delete are keyed on black, as in the
  // widget tests.
  for (const ButtonSkin& skin : buttons) {
    FourFaces<SkinnedButton>(board, shots, skin.name, [&](SkinnedButton& b) {
      b.SetBitmap(skin.id, skin.key, false, true);
    });
  }
  for (const bool checked : {false, true}) {
    FourFaces<SkinnedButton>(board, shots, checked ? "check box, checked" : "check box",
                             [&](SkinnedButton& b) {
                               b.SetBitmap(res::kCheckBox, kRedKey, true, true);
                               b.SetChecked(checked);
                             });
  }
  // Modes 0 and 1 are cast to RunHealth, and each position is out of a 0 to 48 range, so 48 shows
  // a full bar.
  for (const int mode : {0, 1}) {
    for (const int position : {0, 12, 24, 48}) {
      SkinnedProgressBar progress(&board);
      progress.SetBitmaps(res::kProgressTrough, res::kProgressBar, res::kProgressBarAlternative,
                          qRgb(255, 255, 255));
      progress.SetRange(0, 48);
      progress.SetPos(position);
      progress.SetRunHealth(static_cast<RunHealth>(mode));
      shots.push_back(
          {QStringLiteral("progress %1/48 mode %2").arg(position).arg(mode), Composed(progress)});
    }
  }
  for (const int strip : {res::kTabStripEn, res::kTabStripZh}) {
    for (int selected = 0; selected < 3; ++selected) {
      SkinnedTabBar tabs(&board);
      tabs.SetBitmap(strip, kRedKey);
      tabs.SetCurrentTab(selected);
      // The hovered tab is always the one after the selected one, so each shot shows both a
      // hovered and a selected tab; 103 is one tab's width.
      const int hover = (selected + 1) % 3;
      QMouseEvent move(QEvent::MouseMove, QPointF(103 * hover + 20, 10),
                       QPointF(103 * hover + 20, 10), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(&tabs, &move);
      shots.push_back(
          {QStringLiteral("tabs %1 selected, %2 hover").arg(selected).arg(hover), Composed(tabs)});
    }
  }
  struct ComboSkin {
    int id;
    QRgb key;
  };
  for (const ComboSkin& skin :
       {ComboSkin{res::kComboWelcomeLanguage, kRedKey}, ComboSkin{res::kComboWelcomeZone, kRedKey},
        ComboSkin{res::kComboLanguagePage, kRedKey},
        ComboSkin{res::kComboZonePage, qRgb(255, 69, 0)}}) {
    FourFaces<SkinnedComboBox>(board, shots, QStringLiteral("combo %1").arg(skin.id),
                               [&](SkinnedComboBox& c) {
                                 c.resize(100, 34);
                                 c.SetTextColors(QColor(240, 240, 240), QColor(128, 128, 128));
                                 c.SetTextMargins(20, 0, 30, 0);
                                 c.LoadSkin(skin.id, skin.key);
                                 c.addItem(QString::fromUtf8("(GMT+08:00) Beijing, Chongqing"));
                                 c.setCurrentIndex(0);
                               });
  }
  {
    SkinnedListBox list(&board);
    list.SetBitmaps(res::kServerList, res::kServerListSelection);
    for (const char* name : {"time.google.com", "ntp.nict.jp", "ptbtime1.ptb.de", "a.st1.ntp.br"})
      list.addItem(name);
    list.setCurrentRow(2);
    list.show();
    shots.push_back({QStringLiteral("server list, item 2 selected"), Composed(list)});
  }
  for (const auto& [h, m, s] : {std::tuple{3, 0, 0}, std::tuple{12, 59, 59}, std::tuple{15, 36, 0},
                                std::tuple{10, 10, 44}}) {
    // Clocks are captured through Frame rather than by grabbing the board.
    AnalogClock clock(&board);
    clock.Prepare();
    clock.Start();
    platform::SystemTime t;
    t.wHour = static_cast<uint16_t>(h);
    t.wMinute = static_cast<uint16_t>(m);
    t.wSecond = static_cast<uint16_t>(s);
    // SetTime comes after Start, because a stopped clock shows zero, as the widget tests check.
    clock.SetTime(&t);
    shots.push_back({QStringLiteral("clock %1:%2:%3")
                         .arg(h)
                         .arg(m, 2, 10, QChar('0'))
                         .arg(s, 2, 10, QChar('0')),
                     clock.Frame()});
  }
  for (const Language language : {Language::kEnglish, Language::kChinese}) {
    SkinnedMessageBox box;
    box.setWindowTitle(QStringLiteral("Vantorel"));
    // The box's first QLabel gets the question, and each button gets the box's own Yes/No wording
    // in that language.
    box.findChild<QLabel*>()->setText(
        InLanguage(language, "Delete the selected server?", "确定要删除这个服务器吗?"));
    using Box = SkinnedMessageBox;
    for (const Box::Button button : {Box::Button::kAccept, Box::Button::kDecline}) {
      box.ButtonOf(button)->setText(Box::ButtonText(button, Box::Wording::kYesNo, language));
    }
    box.show();
    shots.push_back(
        {QStringLiteral("message box, language %1").arg(IndexOf(language)), box.grab().toImage()});
  }
  // Returns 0 only if the board image was saved.
  return Board(shots).save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
