// The batch build's threads share the network: each inserts only into its
// own elements' relation lists.
#include <gtest/gtest.h>

#include "network/context_ms.h"
#include "tests/network/context_ms_pages_corpus.h"

namespace kestrune {
namespace {

TEST(ContextMSPagesTsan, FourThreadsBuildOneNetwork) {
  const test::TPagesCorpus corpus(300, 60);
  TIContextMS model;
  model.AddPages(corpus.Parse(), corpus.Feeds(), 4);
  EXPECT_EQ(model.Network().GetLayer(1)->GetCount(), 300);
  EXPECT_GT(model.Network().GetLayer(0)->GetCount(), 10);
}

}  // namespace
}  // namespace kestrune
