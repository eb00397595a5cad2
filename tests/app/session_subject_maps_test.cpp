// The word map over real texts in the shipped languages (the collections of
// tests/app/subject_maps_corpus.h), served by the loopback engine. How much of
// each collection's maps is general words or forms of one word is measured by
// bench/subject_maps_bench.cpp.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/loopback_search.h"
#include "tests/app/shipped_program.h"
#include "tests/app/subject_maps_corpus.h"

namespace kestrune {
namespace {

using platform::Utf16ToUtf8;

class SessionSubjectMaps : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::ShippedPresent()) GTEST_SKIP() << "no built dictionaries in " << test::ShippedFolder();
  }
};

// A German noun keeps the capital its source writes it with wherever a word
// is shown: the query typed (in either case), the map's keys (a compound read
// from its parts too) and the name the project is offered; an English word
// stays as it is.
TEST_F(SessionSubjectMaps, AGermanNounKeepsItsCapital) {
  test::TLoopbackSearch t(std::chrono::milliseconds(0), test::CopyShippedDictionaries);
  ASSERT_TRUE(t.created);
  test::TManualEngine engine(t.server, t.server.Url(""), {"de", "en"});
  TKestruneSession& s = *t.session;
  s.Config.LinksToDownload = 50;
  s.Config.Settings.askforsave = false;
  const struct {
    const char* collection;
    const char16_t* typed;
    const char16_t* shown;
  } cases[] = {{"de", u"Netzwerk", u"Netzwerk"},
               {"de", u"paket", u"Paket"},
               {"en", u"network", u"network"},
               // English words in lower case that read as German compounds
               // ("back" + "ports") take no German capital.
               {"en", u"backports", u"backports"}};
  for (const auto& c : cases) {
    s.IBitmapButtonNewClick();
    t.view.RunPosted();
    engine.Match(c.collection, {platform::WideLowerCase(c.typed)});
    t.Search(c.typed);
    EXPECT_EQ(s.GetQueryText(), c.shown);
    EXPECT_EQ(s.ProjectDefaultName(), std::u16string(c.shown) + u" (Loopback)");
    size_t capitals = 0, keys = 0;
    for (const TKey& key : s.ContentMap.Keys()) {
      if ((key.Flags & (KF_QUERY | KF_HIDDEN)) != 0) continue;
      ++keys;
      capitals += !key.Name.empty() && key.Name[0] != platform::WideLowerCase(key.Name.substr(0, 1))[0] ? 1 : 0;
    }
    EXPECT_GT(keys, 5u);
    if (std::string(c.collection) == "de") {
      EXPECT_GT(capitals, 0u) << Utf16ToUtf8(c.typed);
    } else {
      EXPECT_EQ(capitals, 0u) << Utf16ToUtf8(c.typed);
    }
    // Reopened, a compound (an own word of the project) keeps its case.
    const std::u16string file = t.program.Dir().WFile("capital.kqp");
    ASSERT_EQ(s.SaveProjectFile(file, false, u""), 0);
    s.IBitmapButtonNewClick();
    t.view.RunPosted();
    ASSERT_TRUE(s.OpenProject(file));
    t.view.RunPosted();
    EXPECT_EQ(s.GetQueryText(), c.shown);
  }
}

}  // namespace
}  // namespace kestrune
