// Where a person waits, as the screen shows it. The program block runs in
// this process on a virtual display of its own (1280 x 800 with openbox, as
// the end-to-end tests run), over a copy of the program folder whose engine
// is the tests' loopback engine: 60 fortunes that name "man", in 6 pages,
// each page answered 40 ms after its request. A person types "man" into the
// query box and presses Enter, then clicks the map's first word that is no
// query word, through the display server (XTest). A thread of its own takes
// the display server's picture of the window every 5 ms (XShm) and keeps a
// hash of the result page's pixels and of the map's (the query box and its
// buttons left out); from those frames, for each search and click, beside
// the moment the page was handed to the browser control (its load started):
//   page drawn     the first frame whose page pixels changed after the
//                  page was handed over
//   page complete  the first frame from which the page shows its final pixels
//   map final      the first frame from which the map shows its final pixels:
//                  the frame after the animation's last
// all from the moment the display server took Enter or the click. Run
// beside no load of its own, then beside a full CPU load (stress-ng, one
// busy process per core); the median of the runs, the load average beside.
// Lines: click to the page complete within 150 ms, and the search's page
// complete within 150 ms of the last result page, with the cores free; and
// beside the load, the page complete before the map's final frame in every
// run.
//
//   build/bench/page_on_screen_bench            both parts
//   build/bench/page_on_screen_bench quiet      without the load
//   build/bench/page_on_screen_bench loaded     beside the load only
//
// Started without the virtual display, it starts one for itself
// (tests/support/xvfb_openbox_run.sh).
#include <signal.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/window/embedded_browser.h"
#include "app/window/kestrune_main.h"
#include "bench/session_bench_support.h"
#include "tests/app/window/program_copy.h"
#include "tests/app/window/window_driver.h"
#include "tests/support/loopback_http_server.h"

// After Qt's headers, whose names Xlib's macros would take.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>

using namespace kestrune;
using Clock = std::chrono::steady_clock;

extern char** environ;

namespace {

constexpr int kItems = 60;
constexpr auto kPageDelay = std::chrono::milliseconds(40);
constexpr auto kFramePeriod = std::chrono::milliseconds(5);
constexpr int kQuietRuns = 7;
constexpr int kLoadedRuns = 5;
constexpr const char* kInside = "KESTRUNE_SCREEN_BENCH_INSIDE";

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The load average of 1 and 5 minutes, and the processes running now.
std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen, running;
  in >> one >> five >> fifteen >> running;
  return one + " " + five + " (running " + running.substr(0, running.find('/')) + ")";
}

// A rectangle of the screen, and the parts of it a hash leaves out.
struct TArea {
  QRect rect;
  std::vector<QRect> holes;
};

struct TFrame {
  Clock::time_point at;
  uint64_t page = 0;
  uint64_t map = 0;
};

// The display server's pictures of two areas of the screen, taken every
// kFramePeriod on a thread of its own over a connection of its own, kept as
// hashes of their pixels.
class TScreenFrames {
 public:
  TScreenFrames() : display_(XOpenDisplay(nullptr)) {
    if (!display_ || !XShmQueryExtension(display_)) {
      std::fprintf(stderr, "no display with the shared-memory extension\n");
      std::abort();
    }
  }
  ~TScreenFrames() {
    Stop();
    XCloseDisplay(display_);
  }

  // Starts taking frames; returns once the first is there.
  void Start(const TArea& page, const TArea& map) {
    page_ = page;
    map_ = map;
    frames_.clear();
    running_ = true;
    thread_ = std::thread([this] { Run(); });
    while (Count() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::vector<TFrame> Stop() {
    if (thread_.joinable()) {
      running_ = false;
      thread_.join();
    }
    std::lock_guard lock(mutex_);
    return frames_;
  }

 private:
  size_t Count() {
    std::lock_guard lock(mutex_);
    return frames_.size();
  }

  void Run() {
    const QRect whole = page_.rect | map_.rect;
    const int screen = DefaultScreen(display_);
    XShmSegmentInfo shm{};
    XImage* image = XShmCreateImage(display_, DefaultVisual(display_, screen), DefaultDepth(display_, screen),
                                    ZPixmap, nullptr, &shm, whole.width(), whole.height());
    shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * image->height, IPC_CREAT | 0600);
    shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
    shm.readOnly = False;
    XShmAttach(display_, &shm);
    const std::vector<TSpan> pageSpans = Spans(page_, whole.topLeft());
    const std::vector<TSpan> mapSpans = Spans(map_, whole.topLeft());
    for (Clock::time_point next = Clock::now(); running_;) {
      XShmGetImage(display_, RootWindow(display_, screen), image, whole.x(), whole.y(), AllPlanes);
      TFrame frame{Clock::now(), Hash(*image, pageSpans), Hash(*image, mapSpans)};
      {
        std::lock_guard lock(mutex_);
        frames_.push_back(frame);
      }
      // A frame taken late puts the next one a period after it.
      next = std::max(next + kFramePeriod, Clock::now());
      std::this_thread::sleep_until(next);
    }
    XShmDetach(display_, &shm);
    XDestroyImage(image);
    shmdt(shm.shmaddr);
    shmctl(shm.shmid, IPC_RMID, nullptr);
  }

  // The runs of each row of an area outside its holes, in the grabbed
  // picture's pixels.
  struct TSpan {
    int y, x0, x1;  // x1 past the last
  };
  static std::vector<TSpan> Spans(const TArea& area, QPoint origin) {
    std::vector<TSpan> spans;
    for (int y = area.rect.top(); y <= area.rect.bottom(); ++y) {
      int x = area.rect.left();
      while (x <= area.rect.right()) {
        int end = area.rect.right() + 1;
        bool inHole = false;
        for (const QRect& hole : area.holes) {
          if (hole.top() > y || hole.bottom() < y || hole.right() < x) continue;
          if (hole.left() <= x) {
            x = hole.right() + 1;
            inHole = true;
            break;
          }
          end = std::min(end, hole.left());
        }
        if (inHole) continue;
        spans.push_back({y - origin.y(), x - origin.x(), end - origin.x()});
        x = end;
      }
    }
    return spans;
  }
  static uint64_t Hash(const XImage& image, const std::vector<TSpan>& spans) {
    uint64_t hash = 14695981039346656037ull;
    for (const TSpan& span : spans) {
      const auto* row = reinterpret_cast<const uint32_t*>(image.data + span.y * image.bytes_per_line);
      for (int x = span.x0; x < span.x1; ++x) hash = (hash ^ (row[x] & 0xFFFFFFu)) * 1099511628211ull;
    }
    return hash;
  }

  Display* display_;
  TArea page_, map_;
  std::atomic<bool> running_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<TFrame> frames_;
};

// A person's keys and clicks through the display server's test extension;
// each press returns once the server has taken it.
class TXPerson {
 public:
  TXPerson() : display_(XOpenDisplay(nullptr)) {
    int event = 0, error = 0, major = 0, minor = 0;
    if (!display_ || !XTestQueryExtension(display_, &event, &error, &major, &minor)) {
      std::fprintf(stderr, "no display with the test extension\n");
      std::abort();
    }
  }
  ~TXPerson() { XCloseDisplay(display_); }

  void MoveTo(QPoint at) {
    XTestFakeMotionEvent(display_, -1, at.x(), at.y(), CurrentTime);
    XSync(display_, False);
  }
  // A left click at `at`, the mouse then at `away`; the time of the press.
  Clock::time_point Click(QPoint at, QPoint away) {
    MoveTo(at);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XSync(display_, False);
    const Clock::time_point pressed = Clock::now();
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    MoveTo(away);
    return pressed;
  }
  // A key by its X name ("Return", "m"); the time of the press.
  Clock::time_point Key(const char* name) {
    const ::KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(name));
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XSync(display_, False);
    const Clock::time_point pressed = Clock::now();
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XSync(display_, False);
    return pressed;
  }

 private:
  Display* display_;
};

// The loopback engine: the fortunes in pages, each sent kPageDelay after its
// request; the times of the first request and of the last page sent.
struct TEngine {
  TEngine() : server({test::LoopbackHttpServer::Transport::kRawSocket, true}) {
    items = bench::FortuneItems(KESTRUNE_FORTUNES_DIR, server.Url(""), "man", kItems);
    server.Route("/search", [this](const test::HttpRequestRecord& r) {
      auto parameter = [&r](const std::string& name, int otherwise) {
        const size_t at = r.query.find(name);
        return at == std::string::npos ? otherwise : std::atoi(r.query.c_str() + at + name.size());
      };
      {
        std::lock_guard lock(mutex);
        if (!requested) firstRequest = Clock::now();
        requested = true;
      }
      const int total = static_cast<int>(items.size());
      const int start = std::clamp(parameter("start=", 1), 1, total + 1);
      const int count = std::max(0, std::min(parameter("n=", 10), total - start + 1));
      test::HttpReply reply = test::HttpReply::Html(test::WriteResultPage(
          std::vector<test::ResultItem>(items.begin() + (start - 1), items.begin() + (start - 1 + count))));
      std::this_thread::sleep_for(kPageDelay);
      std::lock_guard lock(mutex);
      lastPage = Clock::now();
      return reply;
    });
  }
  void Reset() {
    std::lock_guard lock(mutex);
    requested = false;
  }

  test::LoopbackHttpServer server;
  std::vector<test::ResultItem> items;
  std::mutex mutex;
  bool requested = false;
  Clock::time_point firstRequest, lastPage;
};

// What the frames say of one search or click, in ms from the press.
struct TRun {
  double firstRequest = -1, lastPage = -1;  // searches only
  double handedOver = -1;  // the page handed to the browser control (its load started)
  double pageDrawn = -1, pageComplete = -1, mapFinal = -1;
  double framePeriod = 0;  // the median time between two frames
};

// The first frame from which `value` holds its last frame's value.
template <class Value>
size_t SettledFrom(const std::vector<TFrame>& frames, Value value) {
  size_t from = frames.size() - 1;
  while (from > 0 && value(frames[from - 1]) == value(frames.back())) --from;
  return from;
}

// The frames of a search or a click pressed at `pressed`, whose page was
// handed to the browser control at `handedOver`.
TRun ReadFrames(const std::vector<TFrame>& frames, Clock::time_point pressed, Clock::time_point handedOver) {
  TRun run;
  run.handedOver = Ms(pressed, handedOver);
  if (frames.size() < 3) return run;
  // The page as it was when its new pixels could come.
  size_t before = 0;
  while (before + 1 < frames.size() && frames[before + 1].at <= handedOver) ++before;
  for (size_t i = before + 1; i < frames.size(); ++i) {
    if (frames[i].page != frames[before].page) {
      run.pageDrawn = Ms(pressed, frames[i].at);
      break;
    }
  }
  run.pageComplete = Ms(pressed, frames[SettledFrom(frames, [](const TFrame& f) { return f.page; })].at);
  run.mapFinal = Ms(pressed, frames[SettledFrom(frames, [](const TFrame& f) { return f.map; })].at);
  std::vector<double> periods;
  for (size_t i = 1; i < frames.size(); ++i) periods.push_back(Ms(frames[i - 1].at, frames[i].at));
  std::nth_element(periods.begin(), periods.begin() + periods.size() / 2, periods.end());
  run.framePeriod = periods[periods.size() / 2];
  return run;
}

// The result page's and the map's areas on the screen, the controls over
// the map left out; on the user-interface thread.
std::pair<TArea, TArea> Areas(TFKestruneMain& window) {
  auto global = [](QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
  TArea page{global(window.EmbeddedWB1), {}};
  TArea map{global(window.DrawAndEventMap1), {}};
  for (QWidget* over : {static_cast<QWidget*>(window.IComboBox1), static_cast<QWidget*>(window.querybitmap),
                        static_cast<QWidget*>(window.BBtnSearch), static_cast<QWidget*>(window.BBtnSearch2),
                        static_cast<QWidget*>(window.ListBox1)}) {
    if (over->isVisible()) map.holes.push_back(global(over));
  }
  return {page, map};
}

class TBench {
 public:
  TBench(test::TPerson& person, TFKestruneMain& window, TEngine& engine)
      : person_(person), window_(window), engine_(engine) {
    person_.OnUi([this] {
      QObject::connect(window_.EmbeddedWB1->page(), &QWebEnginePage::loadStarted, window_.EmbeddedWB1, [this] {
        std::lock_guard lock(mutex_);
        loadStarted_ = Clock::now();
      });
    });
  }

  // The window at rest with its page loaded, and a moment more for the
  // screen to show it.
  void WaitForRest() {
    person_.WaitForIdle(window_, std::chrono::seconds(60));
    person_.WaitFor([this] { return window_.EmbeddedWB1->ReadyState() == TEmbeddedBrowser::READYSTATE_COMPLETE; },
                    std::chrono::seconds(30));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  }

  // New query, "man" typed into the box, Enter.
  TRun Search() {
    person_.OnUi([this] {
      TKestruneSession& s = window_.Session();
      s.Config.Settings.askforsave = false;
      s.IBitmapButtonNewClick();
      s.Config.LinksToDownload = kItems;
    });
    WaitForRest();
    const QPoint box = person_.OnUi([this] { return test::Center(window_.IComboBox1); });
    x_.Click(box, box);
    for (const char* letter : {"m", "a", "n"}) x_.Key(letter);
    WaitForRest();
    const auto [page, map] = person_.OnUi([this] { return Areas(window_); });
    engine_.Reset();
    frames_.Start(page, map);
    SetLoadStarted({});
    const Clock::time_point pressed = x_.Key("Return");
    person_.WaitFor([this] { return !window_.Session().SearchRunning() && window_.Session().Project.StepNumber > 0; },
                    std::chrono::seconds(60));
    WaitForRest();
    const std::vector<TFrame> frames = frames_.Stop();
    std::lock_guard lock(engine_.mutex);
    TRun run = ReadFrames(frames, pressed, LoadStarted());
    run.firstRequest = engine_.requested ? Ms(pressed, engine_.firstRequest) : -1;
    run.lastPage = Ms(pressed, engine_.lastPage);
    return run;
  }

  // A click on the map's first word that is no query word; the mouse then
  // leaves the map for the status line.
  TRun Click() {
    struct TTarget {
      QPoint word, away;
      bool found = false;
    };
    const TTarget target = person_.OnUi([this] {
      TTarget t;
      TDrawAndEventMap& map = *window_.DrawAndEventMap1;
      t.away = map.mapToGlobal(QPoint(20, map.height() + 8));
      for (const TKey& key : map.KeyArray()) {
        if ((key.Flags & (KF_QUERY | KF_HIDDEN | KF_EXCLUDED)) != 0 || key.Alpha <= 0) continue;
        t.word = map.mapToGlobal(QPoint(static_cast<int>(key.Left + key.TextWidth / 2.0f),
                                        static_cast<int>(key.Top + key.TextHeight / 2.0f)));
        t.found = true;
        break;
      }
      return t;
    });
    if (!target.found) {
      std::fprintf(stderr, "the map shows no word to click\n");
      return {};
    }
    const auto [page, map] = person_.OnUi([this] { return Areas(window_); });
    frames_.Start(page, map);
    SetLoadStarted({});
    const Clock::time_point pressed = x_.Click(target.word, target.away);
    WaitForRest();
    return ReadFrames(frames_.Stop(), pressed, LoadStarted());
  }

 private:
  // The last page handed to the browser control.
  Clock::time_point LoadStarted() {
    std::lock_guard lock(mutex_);
    return loadStarted_;
  }
  void SetLoadStarted(Clock::time_point at) {
    std::lock_guard lock(mutex_);
    loadStarted_ = at;
  }

  test::TPerson& person_;
  TFKestruneMain& window_;
  TEngine& engine_;
  std::mutex mutex_;
  Clock::time_point loadStarted_;
  TXPerson x_;
  TScreenFrames frames_;
};

// A full CPU load: one busy process per core, while it lives.
class TLoad {
 public:
  TLoad() {
    std::vector<std::string> words{"stress-ng", "--cpu", "0", "--quiet", "--timeout", "600s"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "stress-ng", nullptr, nullptr, argv.data(), environ) != 0) {
      std::fprintf(stderr, "stress-ng cannot be started\n");
      std::abort();
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
  }
  ~TLoad() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = 0;
};

double Median(std::vector<TRun> runs, double TRun::*field) {
  std::vector<double> values;
  for (const TRun& run : runs) values.push_back(run.*field);
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

struct TPart {
  std::string name, loadBefore, loadAfter;
  std::vector<TRun> searches, clicks;
};

// One program block: a search and a click to warm up, then `runs` of each.
TPart Measure(const char* name, int runs, bool loaded) {
  TPart part{name, "", "", {}, {}};
  TEngine engine;
  test::TCopiedProgram copied(engine.server.Url(""));
  test::TPerson::Run([&](test::TPerson& person, TFKestruneMain& window) {
    TBench bench(person, window, engine);
    bench.Search();
    bench.Click();
    std::unique_ptr<TLoad> load;
    if (loaded) load = std::make_unique<TLoad>();
    part.loadBefore = LoadAverage();
    for (int i = 0; i < runs; ++i) {
      part.searches.push_back(bench.Search());
      part.clicks.push_back(bench.Click());
      const TRun& s = part.searches.back();
      const TRun& c = part.clicks.back();
      std::fprintf(stderr, "%s, run %d: search page %.0f ms (last result page %.0f), map %.0f; click page %.0f, map %.0f\n",
                   name, i + 1, s.pageComplete, s.lastPage, s.mapFinal, c.pageComplete, c.mapFinal);
    }
    part.loadAfter = LoadAverage();
  });
  return part;
}

int PageBeforeMap(const std::vector<TRun>& runs) {
  return static_cast<int>(
      std::count_if(runs.begin(), runs.end(), [](const TRun& r) { return r.pageComplete < r.mapFinal; }));
}

void Print(const TPart& part) {
  const std::vector<TRun>& s = part.searches;
  const std::vector<TRun>& c = part.clicks;
  std::printf("\n%s: median of %zu runs; load average %s before, %s after; a frame every %.1f ms\n", part.name.c_str(),
              s.size(), part.loadBefore.c_str(), part.loadAfter.c_str(), Median(s, &TRun::framePeriod));
  std::printf("  %-44s %9.0f ms\n", "Enter -> first request", Median(s, &TRun::firstRequest));
  std::printf("  %-44s %9.0f ms\n", "Enter -> last result page sent", Median(s, &TRun::lastPage));
  std::printf("  %-44s %9.0f ms\n", "Enter -> results page handed over (load)", Median(s, &TRun::handedOver));
  std::printf("  %-44s %9.0f ms\n", "Enter -> results page first drawn", Median(s, &TRun::pageDrawn));
  std::printf("  %-44s %9.0f ms\n", "Enter -> results page complete", Median(s, &TRun::pageComplete));
  std::printf("  %-44s %9.0f ms\n", "Enter -> final map", Median(s, &TRun::mapFinal));
  std::vector<TRun> afterLast = s;
  for (TRun& run : afterLast) run.pageComplete -= run.lastPage;
  const double pageAfterLast = Median(afterLast, &TRun::pageComplete);
  std::printf("  %-44s %9.0f ms   (target <= 150 ms, cores free) %s\n", "last result page -> page complete",
              pageAfterLast, pageAfterLast <= 150.0 ? "met" : "MISSED");
  std::printf("  %-44s %9.0f ms\n", "click -> page handed over (load)", Median(c, &TRun::handedOver));
  std::printf("  %-44s %9.0f ms\n", "click -> page first drawn", Median(c, &TRun::pageDrawn));
  const double clickPage = Median(c, &TRun::pageComplete);
  std::printf("  %-44s %9.0f ms   (target <= 150 ms, cores free) %s\n", "click -> page complete", clickPage,
              clickPage <= 150.0 ? "met" : "MISSED");
  std::printf("  %-44s %9.0f ms\n", "click -> final map", Median(c, &TRun::mapFinal));
  const int searchOrder = PageBeforeMap(s);
  const int clickOrder = PageBeforeMap(c);
  std::printf("  %-44s search %d of %zu, click %d of %zu %s\n", "page complete before the map's final frame",
              searchOrder, s.size(), clickOrder, c.size(),
              searchOrder == static_cast<int>(s.size()) && clickOrder == static_cast<int>(c.size()) ? "(all)" : "");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string which = argc > 1 ? argv[1] : "both";
  if (!std::getenv(kInside)) {
    // On a virtual display of its own, as the end-to-end tests run.
    ::setenv(kInside, "1", 1);
    const std::string script = KESTRUNE_SOURCE_DIR "/tests/support/xvfb_openbox_run.sh";
    std::vector<char*> words{const_cast<char*>("bash"), const_cast<char*>(script.c_str()), argv[0]};
    for (int i = 1; i < argc; ++i) words.push_back(argv[i]);
    words.push_back(nullptr);
    execvp("bash", words.data());
    std::perror("bash");
    return 1;
  }
  if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")) qputenv("QT_LOGGING_RULES", "qt.webenginecontext.info=false");
  DisableWebEngineSandboxForRoot();
  QApplication app(argc, argv);
  std::printf("The program's window on a 1280 x 800 virtual display; a search for \"man\" (%d documents in pages "
              "of 10, %lld ms a page) and a click on a map word, the screen grabbed every %lld ms\n",
              kItems, static_cast<long long>(kPageDelay.count()), static_cast<long long>(kFramePeriod.count()));
  if (which == "both" || which == "quiet") Print(Measure("no load of its own", kQuietRuns, false));
  if (which == "both" || which == "loaded") Print(Measure("beside a full CPU load (stress-ng)", kLoadedRuns, true));
  return 0;
}
