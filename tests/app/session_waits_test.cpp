// Where a person waits: a new query downloads while its words come onto the
// map, and a refinement's page is shown before the map animates, with the
// same final map and page as when each step waited for the one before.
#include <string>
#include <vector>

#include "map/group_event.h"
#include "tests/app/loopback_search.h"

namespace kestrune {
namespace {

// What the window shows at the moment the map's animation would begin.
struct TAtAnimation {
  bool searching = false;     // a run is in progress
  bool engineStarted = false; // its download has started
  bool stopEnabled = false;
  bool busyShown = false;     // the search label is up
  size_t pagesWritten = 0;
};

struct TWatchedSearch {
  explicit TWatchedSearch(bool overlapped) : t(std::chrono::milliseconds(5)) {
    t.session->Run.DownloadDuringAnimation = overlapped;
    t.session->Map.PageBeforeAnimation = overlapped;
    t.map.OnAnimate = [this] {
      TKestruneSession& s = *t.session;
      animations.push_back({s.SearchRunning(), s.Run.SearchRun.Started && s.SearchRunning(),
                            t.view.Control(TMainControl::IBitmapButtonStop).Enabled,
                            t.view.Control(TMainControl::TntLabel1).Visible, t.view.pages.size()});
    };
  }
  // The last page with the server's address written as "SERVER".
  std::u16string LastPage() const {
    std::u16string page = t.view.pages.empty() ? std::u16string() : t.view.pages.back();
    const std::u16string base = platform::Utf8ToUtf16(t.server.Url(""));
    for (size_t at = 0; (at = page.find(base, at)) != std::u16string::npos;) page.replace(at, base.size(), u"SERVER");
    return page;
  }
  std::string MapKeys() const {
    std::string keys;
    for (const TKey& key : t.session->ContentMap.Keys()) {
      keys += std::to_string(key.Id) + "@" + std::to_string(key.Left) + "," + std::to_string(key.Top) + " ";
    }
    return keys;
  }
  // A click that adds the first map word that is no query word.
  void ClickAWord() {
    TKestruneSession& s = *t.session;
    const auto& query = s.ContentMap.Steps().GetCurrent()[kKindQuery];
    for (const TKey& key : s.ContentMap.Keys()) {
      if (std::any_of(query.begin(), query.end(), [&](const TControlKeyCell& c) { return c.Key.Id == key.Id; })) continue;
      s.DrawAndEventMap1GroupSelect(1, kGroupAddToQuery, true, {{key.Id, 1.0f}});
      t.view.RunPosted();
      return;
    }
    ADD_FAILURE() << "the map shows no word to add";
  }

  test::TLoopbackSearch t;
  std::vector<TAtAnimation> animations;
};

TEST(SessionWaits, ANewQueryDownloadsWhileItsWordsComeOntoTheMap) {
  TWatchedSearch overlapped(true), oneByOne(false);
  ASSERT_TRUE(overlapped.t.created && oneByOne.t.created);
  overlapped.t.Search(u"query");
  oneByOne.t.Search(u"query");
  ASSERT_EQ(overlapped.t.session->Project.Documents.size(), size_t{test::TLoopbackSearch::kServedItems});

  // The query's own map (the first animation) with the download running and
  // the busy state shown; then the map of the results.
  ASSERT_EQ(overlapped.animations.size(), 2u);
  const TAtAnimation& first = overlapped.animations[0];
  EXPECT_TRUE(first.searching && first.engineStarted && first.stopEnabled && first.busyShown);
  // One after the other, the download began after the query's map.
  ASSERT_EQ(oneByOne.animations.size(), 2u);
  EXPECT_FALSE(oneByOne.animations[0].searching);

  // The same map and page at the end.
  EXPECT_EQ(overlapped.MapKeys(), oneByOne.MapKeys());
  EXPECT_EQ(overlapped.LastPage(), oneByOne.LastPage());
  EXPECT_FALSE(overlapped.t.view.Control(TMainControl::IBitmapButtonStop).Enabled);
}

// The download's end, seen while the query's animation plays, cuts that
// animation short: the results' map follows at once.
TEST(SessionWaits, TheDownloadsEndCutsTheQuerysAnimationShort) {
  test::TLoopbackSearch t(std::chrono::milliseconds(5));
  ASSERT_TRUE(t.created);
  TKestruneSession& s = *t.session;
  int32_t cutInside = -1;
  t.map.OnAnimate = [&] {
    if (cutInside >= 0 || !s.SearchRunning() || s.Run.SearchRun.DoneSeen) return;
    // The animation's loop runs until the worker's end is seen.
    t.view.WaitUntil([&] { return s.Run.SearchRun.DoneSeen; });
    cutInside = t.map.animationsCut;
  };
  t.Search(u"query");
  EXPECT_EQ(cutInside, 1);
  EXPECT_EQ(t.map.animationsCut, 1);  // the results' own animation runs whole
  EXPECT_EQ(s.Project.Documents.size(), size_t{test::TLoopbackSearch::kServedItems});
}

TEST(SessionWaits, AClickShowsItsPageBeforeTheMapAnimates) {
  TWatchedSearch overlapped(true), oneByOne(false);
  ASSERT_TRUE(overlapped.t.created && oneByOne.t.created);
  for (TWatchedSearch* w : {&overlapped, &oneByOne}) {
    w->t.Search(u"query");
    w->animations.clear();
  }
  const size_t pagesBefore = overlapped.t.view.pages.size();
  overlapped.ClickAWord();
  oneByOne.ClickAWord();

  // The page came before the animation, and none after it.
  ASSERT_EQ(overlapped.animations.size(), 1u);
  EXPECT_EQ(overlapped.animations[0].pagesWritten, pagesBefore + 1);
  EXPECT_EQ(overlapped.t.view.pages.size(), pagesBefore + 1);
  ASSERT_EQ(oneByOne.animations.size(), 1u);
  EXPECT_EQ(oneByOne.t.view.pages.size(), oneByOne.animations[0].pagesWritten + 1);

  EXPECT_EQ(overlapped.MapKeys(), oneByOne.MapKeys());
  EXPECT_EQ(overlapped.LastPage(), oneByOne.LastPage());
  EXPECT_EQ(overlapped.t.session->Results.LastPageMode, kPageModeResults);
}

// A page shown while the map animates (here: a second click answered inside
// the animation) is followed by the page of the finished map, as when the
// page waited for the animation.
TEST(SessionWaits, APageShownDuringTheAnimationIsFollowedByTheFinalOne) {
  TWatchedSearch w(true);
  ASSERT_TRUE(w.t.created);
  w.t.Search(u"query");
  TKestruneSession& s = *w.t.session;
  bool inside = false;
  size_t pagesAtInnerEnd = 0;
  w.t.map.OnAnimate = [&] {
    if (inside) return;
    inside = true;
    s.ShowResults(kEditNone, kPageModeChosen);
    pagesAtInnerEnd = w.t.view.pages.size();
  };
  w.ClickAWord();
  EXPECT_EQ(w.t.view.pages.size(), pagesAtInnerEnd + 1);
}

}  // namespace
}  // namespace kestrune
