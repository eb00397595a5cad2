// Opening a project in the window: while the documents' text and network are
// built the window answers, and its Stop button gives the project up for a
// new query (told; the next open goes on), its close closes it once the open
// has returned.
#include <gtest/gtest.h>

#include <QProgressBar>
#include <QTest>
#include <string>
#include <vector>

#include "app/window/kestrune_main.h"
#include "core/message_strings.h"
#include "platform/message_box.h"
#include "tests/app/hold_worker.h"
#include "tests/app/page_session.h"
#include "tests/app/window/main_window_fixture.h"

namespace kestrune {
namespace {

TEST(ProjectOpenInTheWindow, StopOrCloseWhileTheDocumentsAreRead) {
  const struct {
    const char* name;
    int phase;  // the progress of the build's phase it comes in
    bool close;
  } cases[] = {{"Stop while the text is read", 10, false},
               {"Stop while the relations are made", 60, false},
               {"close while the text is read", 10, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool close = c.close;
    std::vector<std::u16string> boxes;
    platform::SetMessageBoxHandler([&](std::u16string_view text, std::u16string_view, uint32_t) {
      boxes.emplace_back(text);
      return platform::kIdOk;
    });
    test::TWindow w;
    TKestruneSession& s = *w.session;
    TFKestruneMain& window = *w.window;
    std::vector<test::TDoc> documents;
    for (int32_t d = 0; d < 40; ++d) {
      documents.push_back({"http://example.org/" + std::to_string(d), u"apples and pears of the garden ripen late"});
    }
    test::AddDocuments(s, documents);
    s.Project.StepKeys.assign(1, TNNKeys{{test::WordId(s, u"pears"), 1.0f}});
    const std::u16string file = w.program.Dir().WFile("garden.kqp");
    ASSERT_EQ(s.SaveProjectFile(file, false, u""), 0);

    int closed = 0;
    window.OnClosed = [&] { ++closed; };
    bool answered = false;
    s.NetworkBuild.OnWorkerStart = test::HoldWorkerUntilStopped(s, c.phase == 10 ? 0 : 1);
    // What the person does comes while the phase runs.
    QObject::connect(window.IProgressBar1, &QProgressBar::valueChanged, &window, [&](int value) {
      if (value != c.phase || answered) return;
      answered = true;
      QMetaObject::invokeMethod(
          &window,
          [&] {
            EXPECT_TRUE(s.NetworkBuild.Lent);
            if (close) {
              window.close();
            } else {
              QTest::mouseClick(window.IBitmapButtonStop, Qt::LeftButton, {}, QPoint(5, 5));
            }
          },
          Qt::QueuedConnection);
    });
    EXPECT_FALSE(s.OpenProject(file));
    EXPECT_TRUE(answered);
    EXPECT_TRUE(s.Project.Documents.empty() && s.ContentMap.Keys().empty() && s.GetQueryText().empty());
    EXPECT_FALSE(s.SearchRunning() || s.NetworkBuild.Opening || s.NetworkBuild.Stop);
    if (close) {
      EXPECT_TRUE(boxes.empty());
      EXPECT_TRUE(QTest::qWaitFor([&] { return closed == 1; }, 60000));
    } else {
      EXPECT_EQ(boxes, std::vector<std::u16string>{MessageStrings.smProjectOpenStopped + u"\n" + file});
      EXPECT_EQ(closed, 0);
      EXPECT_TRUE(window.IBitmapButton6->isEnabled());
      EXPECT_FALSE(window.IBitmapButtonStop->isEnabled() || window.IProgressBar1->isVisible());
      // Nothing of it stays: the next open is not stopped.
      EXPECT_TRUE(s.OpenProject(file));
      EXPECT_EQ(boxes.size(), 1u);
    }
    platform::SetMessageBoxHandler({});
  }
}

}  // namespace
}  // namespace kestrune
