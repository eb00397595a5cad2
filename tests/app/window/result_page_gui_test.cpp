// The result page in the main window's browser control: a command link of a
// real page reaches the session, a web link goes to the user's browser while
// the page stays, and the page is scrolled to the pending anchor.
#include <gtest/gtest.h>

#include <QTest>
#include <QVariant>
#include <filesystem>

#include "tests/app/window/browser_eval.h"
#include "tests/app/window/main_window_fixture.h"
#include "tests/app/page_session.h"

namespace kestrune {
namespace {

// A shown window over a program folder with the English page templates, and
// a project of `documents` documents "http://dN/" titled "alpha wN" on the
// page for the query "alpha".
struct TPageWindow : test::TWindow {
  // Before the window is built, the English page templates are copied into the test program
  // folder; then the documents are added, each given `annotation`, and the query is set to
  // "alpha", so every test starts from a page that lists all the documents.
  explicit TPageWindow(int32_t documents, std::u16string_view annotation = u"")
      : TWindow([](test::TestProgram& p) {
          std::filesystem::copy(std::string(KESTRUNE_SOURCE_DIR) + "/data/templates/en", p.Program() + "templates/en",
                                std::filesystem::copy_options::overwrite_existing |
                                    std::filesystem::copy_options::recursive);
        }) {
    TKestruneSession& s = *session;
    // Links meant for the user's browser land in `opener` instead, where the web-link test reads
    // them.
    s.Opener = &opener;
    std::vector<test::TDoc> docs;
    for (int32_t i = 0; i < documents; ++i) {
      docs.push_back({"http://d" + std::to_string(i) + "/", u"alpha w" + platform::Utf8ToUtf16(std::to_string(i))});
    }
    test::AddDocuments(s, docs);
    // The annotation is empty unless given; the anchor test passes a long one so the page grows
    // taller than the view.
    for (TMetaSearchList& document : s.Project.Documents) document.Annotation = annotation;
    test::SetWords(s, kKindQuery, u"alpha");
    s.ContentMapReGenerate();
  }
  // The page written last has loaded.
  bool Loaded() {
    // Both conditions must hold: a page the session has not yet written, or one the browser is
    // still loading, keeps the wait going for up to 60 seconds.
    return QTest::qWaitFor(
        [this] { return !session->Results.PageNotWritten && window->EmbeddedWB1->ReadyState() == TEmbeddedBrowser::READYSTATE_COMPLETE; },
        60000);
  }
  QVariant Script(const QString& script) { return test::Eval(*window->EmbeddedWB1, script); }
  // True when the page's visible text contains `text`.
  bool PageHolds(const QString& text) {
    return Script("document.body.innerText.indexOf(" + QString("'%1'").arg(text) + ") >= 0").toBool();
  }

  test::TRecordingOpener opener;
};

TEST(ResultPage, ACommandLinkOfThePageReachesTheSession) {
  TPageWindow w(12);
  w.session->ShowResults(-2, 0);
  ASSERT_TRUE(w.Loaded());
  EXPECT_TRUE(w.PageHolds("alpha w9"));
  // The script ends in 1 so that its evaluation yields a plain value.
  w.Script("document.querySelector('a[href=\"toPage2\"]').click(); 1");
  // With 12 documents the test expects w9 on the first page and w11 on the second, and not w9.
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.session->Results.ResultPageNumber == 2; }, 60000));
  ASSERT_TRUE(w.Loaded());
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.PageHolds("alpha w11"); }, 60000));
  EXPECT_FALSE(w.PageHolds("alpha w9"));

  // A document made a favourite from its link.
  w.Script("document.querySelector('a[href$=\"AddToFavorites11\"]').click(); 1");
  // Document 11 is on the second page; its favourite link sets bit 1 of its Flags.
  EXPECT_TRUE(QTest::qWaitFor([&] { return (w.session->Project.Documents[11].Flags & 1) != 0; }, 60000));
}

TEST(ResultPage, AWebLinkOpensOutsideAndThePageStays) {
  TPageWindow w(3);
  w.session->ShowResults(-2, 0);
  ASSERT_TRUE(w.Loaded());
  const QUrl shown = w.window->EmbeddedWB1->page()->url();
  w.Script("document.querySelector('a[href=\"http://d1/\"]').click(); 1");
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.opener.urls.size() == 1; }, 60000));
  EXPECT_EQ(w.opener.urls[0], u"http://d1/");
  // Waiting gives any navigation the click might start time to happen before the URL is compared.
  QTest::qWait(200);
  EXPECT_EQ(w.window->EmbeddedWB1->page()->url(), shown);
  EXPECT_EQ(w.window->EmbeddedWB1->ReadyState(), TEmbeddedBrowser::READYSTATE_COMPLETE);
  EXPECT_TRUE(w.PageHolds("alpha w1"));
}

TEST(ResultPage, ThePendingAnchorIsScrolledIntoView) {
  std::u16string annotation;
  // Sixty repeats make each result entry long, so the anchor on page 3 lies below the first
  // screen.
  for (int i = 0; i < 60; ++i) annotation += u"a long annotation of words ";
  TPageWindow w(30, annotation);
  TKestruneSession& s = *w.session;
  s.Results.ResultPageNumber = 3;
  // The anchor is document 26's URL; the script below finds the element named after it and needs
  // the window scrolled and that element's top inside the view.
  s.Results.ScrollAnchor = s.Results.PageList[26].Url;
  s.ShowResults(-2, 0);
  ASSERT_TRUE(w.Loaded());
  const QString inView =
      "(function() { var e = document.getElementsByName('" + QString::fromStdString(s.Results.PageList[26].Url) +
      "')[0]; if (!e) return false; var r = e.getBoundingClientRect();"
      " return window.scrollY > 0 && r.top >= 0 && r.top < window.innerHeight; })()";
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.Script(inView).toBool(); }, 60000));
  // Once the page has been shown at the anchor, the session clears it.
  EXPECT_TRUE(s.Results.ScrollAnchor.empty());
}

TEST(ResultPage, CommandLinksActOnAPageOfAnotherTemplateFolder) {
  TPageWindow w(12);
  TKestruneSession& s = *w.session;
  const std::string other = w.program.Program() + "templates/xx/";
  // The copy lives under another folder name; the page results are pointed at it with the
  // interface language, and its command links must still reach the session.
  std::filesystem::copy(w.program.Program() + "templates/en", other, std::filesystem::copy_options::recursive);
  s.Results.PageResults.TemplateLanguage = s.Config.InterfaceLang;
  s.Results.PageResults.SetTemplatePath(other);
  s.ShowResults(-2, 0);
  ASSERT_TRUE(w.Loaded());
  w.Script("document.querySelector('a[href=\"toPage2\"]').click(); 1");
  EXPECT_TRUE(QTest::qWaitFor([&] { return s.Results.ResultPageNumber == 2; }, 60000));
}

TEST(ResultPage, UndoAndRedoButtonsMoveThroughTheSteps) {
  TPageWindow w(3);
  TKestruneSession& s = *w.session;
  // The state saved here is what Undo returns to, so the query reads "alpha=1" again and Redo
  // brings back "w1=1".
  s.SaveKeysUndoState();
  test::SetWords(s, kKindQuery, u"w1");
  ASSERT_TRUE(w.window->IBitmapButtonUndo->isEnabled());
  QTest::mouseClick(w.window->IBitmapButtonUndo, Qt::LeftButton);
  EXPECT_EQ(test::KeysText(s, kKindQuery), "alpha=1");
  ASSERT_TRUE(w.window->IBitmapButtonRedo->isEnabled());
  QTest::mouseClick(w.window->IBitmapButtonRedo, Qt::LeftButton);
  EXPECT_EQ(test::KeysText(s, kKindQuery), "w1=1");
}

}  // namespace
}  // namespace kestrune
