// Saving and opening projects of 1,000, 10,000 and 50,000 documents and 50
// search steps (10 keys each, 300 own words, a phrase per step, 20 scopes, a
// removed link every 50 documents), beside a plain TTagStream walk over the
// same file that reads every tag's bytes and nothing else: the floor any
// reader of the file stands on. The summary after the run prints the times,
// the ratio of the open to the plain read, the read's speed and both against
// their targets (open at most 1 s, the read at least 50 MB/s). Then the
// session's open of the same documents over the shipped English dictionary,
// as the window opens a project: the reset, the read (the dictionaries in
// memory are not read again: the files read are counted), the network fed
// from the documents on a worker while the view waits, and the final map and
// page, against 1 s at 50,000 documents; its time per document at 10,000 and
// 50,000 documents against at most 1.5 times the figure of 1,000 documents.
// The same opens beside a full CPU load (as many busy processes as cores, and
// twice as many), against the one thread's time. Last, the parse of the
// 50,000 documents' feed (as the open feeds the network) in one pass and on 8
// threads, and the ratio of their times.
//
// The documents are real text: titles and 150-character annotations from
// Debian's fortunes-min, as a search gives them. Every figure is one
// measurement (wall and CPU time of the same runs); the file open's growth
// per document is judged against the plain read's growth in the same run.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/project_file.h"
#include "bench/session_bench_support.h"
#include "platform/text.h"

using namespace kestrune;

namespace {

constexpr int32_t kSizes[] = {1000, 10000, 50000};
constexpr int32_t kSteps = 50;
constexpr int32_t kKeysPerStep = 10;
constexpr int32_t kOwnWords = 300;
constexpr int32_t kScopes = 20;

struct TSide {
  TProject project;
  IControlKeys ring;
  TSearchSteps steps{ring, [] { return false; }};
  TPhraseWordDictionary words;
  TProjectFileParts Parts() { return TProjectFileParts{project, steps, words}; }
};

std::u16string FileName() {
  static const std::string name =
      (std::filesystem::temp_directory_path() / ("kestrune_project_bench_" + std::to_string(getpid()) + ".kqp")).string();
  return platform::Utf8ToUtf16(name);
}

// Fortunes of Debian's fortunes-min (fortunes, literature, riddles), each on
// one line, valid UTF-8 only.
const std::vector<std::string>& FortuneTexts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> all;
    for (const char* file : {"/fortunes", "/literature", "/riddles"}) {
      for (std::string text : bench::ReadFortunes(std::string(KESTRUNE_FORTUNES_DIR) + file)) {
        std::replace(text.begin(), text.end(), '\n', ' ');
        std::replace(text.begin(), text.end(), '\t', ' ');
        if (text.size() >= 60 && !platform::Utf8ToUtf16(text).empty()) all.push_back(std::move(text));
      }
    }
    if (all.size() < 100) {
      std::fprintf(stderr, "fortunes-min is missing in %s\n", KESTRUNE_FORTUNES_DIR);
      std::abort();
    }
    return all;
  }();
  return texts;
}

std::unique_ptr<TSide> MakeProject(int32_t documents) {
  auto side = std::make_unique<TSide>();
  for (int32_t i = 0; i < kOwnWords; ++i) side->words.AddWord(u"word" + platform::Utf8ToUtf16(std::to_string(i)), 0, -1);
  for (int32_t s = 0; s < kSteps; ++s) {
    TPhrase phrase;
    phrase.Entries = {{s % kOwnWords, 0, 0}, {(s + 1) % kOwnWords, 0, 0}};
    const int32_t p = TPhraseWordDictionary::kPhraseBase + side->words.AddPhrase(phrase);
    TNNKeys keys;
    for (int32_t k = 0; k < kKeysPerStep - 1; ++k) keys.push_back({(s * 7 + k) % kOwnWords, 1.0f});
    keys.push_back({p, 1.0f});
    side->project.StepKeys.push_back(keys);
  }
  side->project.StepNumber = kSteps;
  const std::vector<std::string>& texts = FortuneTexts();
  for (int32_t d = 0; d < documents; ++d) {
    TMetaSearchList doc;
    doc.Position = d;
    doc.Url = "https://example" + std::to_string(d % 97) + ".org/page/" + std::to_string(d);
    // A title and an annotation as a search gives them: the beginning of a
    // fortune and the 150 characters that follow; past the last fortune a
    // document joins the title of one to the annotation of another.
    const size_t n = texts.size();
    const std::string& first = texts[static_cast<size_t>(d) % n];
    const std::string& second = texts[(static_cast<size_t>(d) + static_cast<size_t>(d) / n * 7919) % n];
    size_t cut = first.find(' ', 40);
    if (cut == std::string::npos) cut = first.size();
    doc.Title = platform::Utf8ToUtf16(first.substr(0, cut));
    size_t from = second.size() > 40 ? second.find(' ', 40) : 0;
    if (from == std::string::npos) from = 0;
    doc.Annotation = platform::Utf8ToUtf16(second.substr(from, 150));
    doc.Label = std::to_string(d) + " - Mojeek";
    doc.Step = 1 + d % kSteps;
    doc.QueryNumber = doc.Step - 1;
    side->project.Documents.push_back(doc);
    if (d % 50 == 0) side->steps.SetMark(d, -1.0f, true);
  }
  for (int32_t s = 0; s < kScopes; ++s) side->project.Scope.Add({{s, 1.0f}, {s + 1, 1.0f}}, {{s + 2, -10000.0f}});
  return side;
}

void BM_SaveProject(benchmark::State& state) {
  auto side = MakeProject(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    if (SaveProject(FileName(), false, side->Parts()) != 0) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveProject)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->Unit(benchmark::kMillisecond);

bool OpenOnce(int32_t documents) {
  TSide side;
  TProjectFileParts parts = side.Parts();
  return OpenProjectFile(FileName(), parts) == TProjectOpen::Loaded &&
         side.project.Documents.size() == static_cast<size_t>(documents);
}

int64_t PlainRead() {
  TFileStreamW file(FileName(), TFileStreamW::fmOpenRead | TFileStreamW::fmShareDenyNone);
  file.Seek(16, TSeekOrigin::soBeginning);
  TTagStream tags(&file);
  std::vector<uint8_t> buffer;
  int64_t total = 0;
  while (tags.Position() < tags.StreamSize() && tags.ReadTag() > 0) {
    buffer.resize(static_cast<size_t>(tags.TagLength()));
    total += tags.Read(buffer.data(), static_cast<int64_t>(buffer.size()));
    tags.LeaveTag();
  }
  return total;
}

void BM_OpenProject(benchmark::State& state) {
  const auto documents = static_cast<int32_t>(state.range(0));
  auto side = MakeProject(documents);
  SaveProject(FileName(), false, side->Parts());
  for (auto _ : state) {
    if (!OpenOnce(documents)) state.SkipWithError("open failed");
  }
}
BENCHMARK(BM_OpenProject)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->Unit(benchmark::kMillisecond);

void BM_PlainTagStreamRead(benchmark::State& state) {
  auto side = MakeProject(static_cast<int32_t>(state.range(0)));
  SaveProject(FileName(), false, side->Parts());
  int64_t bytes = 0;
  for (auto _ : state) bytes = PlainRead();
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_PlainTagStreamRead)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->Unit(benchmark::kMillisecond);

double CpuNow() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// The wall and CPU time (ns) of one run of fn, each the best of ten runs.
struct TTimes {
  double wall = 0, cpu = 0;
};
template <typename F>
TTimes BestTimes(F&& fn) {
  TTimes best{1e300, 1e300};
  for (int i = 0; i < 10; ++i) {
    const double c0 = CpuNow();
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    const double wall = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    best.wall = std::min(best.wall, wall);
    best.cpu = std::min(best.cpu, CpuNow() - c0);
  }
  return best;
}

template <typename F>
double BestNs(F&& fn) {
  auto best = std::chrono::nanoseconds::max();
  for (int i = 0; i < 10; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    best = std::min(best, std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0));
  }
  return static_cast<double>(best.count());
}

const char* Met(bool met) { return met ? "met" : "MISSED"; }

// The time per document against the figure of the smallest project.
void PrintPerDocument(const char* what, double ms, int32_t documents, double& atFirstSize) {
  const double perDocument = ms * 1000.0 / documents;  // microseconds
  if (documents == kSizes[0]) {
    atFirstSize = perDocument;
    std::printf("  %s: %.3f us a document\n", what, perDocument);
    return;
  }
  std::printf("  %s: %.3f us a document, %.2f times the figure of %d documents (target <= 1.5: %s)\n", what,
              perDocument, perDocument / atFirstSize, kSizes[0], Met(perDocument <= 1.5 * atFirstSize));
}

// The file open's time per document grows as the plain read of the same
// file grows (a file that outgrows the cache slows both): the open's growth
// over the smallest project is held against the read's own, in this run.
void PrintSummary(int32_t documents, double& openAtFirstSize, double& plainAtFirstSize) {
  auto side = MakeProject(documents);
  const double save = BestNs([&] { SaveProject(FileName(), false, side->Parts()); });
  const auto size = static_cast<double>(std::filesystem::file_size(std::filesystem::path(platform::Utf16ToUtf8(FileName()))));
  bool opened = true;
  const TTimes open = BestTimes([&] { opened = OpenOnce(documents) && opened; });
  const TTimes plain = BestTimes([] { PlainRead(); });
  const double readMBs = size / (open.wall / 1e9) / 1e6;
  std::printf("Project of %d documents of real text, %d steps, %.0f KB: save %.2f ms, open %.2f ms wall %.2f ms CPU (%s), "
              "plain TTagStream read %.3f ms wall %.3f ms CPU\n",
              documents, kSteps, size / 1024, save / 1e6, open.wall / 1e6, open.cpu / 1e6, opened ? "loaded" : "FAILED",
              plain.wall / 1e6, plain.cpu / 1e6);
  std::printf("  ratio open/plain read %.1f; open reads %.1f MB/s (target >= 50: %s); open %.2f ms (target <= 1000: %s)\n",
              open.wall / plain.wall, readMBs, Met(readMBs >= 50), open.wall / 1e6, Met(open.wall <= 1e9));
  const double openPer = open.wall / documents, plainPer = plain.wall / documents;
  if (documents == kSizes[0]) {
    openAtFirstSize = openPer;
    plainAtFirstSize = plainPer;
    std::printf("  open: %.3f us a document; plain read %.3f us a document\n", openPer / 1e3, plainPer / 1e3);
  } else {
    const double openGrowth = openPer / openAtFirstSize, plainGrowth = plainPer / plainAtFirstSize;
    std::printf("  open: %.3f us a document, %.2f times the figure of %d documents; the plain read's own growth %.2f; "
                "open's growth over the read's %.2f (target <= 1.5: %s)\n",
                openPer / 1e3, openGrowth, kSizes[0], plainGrowth, openGrowth / plainGrowth,
                Met(openGrowth <= 1.5 * plainGrowth));
  }
  std::filesystem::remove(std::filesystem::path(platform::Utf16ToUtf8(FileName())));
}

// Processes that keep cores busy while they live, as other programs do: each
// spins until it is killed.
class TBusyProcesses {
 public:
  explicit TBusyProcesses(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      const pid_t parent = ::getpid();
      const pid_t pid = ::fork();
      if (pid == 0) {
        // Gone with the benchmark, however it ends.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(0);
        volatile uint64_t n = 0;
        for (;;) n = n + 1;
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~TBusyProcesses() {
    for (const pid_t pid : pids_) ::kill(pid, SIGKILL);
    for (const pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
  }
  TBusyProcesses(const TBusyProcesses&) = delete;
  TBusyProcesses& operator=(const TBusyProcesses&) = delete;

 private:
  std::vector<pid_t> pids_;
};

// The session's open of a project of `documents` documents saved by the
// session itself (its dictionary list names the shipped English dictionary),
// as the window opens one: to the final map and page. With `busy` processes
// keeping cores busy beside it.
void PrintSessionOpen(int32_t documents, double& perDocumentAtFirstSize, int32_t busy = 0) {
  test::TRecordingMainView view;
  std::string root;
  auto session = bench::MakeEnglishSession(view, root);
  TKestruneSession& s = *session;
  s.ContentMap.SetMapSize(view.mapWidth, view.mapHeight);
  auto side = MakeProject(documents);
  const int32_t firstWord = 1000;  // words of the English dictionary as keys
  for (TNNKeys& keys : side->project.StepKeys) {
    for (TNNKey& key : keys) key.Id = firstWord + key.Id % 5000;
  }
  s.Project.StepKeys = side->project.StepKeys;
  s.Project.StepNumber = kSteps;
  for (const TMetaSearchList& d : side->project.Documents) {
    s.Project.IMetaList.AddWord(TProject::MetaListKey(d.Url), 0, -1);
    s.Project.Documents.push_back(d);
  }
  s.ContentMap.Steps().SetValue(kKindQuery, firstWord, kQueryWeight);
  const std::u16string file = platform::Utf8ToUtf16(root + "bench.kqp");
  if (s.SaveProjectFile(file, false, u"") != 0) {
    std::printf("Session open: the project could not be saved\n");
    return;
  }
  // More runs for the smaller projects, whose figures the larger ones are
  // held against. Each run is timed whole, wall and CPU: the medians. The
  // network built by one thread and by up to the machine's threads (as many
  // as the text's size and the idle cores give), the two taking turns (each
  // first every other run) so that both meet the same load; the network
  // files of both are compared byte for byte.
  const int runs = std::clamp(50000 / documents, 5, 21);
  const int32_t threads = TKestruneSession::TNetworkBuild::DefaultThreads();
  bool loaded = true;
  auto median = [](std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  auto networkFiles = [&](const std::string& base) {
    std::string files;
    if (s.IContextMS1.Save(platform::Utf8ToUtf16(base + ".inn")) != 0) return files;
    for (const char* extension : {".inn", ".anw", ".anf"}) {
      std::ifstream in(base + extension, std::ios::binary);
      files.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      files += '|';
    }
    return files;
  };
  const TBusyProcesses load(busy);
  const int64_t readBefore = s.DictionaryFilesRead();
  std::vector<double> walls[2], cpus[2];
  std::string networks[2];
  int32_t ranges = 0;
  for (int run = 0; run < runs; ++run) {
    // Each goes first every other run.
    for (const int side : {run % 2, 1 - run % 2}) {
      s.NetworkBuild.Threads = side == 0 ? 1 : threads;
      const double c0 = CpuNow();
      const auto t0 = std::chrono::steady_clock::now();
      const bool opened = s.OpenProject(file);
      walls[side].push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      cpus[side].push_back((CpuNow() - c0) / 1e6);
      loaded = opened && s.Project.Documents.size() == static_cast<size_t>(documents) && loaded;
      if (side == 1) ranges = s.TextParsing.RangesRead();
      if (run == runs - 1) networks[side] = networkFiles(root + "network" + std::to_string(side));
    }
  }
  const double oneWall = median(walls[0]), oneCpu = median(cpus[0]), open = median(walls[1]), cpu = median(cpus[1]);
  const std::string& oneNetwork = networks[0];
  const std::string& network = networks[1];
  const int64_t read = s.DictionaryFilesRead() - readBefore;
  std::printf("Session open of %d documents of real text to the final map%s (%s): %.1f ms wall, %.1f ms CPU with "
              "up to %d threads (the text read in %d ranges); one thread %.1f ms wall, %.1f ms CPU (%.2f times); "
              "network files %s; dictionary files read during the opens: %lld",
              documents, busy > 0 ? (" beside " + std::to_string(busy) + " busy processes").c_str() : "",
              loaded ? "loaded" : "FAILED", open, cpu, threads, ranges, oneWall, oneCpu, oneWall / open,
              network == oneNetwork && !network.empty() ? "identical" : "DIFFER", static_cast<long long>(read));
  if (busy > 0) {
    std::printf(" (target: not slower than one thread: %s)\n", Met(open <= 1.05 * oneWall));
  } else {
    std::printf(" (target <= %s ms: %s)\n", documents >= 50000 ? "1000" : "-",
                documents >= 50000 ? Met(open <= 1000) : "-");
    PrintPerDocument("session open", open, documents, perDocumentAtFirstSize);
  }
  session.reset();
  std::filesystem::remove_all(root);
}

// The open that a start with a project makes: a session just created (its
// dictionaries loaded) opens a project of 1,000 documents whose dictionary
// list is the one in memory; the same after a word was added to the
// dictionary (dropped again, nothing read), and after a word's flags changed
// (the list read again, as every open after a search did before). Median of
// 5 sessions each, wall and CPU of the open alone.
void PrintFirstOpen() {
  const int32_t documents = kSizes[0];
  std::string file;
  {
    test::TRecordingMainView view;
    std::string root;
    auto session = bench::MakeEnglishSession(view, root);
    auto side = MakeProject(documents);
    for (TNNKeys& keys : side->project.StepKeys) {
      for (TNNKey& key : keys) key.Id = 1000 + key.Id % 5000;
    }
    session->Project.StepKeys = side->project.StepKeys;
    session->Project.StepNumber = kSteps;
    for (const TMetaSearchList& d : side->project.Documents) {
      session->Project.IMetaList.AddWord(TProject::MetaListKey(d.Url), 0, -1);
      session->Project.Documents.push_back(d);
    }
    file = std::filesystem::temp_directory_path().string() + "/kestrune_first_open_" + std::to_string(getpid()) + ".kqp";
    if (session->SaveProjectFile(platform::Utf8ToUtf16(file), false, u"") != 0) return;
    session.reset();
    std::filesystem::remove_all(root);
  }
  struct TFigures {
    double Wall = 0, Cpu = 0;
    int64_t Read = 0;
  };
  auto measure = [&](const std::function<void(TKestruneSession&)>& before) {
    std::vector<double> walls, cpus;
    TFigures figures;
    for (int run = 0; run < 5; ++run) {
      test::TRecordingMainView view;
      std::string root;
      auto session = bench::MakeEnglishSession(view, root);
      before(*session);
      const int64_t read = session->DictionaryFilesRead();
      const double c0 = CpuNow();
      const auto t0 = std::chrono::steady_clock::now();
      session->OpenProjectFile(platform::Utf8ToUtf16(file));
      walls.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      cpus.push_back((CpuNow() - c0) / 1e6);
      figures.Read = session->DictionaryFilesRead() - read;
      session.reset();
      std::filesystem::remove_all(root);
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    figures.Wall = walls[2];
    figures.Cpu = cpus[2];
    return figures;
  };
  const TFigures fresh = measure([](TKestruneSession&) {});
  const TFigures added = measure([](TKestruneSession& s) { s.WordDictionary.AddWord(u"kestrunebenchword", 0, -1); });
  const TFigures flags = measure([](TKestruneSession& s) { s.WordDictionary.GetWord(0)->SetFlags(4); });
  std::printf("First open after the start, %d documents: %.1f ms wall %.1f ms CPU (%lld dictionary files read); "
              "after a word was added %.1f ms wall %.1f ms CPU (%lld read); with the list read again (a word's flags "
              "changed) %.1f ms wall %.1f ms CPU (%lld read)\n",
              documents, fresh.Wall, fresh.Cpu, static_cast<long long>(fresh.Read), added.Wall, added.Cpu,
              static_cast<long long>(added.Read), flags.Wall, flags.Cpu, static_cast<long long>(flags.Read));
  std::filesystem::remove(file);
}

// The feed of a project's documents (title, annotation and address of each,
// then a query) as the session's open parses it, read in one pass and on 8
// threads: wall and CPU time (medians of 3), and the ratio. Every parse starts
// from a freshly loaded session, so that each adds the same words.
void PrintFeedParse(int32_t documents) {
  auto side = MakeProject(documents);
  std::u16string text;
  for (const TMetaSearchList& d : side->project.Documents) {
    text += TKestruneSession::FeedPart(d.Title);
    text += TKestruneSession::FeedPart(d.Annotation);
    text += TKestruneSession::FeedPart(platform::Utf8ToUtf16(d.Url));
  }
  const size_t queryStart = text.size();
  text += TKestruneSession::FeedPart(u"love and money");
  struct TFigures {
    double Wall = 0, Cpu = 0;
    int32_t Words = 0, Variants = 0, DictionaryWords = 0, Ranges = 0;
  };
  auto measure = [&](int32_t threads) {
    std::vector<double> walls, cpus;
    TFigures figures;
    for (int run = 0; run < 3; ++run) {
      test::TRecordingMainView view;
      std::string root;
      auto session = bench::MakeEnglishSession(view, root);
      TITextParsing parser;
      parser.TakeSettings(session->TextParsing);
      parser.SetThreads(threads);
      TITextParsing::TTextReadings kept;
      const double c0 = CpuNow();
      const auto t0 = std::chrono::steady_clock::now();
      parser.ParseWithQuery(text, queryStart, &kept);
      walls.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      cpus.push_back((CpuNow() - c0) / 1e6);
      figures.Words = parser.ParsingText().WordCount;
      figures.Variants = parser.ParsingText().VariantCount;
      figures.DictionaryWords = session->WordDictionary.Count();
      figures.Ranges = parser.RangesRead();
      session.reset();
      std::filesystem::remove_all(root);
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    figures.Wall = walls[1];
    figures.Cpu = cpus[1];
    return figures;
  };
  const TFigures one = measure(1);
  const TFigures eight = measure(8);
  const bool same = one.Words == eight.Words && one.Variants == eight.Variants &&
                    one.DictionaryWords == eight.DictionaryWords;
  std::printf("Feed parse of %d documents (%zu units): one pass %.1f ms wall, %.1f ms CPU; 8 threads (%d ranges) "
              "%.1f ms wall, %.1f ms CPU; wall one pass / 8 threads = %.2f, CPU 8 threads / one pass = %.2f "
              "(words, readings and dictionary alike: %s)\n",
              documents, text.size(), one.Wall, one.Cpu, eight.Ranges, eight.Wall, eight.Cpu, one.Wall / eight.Wall,
              eight.Cpu / one.Cpu, same ? "yes" : "NO");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  double openAtFirstSize = 0, plainAtFirstSize = 0, sessionAtFirstSize = 0;
  benchmark::RunSpecifiedBenchmarks();
  for (const int32_t documents : kSizes) PrintSummary(documents, openAtFirstSize, plainAtFirstSize);
  PrintFirstOpen();
  for (const int32_t documents : kSizes) PrintSessionOpen(documents, sessionAtFirstSize);
  const auto cores = static_cast<int32_t>(std::max(std::thread::hardware_concurrency(), 1u));
  for (const int32_t busy : {cores, 2 * cores}) {
    for (const int32_t documents : {kSizes[1], kSizes[2]}) PrintSessionOpen(documents, sessionAtFirstSize, busy);
  }
  PrintFeedParse(kSizes[2]);
  benchmark::Shutdown();
  return 0;
}
