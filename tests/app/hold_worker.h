// A project's open builds its text and network on a worker while the window
// answers. A test that asks something of the window during a phase holds
// that phase's worker until the answer reached it, so that a small project's
// build cannot end before the window was asked, however fast it is.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "app/kestrune_session.h"

namespace kestrune::test {

// For TNetworkBuild::OnWorkerStart: the worker of the open's phase `index`
// (0 the text, 1 the relations) waits until `reached` holds; the time-out
// only ends a hang.
inline std::function<void()> HoldWorker(int32_t index, std::function<bool()> reached) {
  return [index, reached = std::move(reached), calls = 0]() mutable {
    if (calls++ != index) return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!reached() && std::chrono::steady_clock::now() < end) std::this_thread::yield();
  };
}

// Until the window's Stop (or its close) reached the build.
inline std::function<void()> HoldWorkerUntilStopped(TKestruneSession& s, int32_t index) {
  return HoldWorker(index, [&s] { return s.NetworkBuild.Stop.load(); });
}

}  // namespace kestrune::test
