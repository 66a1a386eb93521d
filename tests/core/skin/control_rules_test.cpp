/*
 * Checks the pure rules behind the skinned controls and windows. These are button frame choice and
 * click tracking, progress length, tab cells, combo tips, clock-hand cells, and placing a help
 * window and other windows on the screen. Each function is fed fixed inputs and compared with
 * worked results.
 */
#include <gtest/gtest.h>

#include "core/clock/hand_cells.h"
#include "core/skin/button_logic.h"
#include "core/skin/skin_geometry.h"

namespace vantorel {
namespace {

TEST(ButtonFrameIndex, StateDisabledAndChecked) {
  struct Case {
    bool enabled;
    ButtonState state;
    bool twoState;
    bool checked;
    int frame;
  };
  // Frames 0 to 3 are disabled, normal, hover and pressed. A checked two-state button adds 4, so
  // hover checked gives 6. Disabled gives 0, or 4 when checked.
  const Case cases[] = {
      {true, ButtonState::kNormal, false, false, 1},  {true, ButtonState::kHover, false, false, 2},
      {true, ButtonState::kPressed, false, false, 3}, {false, ButtonState::kHover, false, false, 0},
      {true, ButtonState::kHover, false, true, 2},  // a push button has no checked frames
      {true, ButtonState::kHover, true, true, 6},     {false, ButtonState::kPressed, true, true, 4},
      {true, ButtonState::kNormal, true, false, 1},   {true, ButtonState::kPressed, true, true, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ButtonFrameIndex(c.enabled, c.state, c.twoState, c.checked), c.frame)
        << c.enabled << static_cast<int>(c.state) << c.twoState << c.checked;
  }
}

TEST(ButtonStateMachine, OnlyAReleaseAfterAPressInsideClicks) {
  ButtonStateMachine b;
  b.Enter();
  b.Press();
  EXPECT_TRUE(b.Release(true));
  EXPECT_EQ(b.State(), ButtonState::kHover);

  b.Press();
  b.Leave();  // moved out while pressed
  EXPECT_FALSE(b.Release(false));
  EXPECT_EQ(b.State(), ButtonState::kNormal);

  // Release's argument only picks the resting state, hover or normal. The click depends on a press
  // still held and not ended by a leave.
  EXPECT_FALSE(b.Release(true));  // a release without a press
  b.Press();
  EXPECT_TRUE(b.Release(false));  // pressed and released outside without a leave first
  EXPECT_EQ(b.State(), ButtonState::kNormal);
}

TEST(ProgressBarLength, FollowsThePositionBetweenTheCaps) {
  struct Case {
    int position;
    std::optional<int> length;
  };
  // With range 0 to 48, the length is 5 + position * 235 / 48 in integers: 24 gives 5 + 117 = 122.
  // Positions outside clamp to 5 and 240.
  for (const Case& c : {Case{0, 5}, Case{24, 122}, Case{48, 240}, Case{1, 9}, Case{47, 235},
                        Case{-1, 5}, Case{-100000, 5}, Case{49, 240}, Case{1 << 30, 240}}) {
    EXPECT_EQ(ProgressBarLength(245, c.position, 0, 48), c.length) << c.position;
  }
  // An empty or reversed range has no length.
  EXPECT_EQ(ProgressBarLength(245, 3, 7, 7), std::nullopt);
  EXPECT_EQ(ProgressBarLength(245, 3, 7, 2), std::nullopt);
}

TEST(TabCell, SelectedBeatsHover) {
  EXPECT_EQ(TabCell(1, true, false), 5);
  EXPECT_EQ(TabCell(2, false, true), 7);
  EXPECT_EQ(TabCell(1, true, true), 5);
  EXPECT_EQ(TabCell(0, false, false), 0);
}

TEST(ComboItemNeedsTip, OnlyWhenWiderThanTheItemLessSix) {
  // A tip is needed only when the text is wider than the item less 6: 95 exceeds 94, and 94 does
  // not.
  EXPECT_FALSE(ComboItemNeedsTip(94, 100));
  EXPECT_TRUE(ComboItemNeedsTip(95, 100));
  EXPECT_FALSE(ComboItemNeedsTip(0, 100));
}

TEST(HandCells, PositionsAndCells) {
  struct Case {
    int h, m, s;
    HandPositions positions;
  };
  // The hour hand takes five positions per hour of a 12-hour dial, plus one per 12 minutes: 15:36
  // gives 15 + 3 = 18, and 23:59 gives 55 + 4 = 59.
  const Case times[] = {{3, 0, 0, {15, 0, 0}},
                        {12, 59, 59, {4, 59, 59}},
                        {15, 36, 0, {18, 36, 0}},
                        {3, 36, 0, {18, 36, 0}},
                        {23, 59, 59, {59, 59, 59}}};
  for (const Case& c : times) {
    const HandPositions p = PositionsOf(c.h, c.m, c.s);
    EXPECT_EQ(p.hour, c.positions.hour) << c.h << ":" << c.m;
    EXPECT_EQ(p.minute, c.positions.minute);
    EXPECT_EQ(p.second, c.positions.second);
  }
  struct CellCase {
    int position;
    int cell;
    int turns;
  };
  // Each cell is the next quarter turn clockwise, stepped back cell times 6 degrees. 44 is turn 3
  // less one cell, 4 is turn 1 less 11, and 60 folds to 0.
  const CellCase cells[] = {{0, 0, 0},  {15, 0, 1}, {30, 0, 2},  {45, 0, 3}, {44, 1, 3},
                            {59, 1, 0}, {4, 11, 1}, {18, 12, 2}, {1, 14, 1}, {60, 0, 0}};
  for (const CellCase& c : cells) {
    const HandCell cell = HandCellFor(c.position);
    EXPECT_EQ(cell.cell, c.cell) << c.position;
    EXPECT_EQ(cell.quarterTurns, c.turns) << c.position;
    // Whatever the cell, the hand ends up at position x 6 degrees clockwise.
    EXPECT_EQ(((cell.quarterTurns * 90 - cell.cell * 6) % 360 + 360) % 360, (c.position * 6) % 360)
        << c.position;
  }
}

// The help beside a 640 x 600 main window on a 1366 x 768 laptop screen, the main window in
// each corner, and on a 1024 x 768 screen where it fits on neither side.
TEST(HelpDock, RightElseLeftElseOverTheWindowAlwaysOnTheScreen) {
  constexpr int kW = 593;
  constexpr int kH = 630;
  const ScreenRect laptop{0, 0, 1366, 768};
  struct Case {
    ScreenRect main;
    ScreenRect area;
    ScreenRect help;
  };
  // Rects are x, y, width, height. The help goes right of the main window if it fits, else left
  // (726 - 593 = 133), with its top pulled up to stay on screen (768 - 630 = 138). On the
  // 1024-wide screen neither side fits, so it covers the window at the window's top left.
  const Case cases[] = {
      {{0, 0, 640, 600}, laptop, {640, 0, kW, kH}},
      {{726, 0, 640, 600}, laptop, {133, 0, kW, kH}},
      {{0, 168, 640, 600}, laptop, {640, 138, kW, kH}},
      {{726, 168, 640, 600}, laptop, {133, 138, kW, kH}},
      {{192, 84, 640, 600}, {0, 0, 1024, 768}, {192, 84, kW, kH}},
      // A second screen to the right, with a panel along its top.
      {{1400, 60, 640, 600}, {1366, 30, 1920, 1050}, {2040, 60, kW, kH}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HelpDock(c.main, kW, kH, c.area), c.help) << c.main.x << "," << c.main.y;
  }
}

TEST(KeptInside, MovesIntoTheAreaNeverResizes) {
  const ScreenRect area{0, 24, 1366, 744};
  struct Case {
    ScreenRect window;
    ScreenRect kept;
  };
  // Past the bottom right, the window moves to 1366 - 460 = 906 and 768 - 260 = 508. Past the top
  // left, it moves to the area's origin.
  const Case cases[] = {
      {{100, 100, 460, 260}, {100, 100, 460, 260}},
      {{1200, 700, 460, 260}, {906, 508, 460, 260}},
      {{-50, 0, 460, 260}, {0, 24, 460, 260}},
      {{-50, -50, 2000, 900}, {0, 24, 2000, 900}},  // too large: its top left stays inside
  };
  for (const Case& c : cases) EXPECT_EQ(KeptInside(c.window, area), c.kept) << c.window.x;
}

}  // namespace
}  // namespace vantorel
