// A project's open under the thread sanitizer: its worker builds the text and
// the network while the view's wait runs what the window asks meanwhile (a
// resize, a map rebuild, a page, a search of its own) and a Stop.
#include "platform/message_box.h"
#include "tests/app/hold_worker.h"
#include "tests/app/loopback_search.h"

namespace kestrune {
namespace {

TEST(SessionOpenThreads, WhatTheWindowAsksTouchesNothingTheWorkerBuilds) {
  platform::SetMessageBoxHandler([](std::u16string_view, std::u16string_view, uint32_t) { return platform::kIdOk; });
  test::TempDir folder;
  const std::u16string file = folder.WFile("project.kqp");
  {
    test::TLoopbackSearch t;
    ASSERT_TRUE(t.created);
    t.Search(u"query");
    ASSERT_EQ(t.session->SaveProjectFile(file, false, u""), 0);
  }
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped" : "whole");
    test::TLoopbackSearch t;
    TKestruneSession& s = *t.session;
    s.NetworkBuild.IdleCores = [] { return 3; };
    // The relations' worker waits for the Stop, so that it comes while they
    // are made however fast they are.
    if (stop) s.NetworkBuild.OnWorkerStart = test::HoldWorkerUntilStopped(s, 1);
    t.view.OnProgressShown = [&](int32_t position) {
      if (!s.NetworkBuild.Opening || (position != 10 && position != 60)) return;
      t.view.PostToUi([&, position] {
        s.DrawAndEventMap1GroupSelect(0, kGroupResized, true, {});
        s.ContentMapReGenerate();
        s.ShowResults(kEditNone, kPageModeChosen);
        s.StartNewSearch();
        if (stop && position == 60) s.BtnStopClick();
      });
    };
    EXPECT_NE(s.OpenProject(file), stop);
    t.view.RunPosted();
    EXPECT_EQ(s.Project.Documents.empty(), stop);
  }
  platform::SetMessageBoxHandler({});
}

}  // namespace
}  // namespace kestrune
