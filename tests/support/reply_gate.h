// ReplyGate: loopback replies that wait until the test releases them, so that
// a test meets a search between its pages (to press Stop, to look at the
// window while a page is outstanding) or a download in the middle of its
// body (to stop it) without sleeping.
//
//   LoopbackHttpServer server;
//   ReplyGate gate;  // declared after the server: it is released before the
//                    // server joins its threads
//   server.Route("/page2", gate.Hold(HttpReply::Html("...")));
//   server.Route("/file", gate.HoldBody(HttpReply::Text(body), 1000));
//   ... gate.WaitForHeld(1) ... press Stop ... gate.Release();
//
// A held reply waits until Release(), the gate's destruction or the gate's
// own time (60 s unless given), which only ends a hang: a reply that went on
// by that time counts in TimedOut(). So a test that stops a transfer while
// its reply is held and finds TimedOut() == 0 knows that the stop returned
// before the transfer could have ended, however slow the machine. Requests
// that arrive after the release are answered at once. The state is shared
// with the handlers, so a handler that still runs when the gate is gone
// touches nothing freed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

#include "tests/support/loopback_http_server.h"

namespace kestrune::test {

class ReplyGate {
 public:
  explicit ReplyGate(std::chrono::milliseconds ownTime = std::chrono::seconds(60))
      : state_(std::make_shared<State>()), ownTime_(ownTime) {}
  ~ReplyGate() { Release(); }
  ReplyGate(const ReplyGate&) = delete;
  ReplyGate& operator=(const ReplyGate&) = delete;

  // A handler that answers `reply` once the gate is open.
  LoopbackHttpServer::Handler Hold(HttpReply reply) const {
    return [wait = Waiter(), reply = std::move(reply)](const HttpRequestRecord&) {
      wait();
      return reply;
    };
  }
  // A handler that runs `handler` once the gate is open.
  LoopbackHttpServer::Handler Hold(LoopbackHttpServer::Handler handler) const {
    return [wait = Waiter(), handler = std::move(handler)](const HttpRequestRecord& request) {
      wait();
      return handler(request);
    };
  }
  // `reply` with its head and the first `bytes` of its body sent at once and
  // the rest held at the gate.
  HttpReply HoldBody(HttpReply reply, size_t bytes) const {
    reply.holdAt = bytes;
    reply.hold = [wait = Waiter()] {
      wait();
      return true;
    };
    return reply;
  }
  // Waits until `count` requests reached the gate; False after `timeout`.
  bool WaitForHeld(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [&] { return state_->arrived >= count; });
  }
  size_t Held() const {
    std::lock_guard lock(state_->mutex);
    return state_->arrived;
  }
  // Held replies that went on because the gate's own time ran out.
  size_t TimedOut() const {
    std::lock_guard lock(state_->mutex);
    return state_->timedOut;
  }
  // Lets every held reply go, and every later one pass.
  void Release() {
    std::lock_guard lock(state_->mutex);
    state_->open = true;
    state_->changed.notify_all();
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    size_t arrived = 0;
    size_t timedOut = 0;
    bool open = false;
  };
  // Counts an arrival and waits for the gate (or its own time).
  std::function<void()> Waiter() const {
    return [state = state_, ownTime = ownTime_] {
      std::unique_lock lock(state->mutex);
      ++state->arrived;
      state->changed.notify_all();
      if (!state->changed.wait_for(lock, ownTime, [&] { return state->open; })) ++state->timedOut;
    };
  }
  std::shared_ptr<State> state_;
  std::chrono::milliseconds ownTime_;
};

}  // namespace kestrune::test
