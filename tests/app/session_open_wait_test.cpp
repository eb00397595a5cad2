// A project opens while the window answers: the documents' text and network
// are built on a worker while the view's wait runs the window's calls, the
// progress shown. What the window asks of the map and the page meanwhile
// waits for the open's own.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "tests/app/hold_worker.h"
#include "tests/app/loopback_search.h"

namespace kestrune {
namespace {

using platform::Utf16ToUtf8;

// The network's files, the map's keys and the page's documents.
std::string Shown(test::TLoopbackSearch& t) {
  TKestruneSession& s = *t.session;
  std::string shown;
  EXPECT_EQ(s.IContextMS1.Save(t.program.Dir().WFile("network.inn")), 0);
  for (const char* extension : {".inn", ".anw", ".anf"}) {
    shown += test::ReadFileBytes(t.program.Dir().File(std::string("network") + extension)) + "|";
  }
  for (const TKey& key : s.ContentMap.Keys()) shown += Utf16ToUtf8(key.Name) + "/" + std::to_string(key.Id) + " ";
  shown += "|";
  for (const int32_t id : s.Results.PageDocumentIds) shown += std::to_string(id) + " ";
  return shown;
}

// What the window may ask while an open builds: a resize of the map, a
// rebuild of the map (the query view, a hover's end), a page (news,
// advertising), a new search of its own (a typed word that lists nothing).
void AskOfTheWindow(TKestruneSession& s) {
  s.DrawAndEventMap1GroupSelect(0, kGroupResized, true, {});
  s.ContentMapReGenerate();
  s.ShowResults(kEditNone, kPageModeChosen);
  s.StartNewSearch();
}

class SessionOpenWait : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetMessageBoxHandler([this](std::u16string_view text, std::u16string_view, uint32_t) {
      boxes.push_back(Utf16ToUtf8(text));
      return platform::kIdOk;
    });
    test::TLoopbackSearch t;
    ASSERT_TRUE(t.created);
    t.Search(u"query");
    ASSERT_EQ(t.session->SaveProjectFile(file, false, u""), 0);
  }
  void TearDown() override { platform::SetMessageBoxHandler({}); }

  test::TempDir folder;
  const std::u16string file = folder.WFile("project.kqp");
  std::vector<std::string> boxes;
};

TEST_F(SessionOpenWait, TheWindowAnswersWhileTheBuildRunsAndItsMapAndPageWait) {
  std::string alone;
  {
    test::TLoopbackSearch t;
    ASSERT_TRUE(t.session->OpenProject(file));
    t.view.RunPosted();
    alone = Shown(t);
  }
  test::TLoopbackSearch t;
  TKestruneSession& s = *t.session;
  std::vector<int32_t> phases;
  std::atomic<int32_t> answered{0};
  // Each phase's worker waits until the window answered in it.
  s.NetworkBuild.OnWorkerStart = [&, phase = 0]() mutable {
    const int32_t index = phase++;
    test::HoldWorker(0, [&] { return answered.load() > index; })();
  };
  t.view.OnProgressShown = [&](int32_t position) {
    if (!s.NetworkBuild.Opening || position == 0 || position == 90) return;
    phases.push_back(position);
    // Run by the view's wait while the worker builds.
    t.view.PostToUi([&] {
      ++answered;
      EXPECT_TRUE(s.NetworkBuild.Lent);
      EXPECT_TRUE(t.view.Enabled(TMainControl::IBitmapButtonStop));
      EXPECT_FALSE(t.view.Enabled(TMainControl::IBitmapButton6) || t.view.Enabled(TMainControl::IBitmapButtonNew));
      EXPECT_TRUE(t.view.Visible(TMainControl::IProgressBar1));
      const std::vector<TKey> keys = s.ContentMap.Keys();
      const int64_t pages = s.Results.PagesShown;
      AskOfTheWindow(s);
      EXPECT_EQ(s.ContentMap.Keys().size(), keys.size());
      EXPECT_EQ(s.Results.PagesShown, pages);
    });
  };
  ASSERT_TRUE(s.OpenProject(file));
  t.view.RunPosted();
  EXPECT_EQ(phases, (std::vector<int32_t>{10, 60}));
  EXPECT_EQ(answered, 2);
  EXPECT_EQ(Shown(t), alone);
  // The window as an open leaves it.
  EXPECT_FALSE(t.view.Enabled(TMainControl::IBitmapButtonStop));
  EXPECT_TRUE(t.view.Enabled(TMainControl::IBitmapButton6) && t.view.Enabled(TMainControl::IBitmapButtonNew));
  for (TMainControl off :
       {TMainControl::IBitmapButton7, TMainControl::IBitmapButtonUndo, TMainControl::IBitmapButtonRedo}) {
    EXPECT_FALSE(t.view.Enabled(off));
  }
  EXPECT_FALSE(t.view.Visible(TMainControl::IProgressBar1));
  EXPECT_EQ(t.view.progress, 0);
  EXPECT_FALSE(s.SearchRunning() || s.NetworkBuild.Lent || s.NetworkBuild.Opening);
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace kestrune
