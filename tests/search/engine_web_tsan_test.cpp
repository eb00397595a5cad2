// The search thread under stops and shutdowns from other threads.
#include <chrono>
#include <random>
#include <thread>

#include "tests/search/engine_test_support.h"
#include "tests/support/reply_gate.h"

namespace kestrune {
namespace {

using test::HttpReply;
using test::HttpRequestRecord;
using test::LoopbackHttpServer;
using test::LoopbackTemplateOptions;
using namespace std::chrono_literals;

class EngineThreads : public test::EngineTest {
 protected:
  void SetUp() override { RoutePages(nullptr); }
  // Ten numbered items a page; with a gate, the pages after the first wait
  // at it.
  void RoutePages(const test::ReplyGate* gate) {
    const std::string base = server_.Url("");
    test::LoopbackHttpServer::Handler page = [base](const HttpRequestRecord& r) {
      return HttpReply::Html(test::WriteResultPage(test::NumberedItems(test::StartOf(r), 10, base)));
    };
    if (gate) {
      server_.Route("/search", [page, held = gate->Hold(page)](const HttpRequestRecord& r) {
        return test::StartOf(r) > 1 ? held(r) : page(r);
      });
    } else {
      server_.Route("/search", page);
    }
  }
  // The fixture's own sockets: cpp-httplib is not built for the thread sanitizer.
  LoopbackHttpServer server_{{LoopbackHttpServer::Transport::kRawSocket, true}};
  LoopbackHttpServer slow_{{LoopbackHttpServer::Transport::kRawSocket, true}};
};

// Every tenth search waits at its second page until it is stopped there:
// however fast the machine, some searches stop early.
constexpr int kHeldEvery = 10;

TEST_F(EngineThreads, StopAtRandomMomentsOverAHundredSearches) {
  WriteTemplate("local", test::LoopbackEngineTemplate(server_.Url(""), LoopbackTemplateOptions().Counts("10")));
  EngineWeb engine;
  ASSERT_TRUE(engine.LoadTemplate("local"));
  std::atomic<int> progressCalls{0};
  engine.OnProgress = [&](int32_t) { ++progressCalls; };
  std::mt19937 random(7);
  int stoppedEarly = 0;
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    const bool held = round % kHeldEvery == kHeldEvery - 1;
    test::ReplyGate gate(30s);
    if (held) RoutePages(&gate);
    ASSERT_TRUE(engine.SetUrlCount(30));
    std::u16string first;
    ASSERT_TRUE(engine.StartSearch(u"blue", first));
    const auto delay = std::chrono::microseconds(random() % 4000);
    std::thread stopper([&engine, &gate, held, delay] {
      // A stop at a moment of its own; in a held search, while the page waits.
      if (held) {
        EXPECT_TRUE(gate.WaitForHeld(1));
      } else {
        std::this_thread::sleep_for(delay);
      }
      engine.StopSearch();
    });
    ASSERT_TRUE(engine.WaitUntilIdle(60000));
    stopper.join();
    ASSERT_TRUE(engine.WaitUntilIdle(60000));
    EXPECT_EQ(gate.TimedOut(), 0u);  // the held search ended without its page
    if (held) RoutePages(nullptr);    // the next rounds' pages come at once again
    // Read after the fall: complete and consistent.
    ASSERT_EQ(engine.SearchResults().size(), static_cast<size_t>(engine.ItemCount()));
    ASSERT_EQ(test::ItemUrls(engine), test::DocUrls(server_.Url(""), 1, engine.ItemCount()));
    ASSERT_EQ(engine.ItemCount() ? engine.SearchResults()[0].QueryNumber : round + 1, round + 1);
    EXPECT_EQ(engine.Status(), 0) << engine.ErrorText();
    if (engine.ItemCount() < 30) ++stoppedEarly;
  }
  EXPECT_GE(stoppedEarly, 100 / kHeldEvery);
  EXPECT_GT(progressCalls.load(), 0);
}

// A stop raised from the progress hook while the recovery stores the links of
// a 2 MB page it took over: no further link is stored.
TEST_F(EngineThreads, StopFromTheRecoveryHook) {
  const std::string base = server_.Url("");
  std::string page = test::WriteChangedLayoutPage(test::NumberedItems(1, 4000, base));
  ASSERT_GT(page.size(), 2u << 20);
  server_.Route("/changed", HttpReply::Html(page));
  std::string text = test::LoopbackEngineTemplate(base, LoopbackTemplateOptions().Counts("100"));
  text.replace(text.find("/search?"), 8, "/changed?");
  WriteTemplate("local", text);
  for (const int stopAt : {1, 3, 40}) {
    SCOPED_TRACE(stopAt);
    EngineWeb engine;
    ASSERT_TRUE(engine.LoadTemplate("local"));
    ASSERT_TRUE(engine.SetUrlCount(100));
    std::atomic<int> calls{0};
    engine.OnProgress = [&](int32_t) {
      if (++calls == stopAt) engine.StopSearch();
    };
    ClearLog();
    std::u16string first;
    ASSERT_TRUE(engine.StartSearch(u"q", first));
    ASSERT_TRUE(engine.WaitUntilIdle(60000));
    EXPECT_TRUE(Logged("Start correcting temlate for LocalTest"));
    EXPECT_EQ(calls.load(), stopAt);
    EXPECT_EQ(engine.ItemCount(), stopAt);
    EXPECT_EQ(test::ItemUrls(engine), test::DocUrls(base, 1, stopAt));
    EXPECT_EQ(engine.Status(), 0);
  }
}

// The shutdown (or the destructor) ends a search whose page is in the middle
// of its body before the rest of it could come.
TEST_F(EngineThreads, ShutdownDuringASearch) {
  WriteTemplate("local", test::LoopbackEngineTemplate(slow_.Url("")));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    test::ReplyGate gate(30s);
    slow_.Route("/search", gate.HoldBody(HttpReply::Html(std::string(100000, 'x')), 50000));
    auto engine = std::make_unique<EngineWeb>();
    ASSERT_TRUE(engine->LoadTemplate("local"));
    ASSERT_TRUE(engine->SetUrlCount(10));
    std::u16string first;
    ASSERT_TRUE(engine->StartSearch(u"q", first));
    ASSERT_TRUE(gate.WaitForHeld(1));
    if (round == 0) {
      engine->Shutdown();
      EXPECT_FALSE(engine->Busy());
      EXPECT_FALSE(engine->StartSearch(u"q", first));  // no search after the end
      engine->Shutdown();                              // twice is harmless
    }
    engine.reset();  // the destructor ends a running search too
    EXPECT_EQ(gate.TimedOut(), 0u);
  }
}

}  // namespace
}  // namespace kestrune
