// Where a person waits: a new query entered with Enter and a click on a map
// word, driven through the session as the main window drives it, over the
// shipped English dictionary and page templates and the tests' loopback
// engine (60 documents of fortunes that name "man", in 6 pages, each
// page answered 40 ms
// after its request). The window's event loop is played by a view whose
// queue the engine's thread posts into; the map view's animation is a local
// event loop of 400 ms, as the real view's, that runs what is posted
// meanwhile (and ends at once when the session cuts it short). Printed,
// for the search and for the click, the time from Enter
// (or the click) to the first request the engine receives, to the final
// result page and to the end of the final map's animation: first with the
// steps one after another (the map's animation before the download, the
// page after the animation), then with the download during the animation
// and the page before it, in the same process; the median of 7 runs each.
// Targets: the first request within 100 ms of Enter; Enter to the final map
// and page at least 350 ms sooner; the click's page within 150 ms.
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/engine_web_adapter.h"
#include "app/kestrune_session.h"
#include "bench/session_bench_support.h"
#include "core/log_file.h"
#include "platform/settings_store.h"
#include "platform/text.h"
#include "tests/app/recording_main_view.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/result_pages.h"

using namespace kestrune;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kItems = 60;
constexpr auto kPageDelay = std::chrono::milliseconds(40);
constexpr auto kAnimation = std::chrono::milliseconds(400);
constexpr int kRuns = 7;

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The window's event loop: calls posted from any thread run on the session's
// thread while it waits; every page written is timed.
class TLoopView : public test::TRecordingMainView {
 public:
  void PostToUi(std::function<void()> call) override {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(call));
    ready_.notify_all();
  }
  void WaitUntil(const std::function<bool()>& done) override {
    while (!done()) RunOne(Clock::now() + std::chrono::seconds(30));
  }
  // Runs one posted call, waiting for one until `deadline`; false when none
  // came.
  bool RunOne(Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    if (!ready_.wait_until(lock, deadline, [this] { return !posted_.empty(); })) return false;
    std::function<void()> call = std::move(posted_.front());
    posted_.pop_front();
    lock.unlock();
    call();
    return true;
  }
  void RunPosted() {
    while (RunOne(Clock::now())) {
    }
  }
  void ShowHtml(std::u16string_view html) override {
    lastPage = Clock::now();
    page = html;
  }

  Clock::time_point lastPage;

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> posted_;
};

// The map view: its animation runs the window's loop for 400 ms.
class TAnimatingMapView : public test::TRecordingMapView {
 public:
  explicit TAnimatingMapView(TLoopView& loop) : loop_(loop) {}
  void AnimateNewMap() override {
    state |= kStateAnimation;
    animating_ = true;
    const Clock::time_point end = Clock::now() + kAnimation;
    while (Clock::now() < end && !cutShort_) loop_.RunOne(end);
    animating_ = cutShort_ = false;
    state &= ~kStateAnimation;
    lastMap = Clock::now();
  }
  void EndAnimationNow() override {
    if (animating_) cutShort_ = true;
  }

  Clock::time_point lastMap;

 private:
  TLoopView& loop_;
  bool animating_ = false;
  bool cutShort_ = false;
};

struct TFigures {
  double firstRequest = 0, page = 0, map = 0;
};

class TWaitFixture {
 public:
  TWaitFixture() : server({test::LoopbackHttpServer::Transport::kRawSocket, true}), map(view) {
    // A program folder of the built one's data and the loopback engine.
    root = std::filesystem::temp_directory_path().string() + "/kestrune-wait-XXXXXX";
    if (!::mkdtemp(root.data())) std::abort();
    root += "/";
    const std::string program = root + "kestrune/";
    std::filesystem::create_directories(program + "templates");
    std::filesystem::create_directories(program + "update");
    for (const char* shared : {"dictionaries", "Language", "mapskin", "controls"}) {
      const std::filesystem::path from = std::filesystem::path(KESTRUNE_PROGRAM_DIR) / shared;
      if (std::filesystem::exists(from)) std::filesystem::create_directory_symlink(from, program + shared);
    }
    std::filesystem::create_directory_symlink(std::filesystem::path(KESTRUNE_PROGRAM_DIR) / "templates" / "en",
                                              program + "templates/en");
    ::setenv("KESTRUNE_CONFIG_HOME", (root + "config/").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root + "data").c_str(), 1);
    ::setenv("KESTRUNE_HOME", program.c_str(), 1);
    {
      platform::SettingsStore store;
      if (store.OpenKey(kSettingsKey, true)) store.WriteString("Dictionaries", "9");  // English only
    }

    // The engine's items: fortunes that name the query's word, as an engine
    // answers.
    const std::vector<test::ResultItem> items =
        bench::FortuneItems(KESTRUNE_FORTUNES_DIR, server.Url(""), "man", kItems);
    server.Route("/search", [this, items](const test::HttpRequestRecord& r) {
      {
        std::lock_guard lock(requestMutex);
        if (!requested) {
          requested = true;
          firstRequest = Clock::now();
        }
      }
      auto parameter = [&r](const std::string& name, int otherwise) {
        const size_t at = r.query.find(name);
        return at == std::string::npos ? otherwise : std::atoi(r.query.c_str() + at + name.size());
      };
      const int total = static_cast<int>(items.size());
      const int start = std::clamp(parameter("start=", 1), 1, total + 1);
      const int count = std::max(0, std::min(parameter("n=", 10), total - start + 1));
      return test::HttpReply::Html(test::WriteResultPage(std::vector<test::ResultItem>(
                                       items.begin() + (start - 1), items.begin() + (start - 1 + count))))
          .DelayHead(kPageDelay);
    });
    test::WriteEngineTemplate(program, "loopback",
                              test::LoopbackEngineTemplate(server.Url(""),
                                                           test::LoopbackTemplateOptions().HostName("Loopback")));
    if (std::getenv("WAIT_BENCH_LOG")) LogFile.Open(platform::Utf8ToUtf16(std::getenv("WAIT_BENCH_LOG")));
    session = std::make_unique<TKestruneSession>(platform::Utf8ToUtf16(program));
    session->ReadLanguageTable();
    session->Config.ReadStartupSettings();
    auto adapter = std::make_unique<TEngineWebAdapter>();
    session->Run.EngineObject = &adapter->Engine();
    if (!session->Create(&view, &map, std::move(adapter)) || session->WordDictionary.Count() < 10000) {
      std::fprintf(stderr, "the session could not be created over %s\n", program.c_str());
      std::abort();
    }
    session->ContentMap.SetMapSize(view.mapWidth, view.mapHeight);
    session->Config.LinksToDownload = kItems;
  }
  ~TWaitFixture() {
    session.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  void Order(bool overlapped) {
    session->Run.DownloadDuringAnimation = overlapped;
    session->Map.PageBeforeAnimation = overlapped;
  }

  // Enter with the query in the box, from an empty project.
  TFigures Search(std::u16string_view query) {
    session->ClearProject();
    view.RunPosted();
    {
      std::lock_guard lock(requestMutex);
      requested = false;
    }
    view.queryText = query;
    view.Control(TMainControl::IComboBox1).Visible = true;
    const Clock::time_point t0 = Clock::now();
    session->QueryKeyUp(13);
    view.RunPosted();
    std::lock_guard lock(requestMutex);
    return {requested ? Ms(t0, firstRequest) : -1.0, Ms(t0, view.lastPage), Ms(t0, map.lastMap)};
  }

  // A click that adds the map's strongest word after the query.
  TFigures Click() {
    TNNKeys added;
    const auto& query = session->ContentMap.Steps().GetCurrent()[kKindQuery];
    for (const TKey& key : session->ContentMap.Keys()) {
      const bool isQuery =
          std::any_of(query.begin(), query.end(), [&](const TControlKeyCell& c) { return c.Key.Id == key.Id; });
      if (!isQuery && key.Id < kPhraseBase) {
        added.push_back({key.Id, 1.0f});
        break;
      }
    }
    if (added.empty()) {
      std::fprintf(stderr, "no word to click: %zu documents, %d map words, page mode %d\n",
                   session->Project.Documents.size(), session->ContentMap.KeyCount(), session->Results.LastPageMode);
      std::abort();
    }
    const Clock::time_point t0 = Clock::now();
    session->DrawAndEventMap1GroupSelect(1, kGroupAddToQuery, true, added);
    view.RunPosted();
    return {0.0, Ms(t0, view.lastPage), Ms(t0, map.lastMap)};
  }

  std::string root;
  test::LoopbackHttpServer server;
  TLoopView view;
  TAnimatingMapView map;
  std::unique_ptr<TKestruneSession> session;
  std::mutex requestMutex;
  bool requested = false;
  Clock::time_point firstRequest;
};

double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

struct TSummary {
  TFigures search, click;
  std::u16string searchPage, clickPage;
};

TSummary Measure(TWaitFixture& f, bool overlapped) {
  f.Order(overlapped);
  std::vector<double> request, searchPage, searchMap, clickPage, clickMap;
  TSummary summary;
  for (int run = 0; run < kRuns; ++run) {
    const TFigures search = f.Search(u"man");
    summary.searchPage = f.view.page;
    const TFigures click = f.Click();
    summary.clickPage = f.view.page;
    request.push_back(search.firstRequest);
    searchPage.push_back(search.page);
    searchMap.push_back(search.map);
    clickPage.push_back(click.page);
    clickMap.push_back(click.map);
  }
  summary.search = {Median(request), Median(searchPage), Median(searchMap)};
  summary.click = {0.0, Median(clickPage), Median(clickMap)};
  return summary;
}

}  // namespace

int main() {
  TWaitFixture fixture;
  // One of each first, so that caches are warm for both orders.
  fixture.Order(true);
  fixture.Search(u"man");
  fixture.Click();

  const TSummary before = Measure(fixture, false);
  const TSummary after = Measure(fixture, true);
  std::printf("Median of %d runs, loopback engine of %d documents in pages of 10, %lld ms a page, %lld ms animation\n",
              kRuns, kItems, static_cast<long long>(kPageDelay.count()), static_cast<long long>(kAnimation.count()));
  std::printf("%-34s %12s %12s\n", "", "one by one", "overlapped");
  std::printf("%-34s %9.0f ms %9.0f ms   (target <= 100 ms)\n", "search: Enter to the first request",
              before.search.firstRequest, after.search.firstRequest);
  std::printf("%-34s %9.0f ms %9.0f ms\n", "search: Enter to the final page", before.search.page, after.search.page);
  std::printf("%-34s %9.0f ms %9.0f ms\n", "search: Enter to the final map", before.search.map, after.search.map);
  const double gained = std::max(before.search.page, before.search.map) - std::max(after.search.page, after.search.map);
  std::printf("%-34s %25.0f ms   (target >= 350 ms) %s\n", "search: final map and page sooner by", gained,
              gained >= 350.0 ? "met" : "MISSED");
  std::printf("%-34s %9.0f ms %9.0f ms   (target <= 150 ms) %s\n", "click: to the final page", before.click.page,
              after.click.page, after.click.page <= 150.0 ? "met" : "MISSED");
  std::printf("%-34s %9.0f ms %9.0f ms\n", "click: to the final map", before.click.map, after.click.map);
  std::printf("%-34s %s\n", "search: the same final page", before.searchPage == after.searchPage ? "yes" : "NO");
  std::printf("%-34s %s\n", "click: the same final page", before.clickPage == after.clickPage ? "yes" : "NO");
  const bool requestMet = after.search.firstRequest >= 0 && after.search.firstRequest <= 100.0;
  std::printf("first request %s\n", requestMet ? "met" : "MISSED");
  return 0;
}
