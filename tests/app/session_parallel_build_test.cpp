// A project opened with its documents' network built by several threads is
// the project one thread opens, bit for bit: the network's three files, the
// word forms, the words the open added to the dictionary, the map, the page
// and the project saved again. The projects: searches over the loopback
// engine that answers with paragraphs of Debian's manuals (English and
// Russian, a map click between searches), and a project that holds every
// English paragraph as a document.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>

#include "core/stream.h"
#include "tests/app/loopback_search.h"
#include "tests/app/shipped_program.h"
#include "tests/app/subject_maps_corpus.h"

namespace kestrune {
namespace {

using platform::Utf16ToUtf8;
using test::TManualEngine;

// What an open shows and keeps, as bytes, part by part.
struct TOpened {
  std::string network, forms, words, map, page, project;
  int32_t ranges = 0;  // the ranges the documents' text was read in
};

std::string FloatBits(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return std::to_string(bits);
}

// The project of the file opened in a fresh session whose network is built
// by at most `threads` threads, with `idle` cores no other task wants.
TOpened OpenWith(const std::u16string& file, int32_t threads, int32_t idle = 8) {
  TOpened opened;
  test::TLoopbackSearch t(std::chrono::milliseconds(0), test::CopyShippedDictionaries);
  EXPECT_TRUE(t.created);
  TKestruneSession& s = *t.session;
  s.Config.Settings.askforsave = false;
  s.NetworkBuild.Threads = threads;
  s.NetworkBuild.IdleCores = [idle] { return idle; };
  const int32_t wordsBefore = s.WordDictionary.Count();
  EXPECT_TRUE(s.OpenProject(file));
  opened.ranges = s.TextParsing.RangesRead();
  t.view.RunPosted();

  EXPECT_EQ(s.IContextMS1.Save(t.program.Dir().WFile("network.inn")), 0);
  for (const char* extension : {".inn", ".anw", ".anf"}) {
    opened.network += test::ReadFileBytes(t.program.Dir().File(std::string("network") + extension)) + "|";
  }
  TMemoryStream forms;
  EXPECT_EQ(s.FormsStore.SaveToStream(forms), 0);
  opened.forms.assign(forms.Bytes().begin(), forms.Bytes().end());
  std::ostringstream words;
  for (int32_t i = wordsBefore; i < s.WordDictionary.Count(); ++i) {
    const TWDWord* word = s.WordDictionary.GetWord(i);
    words << i << ':' << (word ? Utf16ToUtf8(word->GetText()) : "-") << ' ';
  }
  opened.words = words.str();
  std::ostringstream map;
  for (const TKey& key : s.ContentMap.Keys()) {
    map << Utf16ToUtf8(key.Name) << '/' << key.Id << '/' << FloatBits(key.Weight) << '/' << FloatBits(key.X) << ','
        << FloatBits(key.Y) << '/' << key.Flags << '\n';
  }
  opened.map = map.str();
  // The page: the documents it lists, in order, and its text where the
  // program folder holds the page templates.
  for (const int32_t id : s.Results.PageDocumentIds) opened.page += std::to_string(id) + ' ';
  opened.page += "|" + Utf16ToUtf8(t.view.page);
  EXPECT_EQ(s.SaveProjectFile(t.program.Dir().WFile("again.kqp"), false, u""), 0);
  opened.project = test::ReadFileBytes(t.program.Dir().File("again.kqp"));
  return opened;
}

class SessionParallelBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::ShippedPresent()) GTEST_SKIP() << "no built dictionaries in " << test::ShippedFolder();
  }
};

TEST_F(SessionParallelBuild, AProjectOpensTheSameWithAnyNumberOfThreads) {
  struct Case {
    const char* name;
    std::function<void(test::TLoopbackSearch&, TManualEngine&)> make;
    bool large;  // read in ranges when cores are free
  } cases[] = {
      {"two English searches and a map click",
       [](test::TLoopbackSearch& t, TManualEngine& engine) {
         engine.Match("en", {u"packag"});
         t.Search(u"package");
         TKestruneSession& s = *t.session;
         for (const TKey& key : s.ContentMap.Keys()) {
           if ((key.Flags & (KF_QUERY | KF_HIDDEN)) != 0) continue;
           s.DrawAndEventMap1GroupSelect(1, kGroupAddToQuery, true, {{key.Id, 1.0f}});
           t.view.RunPosted();
           break;
         }
         engine.Match("en", {u"upload"});
         t.Search(u"upload");
       },
       false},
      {"a Russian search",
       [](test::TLoopbackSearch& t, TManualEngine& engine) {
         engine.Match("ru", {u"пакет"});
         t.Search(u"пакет");
       },
       false},
      {"every English paragraph a document of one search",
       [](test::TLoopbackSearch& t, TManualEngine& engine) {
         engine.Match("en", {u"debian"});
         t.Search(u"debian");
         TKestruneSession& s = *t.session;
         const int32_t first = static_cast<int32_t>(s.Project.Documents.size());
         int32_t position = first;
         for (const test::TManualItem& item : engine.ItemsOf("en")) {
           TMetaSearchList document;
           document.Url = item.item.url + "?all";
           document.Title = platform::Utf8ToUtf16(item.item.title);
           document.Annotation = platform::Utf8ToUtf16(item.item.snippet);
           document.Position = position++;
           document.Step = 1;
           document.QueryNumber = 0;
           s.Project.IMetaList.AddWord(TProject::MetaListKey(document.Url), 0, -1);
           s.Project.Documents.push_back(document);
         }
         ASSERT_GT(s.Project.Documents.size(), 1000u);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string file;
    test::TempDir folder;
    {
      test::TLoopbackSearch t(std::chrono::milliseconds(0), test::CopyShippedDictionaries);
      ASSERT_TRUE(t.created);
      TManualEngine engine(t.server, t.server.Url(""));
      ASSERT_GT(engine.ItemsOf("en").size(), 1000u) << "the English manuals are missing (scripts/install-deps.sh test)";
      t.session->Config.LinksToDownload = 50;
      t.session->Config.Settings.askforsave = false;
      c.make(t, engine);
      ASSERT_GT(t.session->Project.Documents.size(), 10u);
      file = folder.WFile("project.kqp");
      ASSERT_EQ(t.session->SaveProjectFile(file, false, u""), 0);
    }
    const TOpened one = OpenWith(file, 1);
    EXPECT_GT(one.network.size(), 1000u);
    EXPECT_FALSE(one.map.empty());
    EXPECT_NE(one.page.find(' '), std::string::npos) << "the page lists no document";
    // 8 threads and no core free: the one pass.
    for (const auto& [threads, idle] : {std::pair{3, 8}, std::pair{8, 8}, std::pair{8, 0}}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, idle cores " + std::to_string(idle));
      const TOpened many = OpenWith(file, threads, idle);
      if (idle == 0 || !c.large) {
        EXPECT_EQ(many.ranges, 1);
      } else {
        EXPECT_GT(many.ranges, 1);
      }
      EXPECT_TRUE(many.network == one.network) << "the network files differ";
      EXPECT_TRUE(many.forms == one.forms) << "the word forms differ";
      EXPECT_EQ(many.words, one.words);
      EXPECT_EQ(many.map, one.map);
      EXPECT_TRUE(many.page == one.page) << "the pages differ";
      EXPECT_TRUE(many.project == one.project) << "the projects saved again differ";
    }
  }
}

}  // namespace
}  // namespace kestrune
