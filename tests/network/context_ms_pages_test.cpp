// The documents' pages and relations added in one batch: with any number of
// threads the network it makes is the one the four calls per document make in
// order, bit for bit, in its three files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network/context_ms.h"
#include "tests/network/context_ms_pages_corpus.h"
#include "tests/network/context_ms_test_support.h"

namespace kestrune {
namespace {

using test::TempDir;

// The three files of a model saved as `name` in the folder.
std::string SavedFiles(TIContextMS& model, const TempDir& dir, const std::string& name) {
  EXPECT_EQ(model.Save(dir.WFile(name + ".inn")), 0);
  std::string bytes;
  for (const char* extension : {".inn", ".anw", ".anf"}) {
    bytes += test::ReadFileBytes(dir.File(name + extension));
    bytes += '|';
  }
  return bytes;
}

TEST(ContextMSPages, AnyNumberOfThreadsMakesTheSameNetwork) {
  struct Case {
    const char* name;
    int32_t documents;
    int32_t vocabulary;  // distinct words of the texts
    bool halfBeyondTheParse;
    // Before the batch: a relation of one direction only, which the batch
    // must grow as the one-by-one calls do.
    bool relatedBefore;
  } cases[] = {
      {"one document", 1, 12, false, false},
      {"few words, many documents (long relation lists)", 400, 9, false, false},
      {"many words", 300, 700, false, false},
      {"documents beyond the parse get their page only", 120, 50, true, false},
      {"a network that holds a relation already", 80, 30, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::TPagesCorpus corpus(c.documents, c.vocabulary);
    std::vector<TIContextMS::TPageFeed> feeds = corpus.Feeds();
    if (c.halfBeyondTheParse) {
      for (size_t j = feeds.size() / 2; j < feeds.size(); ++j) feeds[j].Title = -1;
    }
    TempDir dir;
    std::string one;
    // 0: the one-by-one calls, which the batch must give bit for bit.
    for (const int32_t threads : {0, 1, 2, 3, 8}) {
      SCOPED_TRACE(threads);
      TIContextMS model;
      if (c.relatedBefore) {
        const int32_t a = test::AddInputWord(model, corpus.WordId(0));
        const int32_t b = test::AddInputWord(model, corpus.WordId(1));
        TRelationPosition position;
        model.Network().SetRelation({0, a}, {0, b}, position, 0.25f);
      }
      if (threads == 0) {
        const TNNKeys none;
        for (const TIContextMS::TPageFeed& feed : feeds) {
          model.AddFile(feed.File);
          if (feed.Title < 0) continue;
          model.AddTitleMSPage(corpus.Parse(), feed.Title, feed.File);
          model.AddAnnotateMSPage(corpus.Parse(), feed.Annotation, feed.File);
          model.AddUrlMSPage(corpus.Parse(), feed.Address, feed.File, feed.Words ? *feed.Words : none, feed.Weight);
        }
      } else {
        model.AddPages(corpus.Parse(), feeds, threads);
      }
      const std::string files = SavedFiles(model, dir, "t" + std::to_string(threads));
      if (threads == 0) {
        one = files;
        EXPECT_GT(model.Network().GetLayer(0)->GetCount(), 0);
      } else {
        EXPECT_TRUE(files == one) << "the network of " << threads << " threads differs from the one-by-one calls'";
      }
    }
  }
}

}  // namespace
}  // namespace kestrune
