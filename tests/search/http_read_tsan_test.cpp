#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "search/http_read.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/reply_gate.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;
using test::HttpReply;
using test::LoopbackHttpServer;

// Another thread aborts a reader's Get again and again, while the server
// holds its answer back and while it sends a slow body; every Get ends False
// before the transfer could have ended (the server holds the rest until the
// gate's own time), no abort outlives its Get, and the reader works on
// afterwards. How soon an abort wakes the transfer is http_read_bench's.
TEST(HttpReadThreads, CloseRequestFromAnotherThread200Times) {
  LoopbackHttpServer server({LoopbackHttpServer::Transport::kRawSocket, true});
  server.Route("/ok", HttpReply::Html("fine"));
  THttpRead reader;
  reader.SetReceiveTimeout(120000);    // longer than the gate's own time: a lost abort fails
  reader.OnProgress = [](int32_t) {};  // the body path with progress runs too

  for (int i = 0; i < 200; ++i) {
    SCOPED_TRACE(i);
    test::ReplyGate gate(30s);
    if (i % 2) {
      // Half a megabyte in small blocks, the rest held.
      server.Route("/held", gate.HoldBody(HttpReply::Html(std::string(1 << 20, 'x')).Slow(512, 1ms), 1 << 19));
    } else {
      server.Route("/held", gate.Hold(HttpReply::Html("late")));
    }
    const size_t seen = server.RequestCount();
    std::thread aborter([&, seen, i] {
      ASSERT_TRUE(server.WaitForRequests(seen + 1));
      // The abort at another moment of the transfer each time.
      if (i % 4 == 3) std::this_thread::sleep_for(std::chrono::milliseconds(i % 7));
      reader.CloseRequest();
      if (i % 5 == 0) reader.CloseRequest();  // a second close is harmless
    });
    const bool ok = reader.Get(server.Url("/held"));
    aborter.join();
    EXPECT_EQ(gate.TimedOut(), 0u);
    EXPECT_FALSE(ok);
    EXPECT_EQ(reader.FailureCause(), hfRead);
    EXPECT_EQ(reader.Size, 0);
    EXPECT_EQ(reader.RequestHandle.load(), nullptr);
    if (i % 50 == 49) {
      EXPECT_TRUE(reader.Get(server.Url("/ok")));
      EXPECT_EQ(reader.Size, 4);
    }
  }

  reader.CloseRequest();  // nothing runs: no effect on the next Get
  EXPECT_TRUE(reader.Get(server.Url("/ok")));
}

}  // namespace
}  // namespace kestrune
