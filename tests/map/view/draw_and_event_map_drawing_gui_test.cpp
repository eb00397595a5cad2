// Drawing of the map view: background bands, keys at their place and size,
// the size filter, shadows, the anchor icon, the order of overlapping words,
// measuring against drawing, and the partial redraw against the whole frame.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPainter>
#include <random>
#include <vector>

#include "map/view/draw_and_event_map.h"
#include "platform/gui/font_substitution.h"
#include "tests/map/view/map_view_test_support.h"
#include "tests/map/synthetic_map.h"

namespace kestrune {
namespace {

using test::InkBounds;
using test::PlacedKey;

// Each test gets a fresh map and view; the view is 400x300, so every pixel coordinate the tests
// read lies within 0..399 by 0..299.
class MapViewDrawing : public ::testing::Test {
 protected:
  // An empty skin path and query mode on are the base every case starts from; cases that change
  // the excluded or no-query mode set both again before drawing.
  void SetUp() override {
    view.resize(400, 300);
    view.SetSkinPath(u"");
    view.SetContentMap(&map);
    map.SetNoQueryMode(false);
  }

  // The clean background of the current mode.
  QImage Clean() {
    // Drawing an empty key list leaves only the background, which tests compare against to find
    // the ink a key added; the copy is needed because the next DrawMap overwrites the back buffer.
    view.DrawMap(TKeys{});
    return view.BackBuffer().copy();
  }

  // Declared before the view, the map is destroyed after it, so the view's pointer to it never
  // outlives the map.
  TContentMap2 map;
  TDrawAndEventMap view;
};

TEST_F(MapViewDrawing, BackgroundBandsByMapMode) {
  struct TCase {
    bool excluded;
    bool noQuery;
    QRgb top, middle, bottom;
  };
  // Excluded mode greys the top and middle bands but keeps the bottom one; no-query mode alone
  // gives the same bands as the normal mode. Each colour is matched within a distance of 3.
  const TCase cases[] = {
      {false, false, qRgb(222, 236, 254), qRgb(204, 216, 239), qRgb(222, 236, 254)},
      {true, false, qRgb(234, 237, 241), qRgb(218, 221, 225), qRgb(222, 236, 254)},
      {false, true, qRgb(222, 236, 254), qRgb(204, 216, 239), qRgb(222, 236, 254)},
  };
  // The same view serves all cases, so a mode set between cases must reach both the frame and the
  // cached background.
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "excluded " << c.excluded << " no query " << c.noQuery);
    map.SetExcludedMode(c.excluded);
    map.SetNoQueryMode(c.noQuery);
    const QImage frame = Clean();
    EXPECT_LE(test::ColourDistance(frame.pixel(10, 0), c.top), 3);
    EXPECT_LE(test::ColourDistance(frame.pixel(10, 150), c.middle), 3);
    EXPECT_LE(test::ColourDistance(frame.pixel(10, 299), c.bottom), 3);
    // The bands are vertical gradients: every column alike.
    EXPECT_EQ(frame.pixel(0, 77), frame.pixel(399, 77));
    // A mode change reaches the cached background too.
    EXPECT_EQ(view.BackgroundBuffer().pixel(10, 0), frame.pixel(10, 0));
  }
}

TEST_F(MapViewDrawing, KeyDrawnAtItsPlaceAndMeasuredSize) {
  struct TCase {
    std::u16string text;
    float size;
    int32_t bold, italic;
    const char16_t* family;
  };
  // The cases cover three families, bold, italic, both together, Cyrillic text and a word with a
  // descender.
  const TCase cases[] = {{u"search", 10.0f, 0, 0, u"Arial"},
                         {u"Engine query", 16.0f, 1, 0, u"Tahoma"},
                         {u"relevance", 24.0f, 0, 1, u"Arial"},
                         {u"поиск", 14.0f, 0, 0, u"Tahoma"},
                         {u"Wy", 20.0f, 1, 1, u"Times New Roman"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.text.data(), c.text.size()).toStdString());
    map.SetKeyFont(c.family);
    const QImage clean = Clean();
    TKey key = PlacedKey(view, 1, c.text, 60.5f, 80.0f, c.size, test::kSlate);
    key.Bold = c.bold;
    key.Italic = c.italic;
    QSize measured;
    // The view's own measurement replaces the size PlacedKey set, so the box checks below hold the
    // drawing against what the view measures.
    view.MeasureKeyText(key, measured);
    key.TextWidth = measured.width();
    key.TextHeight = measured.height();
    // The height is about the em square: 4/3 pixel a point.
    EXPECT_NEAR(key.TextHeight, c.size * 4.0f / 3.0f, c.size * 0.2f);
    view.DrawMap(TKeys{key});
    const QRect ink = InkBounds(view.BackBuffer(), clean);
    ASSERT_FALSE(ink.isEmpty());
    // Inside the measured box (the descent below it, an italic overhang and
    // a pixel of anti-aliasing beside it) ...
    const int slack = c.italic == 1 ? static_cast<int>(c.size / 3) : 2;
    EXPECT_GE(ink.left(), 60 - slack);
    EXPECT_LE(ink.right(), 60 + key.TextWidth + slack);
    EXPECT_GE(ink.top(), 80);
    // Half the point size is allowed below the measured box for the descent, 10 pixels for the
    // 20-point "Wy".
    EXPECT_LE(ink.bottom(), 80 + key.TextHeight + static_cast<int>(c.size * 0.5f));
    // ... and filling it.
    EXPECT_GE(ink.width(), key.TextWidth * 8 / 10);
    EXPECT_GE(ink.height(), key.TextHeight / 2);
    // The drawn bounds the partial redraw uses hold all of it.
    EXPECT_TRUE(view.KeyDrawnBounds(key).contains(ink));
  }
}

TEST_F(MapViewDrawing, SizeFilterLeavesOutOnlyUnhoveredKeys) {
  struct TCase {
    float size;
    uint32_t flags;
    bool drawn;
  };
  // An unhovered key is drawn from 4.0 to 24.0 points inclusive; a hovered one is drawn at 3.9 and
  // at 30; a hidden one is never drawn, even hovered.
  const TCase cases[] = {{3.9f, 0, false},        {4.0f, 0, true},          {24.0f, 0, true},
                         {24.1f, 0, false},       {3.9f, KF_HOVERED, true}, {30.0f, KF_HOVERED, true},
                         {12.0f, KF_HIDDEN, false}, {12.0f, KF_HIDDEN | KF_HOVERED, false}};
  const QImage clean = Clean();
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " flags " << c.flags);
    TKey key = PlacedKey(view, 1, u"mmmm", 40.0f, 40.0f, c.size, test::kRed, c.flags);
    view.DrawMap(TKeys{key});
    // The search region reaches far enough right and down to hold "mmmm" at (40, 40) for every
    // size tried.
    EXPECT_EQ(!InkBounds(view.BackBuffer(), clean, QRect(0, 0, 250, 120)).isEmpty(), c.drawn);
  }
}

TEST_F(MapViewDrawing, ShadowOnlyWithAnOffset) {
  const QImage clean = Clean();
  const QRgb shadowColour = qRgb(0, 0, 255);
  struct TCase {
    int32_t offset;
    int32_t alpha;
    bool shadow;
  };
  // A shadow needs a nonzero offset and a positive alpha: the offset of -2 still casts one, an
  // alpha of -5 casts none.
  const TCase cases[] = {{3, 255, true}, {0, 255, false}, {-2, 255, true}, {3, -5, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.offset);
    TKey key = PlacedKey(view, 1, u"shadowed", 100.0f, 100.0f, 18.0f, test::kRed);
    key.ShadowOffSet = c.offset;
    key.ShadowAlpha = c.alpha;
    key.ShadowClr = test::kBlue;
    view.DrawMap(TKeys{key});
    const QRect area(80, 80, 200, 60);
    // More than five pixels within 60 of pure blue around the text count as a shadow.
    EXPECT_EQ(test::CountColour(view.BackBuffer(), area, shadowColour, 60) > 5, c.shadow);
    if (!c.shadow) continue;
    // The shadow is the text moved by the offset: its ink starts there.
    TKey alone = key;
    alone.Alpha = 0;
    view.DrawMap(TKeys{alone});
    TKey text = key;
    text.ShadowOffSet = 0;
    const QRect shadowInk = InkBounds(view.BackBuffer(), clean);
    view.DrawMap(TKeys{text});
    const QRect textInk = InkBounds(view.BackBuffer(), clean);
    EXPECT_EQ(shadowInk.topLeft() - textInk.topLeft(), QPoint(c.offset, c.offset));
  }
}

TEST_F(MapViewDrawing, TransparentAndNegativeAlphaDrawNothing) {
  const QImage clean = Clean();
  for (int32_t alpha : {0, -1, -300}) {
    TKey key = PlacedKey(view, 1, u"faded", 50.0f, 50.0f, 16.0f, test::kRed);
    key.Alpha = alpha;
    view.DrawMap(TKeys{key});
    EXPECT_TRUE(InkBounds(view.BackBuffer(), clean).isEmpty()) << alpha;
  }
}

// Blue is laid 2 pixels right and 1 down of red, so the colour that wins the overlap shows which
// of the two was drawn last.
TEST_F(MapViewDrawing, LowerIndexDrawnAbove) {
  Clean();
  const TKey red = PlacedKey(view, 1, u"MMMMMM", 50.0f, 50.0f, 20.0f, test::kRed);
  const TKey blue = PlacedKey(view, 2, u"MMMMMM", 52.0f, 51.0f, 20.0f, test::kBlue);
  const QRect overlap(60, 55, 60, 15);
  view.DrawMap(TKeys{red, blue});
  const int redOnTop = test::CountColour(view.BackBuffer(), overlap, qRgb(217, 0, 0));
  view.DrawMap(TKeys{blue, red});
  const int blueOnTop = test::CountColour(view.BackBuffer(), overlap, qRgb(0, 0, 255));
  EXPECT_GT(redOnTop, 20);
  EXPECT_GT(blueOnTop, 20);
  // A hovered word is drawn in the second pass, above every other.
  TKey hoveredBlue = blue;
  // A query word gets no anchor icon, so only the word itself covers the overlap.
  hoveredBlue.Flags = KF_HOVERED | KF_QUERY;  // a query word: no anchor in the way
  view.DrawMap(TKeys{red, hoveredBlue});
  EXPECT_GT(test::CountColour(view.BackBuffer(), overlap, qRgb(0, 0, 255)), 20);
}

TEST_F(MapViewDrawing, AnchorIconRules) {
  struct TCase {
    uint32_t flags;
    bool excluded;
    bool noQuery;
    int icon;  // -1 none, 0 normal, 1 inverted
  };
  // The icon is drawn only for a hovered non-query word with query mode on; excluded mode picks
  // the inverted icon.
  const TCase cases[] = {{KF_HOVERED, false, false, 0},
                         {KF_HOVERED, true, false, 1},
                         {KF_HOVERED, false, true, -1},
                         {KF_HOVERED | KF_QUERY, false, false, -1},
                         {0, false, false, -1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " excluded " << c.excluded << " no query " << c.noQuery);
    map.SetExcludedMode(c.excluded);
    map.SetNoQueryMode(c.noQuery);
    const QImage clean = Clean();
    TKey key = PlacedKey(view, 1, u"anchored", 100.0f, 100.0f, 16.0f, test::kSlate, c.flags);
    // Where the icon goes: right of the text, centred on its line.
    QImage expected = clean.copy();
    {
      QPainter painter(&expected);
      const QFontMetricsF metrics(platform::MakeFont(u"Arial", 16.0f), &expected);
      // The icon's top sits half the gap between line height and 16 below the key's top,
      // truncated: a line height of 19 puts it at 101.
      const QPoint at(static_cast<int>(100.0 + metrics.horizontalAdvance(QStringLiteral("anchored"))),
                      100 + static_cast<int>((metrics.height() - 16.0) / 2.0));
      if (c.icon >= 0) painter.drawImage(QRect(at, QSize(16, 16)), view.AnchorIcon(c.icon == 1));
    }
    view.DrawMap(TKeys{key});
    const QImage& frame = view.BackBuffer();
    // The region starts two pixels right of the measured text so the word's own anti-aliasing
    // falls outside it.
    const QRect beside(100 + key.TextWidth + 2, 90, 24, 40);
    if (c.icon < 0) {
      EXPECT_TRUE(InkBounds(frame, clean, beside).isEmpty());
    } else {
      ASSERT_FALSE(view.AnchorIcon(c.icon == 1).isNull());
      // A tolerance of 30 per pixel absorbs blending differences between the hand-drawn and the
      // view-drawn icon.
      EXPECT_TRUE(InkBounds(frame, expected, beside, 30).isEmpty());
      EXPECT_FALSE(InkBounds(frame, clean, beside).isEmpty());
    }
  }
}

TEST_F(MapViewDrawing, EmptyMapIsAWholeFrame) {
  Clean();
  int entries = 0;
  view.OnEntryX = [&](QPainter& canvas) {
    ++entries;
    EXPECT_EQ(canvas.device(), &view.BackBuffer());
  };
  // Filling black first proves that ClearMap repaints the whole buffer with the background,
  // through a single call to the entry hook.
  view.BackBuffer().fill(Qt::black);
  view.ClearMap();
  EXPECT_EQ(entries, 1);
  EXPECT_TRUE(InkBounds(view.BackBuffer(), view.BackgroundBuffer()).isEmpty());
}

// DrawDirty must give, inside each rectangle, exactly the pixels of a full DrawMap and must leave
// every pixel outside it at the sentinel colour.
TEST_F(MapViewDrawing, DirtyRectangleEqualsTheWholeFrameInsideAndNothingOutside) {
  map.OnMeasureKeyHook = view.MeasureKeyHook();
  test::BuildSyntheticMap(map, 400, 300, 30, 11);
  TKeys keys = map.Keys();
  // A hovered key with its icon, a shadowed key and an overlapping pair draw beyond a plain word's
  // text box, which the rectangles must still reproduce.
  keys[3].Flags |= KF_HOVERED;  // with its anchor icon
  keys[4].ShadowOffSet = 3;
  keys[4].ShadowAlpha = 200;
  // Words laid over each other so that rectangles cross them.
  keys[6].Left = keys[5].Left + 7.0f;
  keys[6].Top = keys[5].Top + 3.0f;

  std::vector<QRect> rects;
  for (int i : {3, 4, 5}) {
    // A thin rectangle through the middle of the word, no corner of either
    // inside the other.
    const TKey& k = keys[i];
    // A 3-pixel-wide strip through the middle of the word, 10 pixels above and below it, cuts
    // through glyphs without holding a corner of the word's box.
    rects.push_back(QRect(static_cast<int>(k.Left) + k.TextWidth / 2, static_cast<int>(k.Top) - 10, 3,
                          k.TextHeight + 20));
  }
  // The fixed seed keeps the twelve random rectangles the same in every run; they start within
  // 0..379 by 0..279 and measure 1..90 by 1..40, so some cross the right or bottom edge.
  std::mt19937 random(5);
  for (int i = 0; i < 12; ++i) {
    rects.push_back(QRect(static_cast<int>(random() % 380), static_cast<int>(random() % 280),
                          static_cast<int>(1 + random() % 90), static_cast<int>(1 + random() % 40)));
  }
  rects.push_back(QRect(-20, -20, 60, 60));  // partly outside the control

  view.DrawMap(keys);
  const QImage whole = view.BackBuffer().copy();
  const QRgb sentinel = qRgb(255, 0, 255);
  for (const QRect& rect : rects) {
    SCOPED_TRACE(testing::Message() << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height());
    view.BackBuffer().fill(sentinel);
    const QRect dirty[] = {rect};
    view.DrawDirty(dirty, keys);
    const QImage& frame = view.BackBuffer();
    // The rectangle is clipped to the frame; any pixel it does not cover must still hold the
    // sentinel.
    const QRect inside = rect & frame.rect();
    int wrongInside = 0;
    int touchedOutside = 0;
    for (int y = 0; y < frame.height(); ++y) {
      for (int x = 0; x < frame.width(); ++x) {
        if (inside.contains(x, y)) {
          wrongInside += frame.pixel(x, y) != whole.pixel(x, y);
        } else {
          touchedOutside += frame.pixel(x, y) != sentinel;
        }
      }
    }
    EXPECT_EQ(wrongInside, 0);
    EXPECT_EQ(touchedOutside, 0);
  }
}

// The screen shows a composed frame of the keys also when the buffers were
// made anew after a repaint was asked for, and after a partial redraw.
TEST_F(MapViewDrawing, TheScreenShowsAComposedFrameAfterTheBuffersChange) {
  // The map measures its keys through the view, so the synthetic keys carry the sizes the view
  // draws.
  map.OnMeasureKeyHook = view.MeasureKeyHook();
  test::BuildSyntheticMap(map, 400, 300, 20, 7);
  const TKeys keys = map.Keys();
  const struct {
    const char* name;
    QSize size;
    bool excluded;
    bool partial;
  } cases[] = {
      {"resized", {520, 360}, false, false},
      {"made smaller", {300, 200}, false, false},
      {"mode changed", {400, 300}, true, false},
      {"resized, then a part redrawn", {520, 360}, false, true},
  };
  // Each case loads the keys at 400x300 in normal mode and asks for a repaint, then changes the
  // size or mode before that repaint runs; the grabbed widget must equal a fresh view's DrawMap
  // pixel for pixel.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view.resize(400, 300);
    map.SetExcludedMode(false);
    map.CopyKeysIn(keys);
    view.LoadKeysAndDraw();  // a repaint is asked for and not yet done
    view.resize(c.size);
    map.SetExcludedMode(c.excluded);
    if (c.partial) {
      const QRect dirty[] = {QRect(10, 10, 30, 20)};
      view.DrawDirty(dirty, view.KeyArray());
    }
    // Both images are converted to RGB32 so that a difference in format does not count as a
    // difference in pixels.
    const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);

    TDrawAndEventMap reference;
    reference.resize(c.size);
    reference.SetSkinPath(u"");
    reference.SetContentMap(&map);
    reference.DrawMap(keys);
    const QImage expected = reference.BackBuffer().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), expected.size());
    int different = 0;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) different += shown.pixel(x, y) != expected.pixel(x, y);
    }
    EXPECT_EQ(different, 0);
  }
  map.SetExcludedMode(false);
}

TEST_F(MapViewDrawing, PrivateMessagePaintsAndIgnoresOtherValues) {
  // The widget is shown and exposed first so that the messages below reach a visible view.
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  const QImage clean = Clean();
  view.BackBuffer().fill(Qt::black);
  // A message value of 2 must leave the black buffer alone, while a value of 1 repaints the frame
  // over it.
  TMapMessageEvent ignored(2);
  QCoreApplication::sendEvent(&view, &ignored);
  EXPECT_EQ(view.BackBuffer().pixel(5, 5), qRgb(0, 0, 0));
  TMapMessageEvent paint(1);
  QCoreApplication::sendEvent(&view, &paint);
  EXPECT_EQ(view.BackBuffer().pixel(5, 5), clean.pixel(5, 5));
  // A repaint the view asked for copies the buffer; it composes nothing.
  view.BackBuffer().fill(Qt::black);
  const QRect corner[] = {QRect(0, 0, 1, 1)};
  view.DrawDirty(corner, TKeys{});
  view.repaint();
  EXPECT_EQ(view.BackBuffer().pixel(5, 5), qRgb(0, 0, 0));
}

}  // namespace
}  // namespace kestrune
