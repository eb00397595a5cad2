// The search-scope explorer on the loopback server's scope page, under a
// virtual X display: real clicks in the served page.
#include "app/window/scope_explorer.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "app/connect_probe.h"
#include "app/kestrune_session.h"
#include "app/window/apply_language.h"
#include "app/window/forms.h"
#include "platform/settings_store.h"
#include "platform/text.h"
#include "tests/app/window/browser_eval.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/reply_gate.h"
#include "tests/support/temp_dir.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;
using test::Eval;
using test::HttpReply;

const char kPage[] =
    "<html><body style='margin:0'>"
    "<p><a id='birds' href='/files/birds.kqp' style='display:block;width:300px;height:40px'>Birds</a></p>"
    "<p><a id='held' href='/files/held.kqp' style='display:block;width:300px;height:40px'>Held</a></p>"
    "<p><a id='about' href='/about.html' style='display:block;width:300px;height:40px'>About</a></p>"
    "</body></html>";

bool WaitUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QTest::qWait(10);
  }
  return true;
}

// The explorer shown on the loopback server's scope page.
struct Explorer {
  test::TempDir dir;
  test::ScopedEnv config{"KESTRUNE_CONFIG_HOME", dir.Path() + "config"};
  test::ScopedEnv cache{"XDG_CACHE_HOME", dir.Path() + "cache"};
  // Without keep-alive: the browser's idle connection would hold the server's
  // end for seconds.
  test::LoopbackHttpServer server{test::LoopbackHttpServer::Options{.keepAlive = false}};
  // birds.kqp waits here whole, held.kqp with half its body sent.
  test::ReplyGate gate{30s};
  std::string target = dir.Path() + "Projects/";
  std::unique_ptr<Texploreform> form;
  // The page's navigations as the form decided them: path and whether it
  // let the page go there.
  std::vector<std::pair<std::string, bool>> decided;

  Explorer() {
    std::filesystem::create_directories(target);
    {
      platform::SettingsStore store;
      EXPECT_TRUE(store.OpenKey(kSettingsKey, true));
      store.WriteString(kUpdateServerValue, server.HostAndPort());
    }
    server.Route("/searchscopes/?lang=pt-BR", HttpReply::Html(kPage));
    server.Route("/files/birds.kqp", gate.Hold(HttpReply::Text("FPKP birds")));
    server.Route("/files/held.kqp", gate.HoldBody(HttpReply::Text(std::string(20 * 1024, 'k')), 10 * 1024));
    server.Route("/about.html", HttpReply::Html("<html><body>About</body></html>"));
    form = std::make_unique<Texploreform>([] { return std::string("pt-BR"); });
    ApplyBuiltInLanguage(*form);
    form->TargetFolder = platform::Utf8ToUtf16(target);
    form->EmbeddedWB1->OnBeforeNavigate = [this, own = form->EmbeddedWB1->OnBeforeNavigate](
                                              const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame) {
      const bool go = own(url, type, isMainFrame);
      decided.emplace_back(url.path().toStdString(), go);
      return go;
    };
    form->show();
    form->activateWindow();
    EXPECT_TRUE(form->EmbeddedWB1->WaitForComplete(60000));
    EXPECT_TRUE(WaitUntil([&] { return Eval(*form->EmbeddedWB1, "document.getElementById('about') != null").toBool(); },
                          5000));
  }
  // A real click on the page's element.
  void Click(const char* id) {
    const QVariantList box =
        Eval(*form->EmbeddedWB1,
             QString("(function(){var r=document.getElementById('%1').getBoundingClientRect();"
                     "return [r.left + r.width / 2, r.top + r.height / 2];})()")
                 .arg(id))
            .toList();
    ASSERT_EQ(box.size(), 2);
    QWidget* surface = form->EmbeddedWB1->focusProxy();
    ASSERT_NE(surface, nullptr);
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(box[0].toInt(), box[1].toInt()));
  }
  // Clicks until `done` holds: the page may take input only once it is
  // painted.
  bool ClickUntil(const char* id, const std::function<bool()>& done) {
    for (int tries = 0; tries < 10; ++tries) {
      Click(id);
      if (WaitUntil(done, 500)) return true;
    }
    return false;
  }
  // How the form decided the page's navigation to `path`; none while it
  // has not come.
  std::optional<bool> Decided(const std::string& path) const {
    for (const auto& [where, go] : decided) {
      if (where == path) return go;
    }
    return std::nullopt;
  }
  bool Requested(const std::string& target) const {
    for (const auto& r : server.Requests()) {
      if (r.target == target) return true;
    }
    return false;
  }
  std::vector<std::string> Saved() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(target)) names.push_back(entry.path().filename());
    return names;
  }
};

TEST(Texploreform, AClickDownloadsAProject) {
  Explorer e;
  EXPECT_TRUE(e.Requested("/searchscopes/?lang=pt-BR"));
  EXPECT_EQ(e.form->windowTitle(), "Search scopes");
  EXPECT_EQ(e.form->ibitmapButton1->text(), "Close");
  EXPECT_FALSE(e.form->TntLabel1->isVisible());

  ASSERT_TRUE(e.ClickUntil("birds", [&] { return e.form->TntLabel1->isVisible(); }));
  EXPECT_EQ(e.form->TntLabel1->text(), "Downloading birds.kqp");
  EXPECT_TRUE(e.form->ProgressBar1->isVisible());
  EXPECT_TRUE(e.form->TntButton1->isVisible());
  // While it runs (the server holds the file), a click on an ordinary link
  // does nothing.
  ASSERT_TRUE(e.gate.WaitForHeld(1));
  e.Click("about");
  ASSERT_TRUE(WaitUntil([&] { return e.Decided("/about.html").has_value(); }, 30000));
  EXPECT_FALSE(*e.Decided("/about.html"));
  e.gate.Release();
  ASSERT_TRUE(WaitUntil([&] { return !e.form->TntLabel1->isVisible(); }, 30000));
  EXPECT_FALSE(e.Requested("/about.html"));
  EXPECT_EQ(e.Saved(), std::vector<std::string>{"birds.kqp"});
  EXPECT_EQ(test::ReadFileBytes(e.target + "birds.kqp"), "FPKP birds");
  EXPECT_EQ(e.form->TntLabel1->text(), "Downloading");  // the caption back
  EXPECT_FALSE(DownloadRunning.load());
  // After the end, links work again; a second download of the name is numbered.
  e.Click("birds");
  ASSERT_TRUE(WaitUntil([&] { return e.Saved().size() == 2 && !DownloadRunning.load(); }, 10000));
  e.Click("about");
  EXPECT_TRUE(WaitUntil([&] { return e.Requested("/about.html"); }, 10000));
  EXPECT_TRUE(std::filesystem::exists(e.target + "birds(1).kqp"));
}

// The bar shows the download's percent, which only grows, whatever the
// page's own progress says.
TEST(Texploreform, TheBarShowsTheDownloadNotThePage) {
  Explorer e;
  // Every value the bar takes while it shows the download.
  std::vector<int> shown;
  QObject::connect(e.form->ProgressBar1, &QProgressBar::valueChanged, e.form.get(), [&](int value) {
    if (e.form->ProgressBar1->isVisible()) shown.push_back(value);
  });
  ASSERT_TRUE(e.ClickUntil("held", [&] { return e.Requested("/files/held.kqp"); }));
  // Half of the file is in, the rest held: the bar stands at half.
  ASSERT_TRUE(e.gate.WaitForHeld(1));
  ASSERT_TRUE(WaitUntil([&] { return !shown.empty() && shown.back() == 50; }, 30000))
      << ::testing::PrintToString(shown);
  // The page reports its own progress meanwhile (as the end of a refused
  // navigation may): the bar stays the download's.
  emit e.form->EmbeddedWB1->loadProgress(100);
  emit e.form->EmbeddedWB1->loadProgress(10);
  EXPECT_EQ(e.form->ProgressBar1->value(), 50);
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << ::testing::PrintToString(shown);
  // The rest: up to the whole file, and the download's last word, 0.
  e.gate.Release();
  ASSERT_TRUE(WaitUntil([&] { return !DownloadRunning.load() && e.form->ProgressBar1->isHidden(); }, 30000));
  ASSERT_GE(shown.size(), 3u) << ::testing::PrintToString(shown);
  EXPECT_EQ(shown.back(), 0);
  shown.pop_back();
  EXPECT_EQ(shown.back(), 100);
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << ::testing::PrintToString(shown);
}

// Cancel, Close and Esc end a download whose server holds the rest of the
// file: it ends before the file could have come, and nothing is saved.
TEST(Texploreform, ClosingAbortsTheDownload) {
  for (const char* how : {"cancel", "close", "escape"}) {
    SCOPED_TRACE(how);
    Explorer e;
    ASSERT_TRUE(e.ClickUntil("held", [&] { return e.Requested("/files/held.kqp"); }));
    ASSERT_TRUE(e.gate.WaitForHeld(1));
    ASSERT_TRUE(DownloadRunning.load());
    if (std::string(how) == "cancel") {
      QTest::mouseClick(e.form->TntButton1, Qt::LeftButton);
    } else if (std::string(how) == "close") {
      QTest::mouseClick(e.form->ibitmapButton1, Qt::LeftButton);
    } else {
      QTest::keyClick(e.form.get(), Qt::Key_Escape);
    }
    EXPECT_TRUE(WaitUntil([&] { return !DownloadRunning.load(); }, 30000));
    EXPECT_EQ(e.gate.TimedOut(), 0u);
    EXPECT_EQ(e.form->isVisible(), std::string(how) == "cancel");
    EXPECT_TRUE(e.Saved().empty());
  }
}

TEST(Texploreform, LanguageFolderOfTheSession) {
  test::TempDir dir;
  TKestruneSession session(dir.WPath());
  const struct {
    int32_t lang;
    const char* folder;
    const char* expected;
  } cases[] = {
      {1049, "ru", "ru"}, {1049, "pt BR", "pt BR"}, {1049, "", "en"},     {1049, "..", "en"},
      {1049, "r/u", "en"}, {1049, "r\\u", "en"},   {1049, "r\nu", "en"}, {1031, "ru", "eng"},  // no match: English
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    session.Config.InterfaceLang = c.lang;
    session.Start.LngHeaders = {{"English", 9, 1250, "", "eng", "english.lng"}, {"Russian", 1049, 1251, "", c.folder, "r.lng"}};
    EXPECT_EQ(session.LangFolderName(), c.expected);
  }
}

}  // namespace
}  // namespace kestrune
