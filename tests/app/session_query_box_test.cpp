// The query box over the map: where it is placed with its picture and
// buttons, the suggestion list under it and its keys, the drop-down widths.
#include <gtest/gtest.h>

#include "tests/app/session_fixture.h"

namespace kestrune {
namespace {

using test::TSessionFixture;

// The cases pin the clamping: at (600, 100) on an 800-wide map the box is pulled left to 457, so
// the picture's right edge, 448 + 352, lands on 800; with the 160-wide second button its right
// edge, 640 + 160, is the limit instead, giving 425. At y 590 the picture's bottom, 552 + 48,
// meets 600, the height that centres the box at 288; the picture never goes above 0 or left of 0.
TEST(SessionQueryBox, PlaceQueryBox) {
  const struct {
    const char* name;
    int32_t x, y;
    bool withSearchButton;
    int32_t mapWidth;
    TViewRect box;     // left, top
    TViewRect picture;  // left, top
    // The button sits 215 right of the box's left and level with the picture's top, not the box's.
    int32_t buttonLeft, buttonTop;
  } cases[] = {
      // Box 200 x 24, BBtnSearch 80 wide, BBtnSearch2 160, the picture 352 x
      // 48 at (-9, -1) of the box: box, picture and button stay on the map.
      {"inside", 100, 100, true, 800, {100, 100}, {91, 99}, 315, 99},
      {"over the right edge", 600, 100, true, 800, {457, 100}, {448, 99}, 672, 99},
      {"the wider second button", 600, 100, false, 800, {425, 100}, {416, 99}, 640, 99},
      {"over the bottom", 100, 590, true, 800, {100, 553}, {91, 552}, 315, 552},
      {"above the box's height snaps to the top", 100, 10, true, 800, {100, 1}, {91, 0}, 315, 0},
      {"a map narrower than box and button", 50, 100, true, 200, {9, 100}, {0, 99}, 224, 99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSessionFixture f;
    f.view.mapWidth = c.mapWidth;
    f.view.pictureOffset = {-9, -1};
    // Only the second button and the picture get sizes here; the box's 200 x 24 and the first
    // button's 80 width come from the fixture.
    f.view.Control(TMainControl::BBtnSearch2).Bounds = {0, 0, 160, 24};
    f.view.Control(TMainControl::querybitmap).Bounds = {0, 0, 352, 48};
    f.session->PlaceQueryBox(c.x, c.y, c.withSearchButton);
    const TViewRect box = f.view.Control(TMainControl::IComboBox1).Bounds;
    const TViewRect picture = f.view.Control(TMainControl::querybitmap).Bounds;
    EXPECT_EQ(box, (TViewRect{c.box.Left, c.box.Top, 200, 24}));
    EXPECT_EQ(picture, (TViewRect{c.picture.Left, c.picture.Top, 352, 48}));
    // Both buttons are moved to the same place, whichever one is shown.
    for (TMainControl button : {TMainControl::BBtnSearch, TMainControl::BBtnSearch2}) {
      EXPECT_EQ(f.view.Control(button).Bounds.Left, c.buttonLeft);
      EXPECT_EQ(f.view.Control(button).Bounds.Top, c.buttonTop);
    }
    EXPECT_EQ(f.view.Control(TMainControl::BBtnSearch).Visible, c.withSearchButton);
    EXPECT_EQ(f.view.Control(TMainControl::BBtnSearch2).Visible, !c.withSearchButton);
  }
  // Centred, the picture keeps its place beside the box.
  TSessionFixture f;
  f.view.pictureOffset = {-9, -1};
  // With a 600-high map, (800 - 200) / 2 and (600 - 24) / 2 give 300 and 288, and the picture
  // keeps its (-9, -1) offset.
  f.session->CenterQueryBox(false);
  EXPECT_EQ(f.view.Control(TMainControl::IComboBox1).Bounds, (TViewRect{300, 288, 200, 24}));
  EXPECT_EQ(f.view.Control(TMainControl::querybitmap).Bounds.Left, 291);
  EXPECT_EQ(f.view.Control(TMainControl::querybitmap).Bounds.Top, 287);
}

// Joins the items with "|" so a whole list compares as one string.
std::string Joined(const std::vector<std::u16string>& items) {
  std::string text;
  for (const std::u16string& item : items) text += (text.empty() ? "" : "|") + platform::Utf16ToUtf8(item);
  return text;
}

// The list holds the history entries that begin with the typed text, case-sensitive ("Bees" stays
// out, and so does "alpha beta"). Its height is one row more than the matches, capped at 10 rows
// of 13 each. It is hidden when nothing matches, when the only match is the text itself, or when
// the box is hidden.
TEST(SessionQueryBox, Suggestions) {
  std::vector<std::u16string> many;
  for (int i = 0; i < 12; ++i) many.push_back(u"bird " + platform::Utf8ToUtf16(std::to_string(i)));
  const struct {
    const char* name;
    std::vector<std::u16string> history;
    std::u16string typed;
    bool boxVisible;
    const char* suggested;
    bool shown;
    int32_t rows;  // the list's height in items
  } cases[] = {
      {"the entries holding the text that begin like it", {u"bear", u"alpha beta", u"beta test", u"Bees", u"be"},
       u"be", true, "bear|beta test|be", true, 4},
      {"an empty text suggests nothing", {u"bear", u"be"}, u"", true, "", false, 1},
      {"the only match is the text", {u"bear", u"beta"}, u"bear", true, "bear", false, 2},
      {"the box hidden", {u"bear"}, u"b", false, "", false, 1},
      {"nine matches", {many.begin(), many.begin() + 9}, u"bird", true, "", true, 10},
      {"ten matches", {many.begin(), many.begin() + 10}, u"bird", true, "", true, 10},
      {"twelve matches", many, u"bird", true, "", true, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSessionFixture f;
    TKestruneSession& s = *f.session;
    s.Entry.QueryItems = c.history;
    f.view.queryText = c.typed;
    f.view.Control(TMainControl::IComboBox1).Bounds = {40, 60, 200, 24};
    f.view.Control(TMainControl::IComboBox1).Visible = c.boxVisible;
    // The key released is 'E', a plain letter code here, which rebuilds the list.
    s.IComboBox1KeyUp('E');
    // An empty expectation skips the text check; the many-match cases check only the height.
    if (*c.suggested) {
      EXPECT_EQ(Joined(f.view.suggestions), c.suggested);
    }
    // The view's list and the session's Entry.Suggestions must stay the same.
    EXPECT_EQ(f.view.suggestions, s.Entry.Suggestions);
    EXPECT_EQ(f.view.Control(TMainControl::ListBox1).Visible, c.shown);
    // The list opens straight under the box: its top is 60 + 24.
    EXPECT_EQ(f.view.Control(TMainControl::ListBox1).Bounds, (TViewRect{40, 84, 200, c.rows * 13}));
  }
}

TEST(SessionQueryBox, KeysOfTheBoxAndTheList) {
  const struct {
    const char* name;
    const char* keys;  // U, D, E (Esc), A (a letter), each pressed and released
    bool dropDownOpen;
    const char16_t* text;  // the box's text afterwards
    bool listShown;
    bool swallowed;  // the last key press
  } cases[] = {
      {"Down takes the first", "D", false, u"bear", true, true},
      {"Up takes the first", "U", false, u"bear", true, true},
      {"Up and Down leave the list as it is", "DD", false, u"bear", true, true},
      {"a letter refreshes the list", "DA", false, u"bear", false, false},
      {"Esc empties the box and hides the list", "E", false, u"", false, false},
      {"the open drop-down keeps its keys", "DE", true, u"be", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSessionFixture f;
    TKestruneSession& s = *f.session;
    s.Entry.QueryItems = {u"alpha", u"bear", u"beta"};
    f.view.queryText = u"be";
    s.IComboBox1Visible();
    ASSERT_TRUE(f.view.Control(TMainControl::ListBox1).Visible);
    f.view.dropDownOpen = c.dropDownOpen;
    bool swallowed = false;
    for (const char* key = c.keys; *key; ++key) {
      // 38, 40 and 27 are the Up, Down and Esc key codes; 'A' stands for any letter.
      const int32_t code = *key == 'U' ? 38 : *key == 'D' ? 40 : *key == 'E' ? 27 : 'A';
      // Only the last press's result is kept; Up and Down are swallowed, a letter and Esc are not.
      swallowed = s.IComboBox1KeyDown(code);
      s.IComboBox1KeyUp(code);
    }
    EXPECT_EQ(f.view.queryText, c.text);
    EXPECT_EQ(f.view.Control(TMainControl::ListBox1).Visible, c.listShown);
    EXPECT_EQ(swallowed, c.swallowed);
  }
  // A click on a suggestion, a key in the list, the mouse released over it.
  TSessionFixture f;
  TKestruneSession& s = *f.session;
  s.Entry.QueryItems = {u"bear", u"beta"};
  f.view.queryText = u"b";
  s.IComboBox1Visible();
  // The index counts from 0, so 1 takes "beta"; the index 2 below is past the two items and leaves
  // the text as it was.
  s.ListBox1Click(1);
  EXPECT_EQ(f.view.queryText, u"beta");
  s.ListBox1Click(2);
  EXPECT_EQ(f.view.queryText, u"beta");
  f.view.focus = TMainControl::ListBox1;
  // A key typed in the list sends the focus back to the box.
  s.ListBox1KeyPress();
  EXPECT_EQ(f.view.focus, TMainControl::IComboBox1);
  s.ListBox1MouseUp();
  EXPECT_FALSE(f.view.Control(TMainControl::ListBox1).Visible);
}

// The drop-down width is the wider of the widest item and the box, plus 20: 150 against 200 gives
// 220, and 400 gives 420.
TEST(SessionQueryBox, DropDownWidths) {
  const struct {
    const char* name;
    TMainControl box;
    int32_t widest, boxWidth, expected;
  } cases[] = {
      {"query box, short items", TMainControl::IComboBox1, 150, 200, 220},
      {"query box, a long item", TMainControl::IComboBox1, 400, 200, 420},
      {"engine box, short items", TMainControl::CBWebSite, 90, 120, 140},
      {"engine box, a long name", TMainControl::CBWebSite, 260, 120, 280},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSessionFixture f;
    TKestruneSession& s = *f.session;
    f.view.Control(c.box).Bounds = {0, 0, c.boxWidth, 24};
    // Both widest values are set so each case reads only the one for its own box.
    f.view.widestQueryItem = f.view.widestEngineItem = c.widest;
    f.view.Control(TMainControl::ListBox1).Visible = true;
    // Opening the query drop-down hides the suggestion list, while opening the engine drop-down
    // puts the focus on the engine box.
    if (c.box == TMainControl::IComboBox1) {
      s.IComboBox1DropDown();
      EXPECT_EQ(f.view.queryDropDownWidth, c.expected);
      EXPECT_FALSE(f.view.Control(TMainControl::ListBox1).Visible);
    } else {
      s.CBWebSiteDropDown();
      EXPECT_EQ(f.view.engineDropDownWidth, c.expected);
      EXPECT_EQ(f.view.focus, TMainControl::CBWebSite);
    }
  }
}

}  // namespace
}  // namespace kestrune
