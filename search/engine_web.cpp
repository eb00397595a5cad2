// EngineWeb: construction, the search thread, the query URLs and the storing
// of result items.
#include "search/engine_web.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>

#include "core/log_file.h"
#include "core/message_strings.h"
#include "platform/files.h"
#include "platform/text.h"
#include "search/automatic_get_results.h"
#include "search/engine_partners.h"
#include "search/http_read.h"
#include "search/query_url.h"

namespace kestrune {

namespace {

std::string Decimal(int32_t value) { return std::to_string(value); }

// How the reader's last Get failed as a page of the search: a status of 400
// or more is an error answer whatever the reader made of it.
TDownloadFailure DownloadFailureOf(const THttpRead& http) {
  // The status is checked before the cause, so a reply of 400 or more is an HttpError even when
  // the reader reports no failure. A read or request failure splits on TimedOut; any other cause
  // counts as Unreachable.
  if (http.StatusCode() >= 400) return TDownloadFailure::HttpError;
  switch (http.FailureCause()) {
    case hfNone: return TDownloadFailure::None;
    case hfStatus: return TDownloadFailure::HttpError;
    case hfRead: return http.TimedOut() ? TDownloadFailure::TimedOut : TDownloadFailure::Cut;
    case hfRequest: return http.TimedOut() ? TDownloadFailure::TimedOut : TDownloadFailure::Unreachable;
    default: return TDownloadFailure::Unreachable;
  }
}

// The log's and the error text's words for a failure.
std::string DownloadFailureText(TDownloadFailure failure, int32_t status) {
  // Execute calls this only for a failure other than None, so the default text stands for
  // Unreachable.
  switch (failure) {
    case TDownloadFailure::TimedOut: return "The engine did not answer in time.";
    case TDownloadFailure::HttpError: return "The engine answered with the status " + Decimal(status) + ".";
    case TDownloadFailure::Cut: return "The engine's answer broke off.";
    default: return "No Internet connection.";
  }
}

}  // namespace

// seen_ matches URLs exactly as written, so addresses differing only in case are distinct items.
// The parser builds its tag table, which the recovery's tag tree reads. The local address is read
// once here for $ip_addr in every query URL.
EngineWeb::EngineWeb()
    : seen_(std::make_unique<TIWordDictionary>()),
      http_(std::make_unique<THttpRead>()),
      parser_(std::make_unique<TIHTMLParser>()),
      recovery_(std::make_unique<TAutomaticGetResults>()) {
  seen_->SetCaseSensitivity(true);
  seen_->SetMorphologyEnable(false);
  parser_->BuildTagTable = true;
  recovery_->SetEngine(this);
  localIp_ = GetIP();
}

// Shutdown ends and joins the worker before the settings are cleared.
EngineWeb::~EngineWeb() {
  Shutdown();
  ClearSettings();
}

// ---- the thread ----

void EngineWeb::EnsureWorker() {
  // At most one worker is started, and none after termination. The caller waits until the worker
  // has stored its thread id, so workerTid_ is set once this returns.
  if (worker_.joinable() || Terminated()) return;
  worker_ = std::thread([this] {
    {
      std::lock_guard lock(threadMutex_);
      workerTid_.store(static_cast<int64_t>(::gettid()));
    }
    threadCv_.notify_all();
    Execute();
  });
  std::unique_lock lock(threadMutex_);
  threadCv_.wait(lock, [this] { return workerTid_.load() != 0; });
}

// The flag is set under the mutex before the notify, so a worker about to wait still sees it
// through the wait's predicate.
void EngineWeb::SignalStart() {
  {
    std::lock_guard lock(threadMutex_);
    startSignal_ = true;
  }
  threadCv_.notify_all();
}

// Consuming the flag makes one signal run one search; false after termination ends Execute's loop.
bool EngineWeb::WaitForStart() {
  std::unique_lock lock(threadMutex_);
  threadCv_.wait(lock, [this] { return startSignal_ || Terminated(); });
  if (Terminated()) return false;
  startSignal_ = false;
  return true;
}

// busy_ is cleared under the mutex so WaitUntilIdle's predicate cannot miss it; OnSearchDone runs
// afterwards on the worker thread.
void EngineWeb::FinishBusy() {
  {
    std::lock_guard lock(threadMutex_);
    busy_.store(0, std::memory_order_release);
  }
  threadCv_.notify_all();
  if (OnSearchDone) OnSearchDone();
}

// A negative wait counts as zero; returns true once the engine is idle.
bool EngineWeb::WaitUntilIdle(int32_t ms) {
  std::unique_lock lock(threadMutex_);
  return threadCv_.wait_for(lock, std::chrono::milliseconds(ms < 0 ? 0 : ms), [this] { return !Busy(); });
}

void EngineWeb::Shutdown() {
  {
    std::lock_guard lock(threadMutex_);
    terminated_.store(true, std::memory_order_release);
  }
  threadCv_.notify_all();
  if (!worker_.joinable()) return;
  if (worker_.get_id() == std::this_thread::get_id()) {
    worker_.detach();  // a hook of the worker asked for the end: it leaves its loop
    return;
  }
  // A download that began just before the flag was raised is aborted too.
  while (Busy()) {
    stop_.store(true);
    http_->CloseRequest();
    if (WaitUntilIdle(20)) break;
  }
  worker_.join();
}

// url and previousAccepted refer to members, so a search resumed after a proxy login starts again
// from the failed page with its counts. A search ends on a stop, a failure, an empty body, no
// pages left, a page that did not raise acceptedCount_, or an empty next address.
void EngineWeb::Execute() {
  while (WaitForStart()) {
    std::string& url = loopUrl_;
    int32_t& previousAccepted = previousAccepted_;
    do {
      if (stop_ || stopped_ || Terminated()) break;
      LogFile.Log("Connected to :" + url);
      const bool received = http_->Get(url, true);
      // A user's stop or termination during the download drops the page unprocessed.
      if (stopped_ || Terminated()) break;
      // A body over the reader's limit is a failure of the search.
      if (!received && http_->FailureCause() == hfTooLarge) {
        PageTooLarge();
        break;
      }
      // A failed page ends the search; the items of the pages before stay.
      const TDownloadFailure failure = DownloadFailureOf(*http_);
      if (failure != TDownloadFailure::None) {
        downloadFailure_ = failure;
        downloadFailureStatus_ = http_->StatusCode();
        const std::string text = DownloadFailureText(failure, downloadFailureStatus_);
        // The failure becomes the search's status only when no item was stored; items from earlier
        // pages leave the status as it was.
        if (itemCount_ == 0) {
          status_ = kStatusNoConnection;
          errorText_ = text;
        }
        // A proxy that wants a login: once it has one, the search can go on
        // from this page.
        resumable_ = failure == TDownloadFailure::HttpError && downloadFailureStatus_ == 407;
        nextUrl_.clear();
        LogFile.Log(text);
        break;
      }
      if (!received) {
        // A reply without a body ends the search quietly.
        LogFile.Log("Reply from: " + url);
        LogFile.Log("Size file 0");
        break;
      }
      LogFile.Log("Reply from: " + url);
      // Links resolve against the page's own address: the final one after a
      // redirect, else the address asked for as written.
      const std::vector<uint8_t>& body = http_->Body.Bytes();
      ProcessPageText(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()),
                      http_->Redirected() ? http_->EffectiveUrl() : url);
      if (stop_ || stopped_) break;
      // pagesLeft_ comes from SetUrlCount; at zero the page just processed was the last allowed.
      if (pagesLeft_ == 0) {
        LogFile.Log("Count queries 0.Finished.Count url : " + Decimal(acceptedCount_));
        break;
      }
      --pagesLeft_;
      // A page that left acceptedCount_ where the previous one had it ends the search.
      if (acceptedCount_ == previousAccepted) {
        LogFile.Log("Finished.Count url : " + Decimal(acceptedCount_));
        break;
      }
      previousAccepted = acceptedCount_;
      url = nextUrl_;
      LogFile.Log("Count url : " + Decimal(acceptedCount_));
    } while (!url.empty());

    // A resumable search keeps its seen URLs, so pages after the login still recognise items
    // already stored.
    if (!resumable_) seen_->Clear();
    // Missing template parts are noted only for a search that ran to its own end.
    if (!stopped_ && !resumable_) NoteMissingParts();
    LogFile.Log("MetaSearch finished .Count url : " + Decimal(itemCount_));
    // The result array is trimmed to the items actually stored.
    searchResults_.resize(static_cast<size_t>(itemCount_));
    FinishBusy();
  }
}

// fallback_ is cleared so the first page of a search tries the template again.
void EngineWeb::ResetPageState() {
  fallback_ = false;
  recovery_->ResetCount();
  acceptedCount_ = 0;
  nextUrl_.clear();
  pageCounter_ = 0;
  progressCount_ = 0;
  cutParts_ = TCutParts();
}

void EngineWeb::ProcessPageText(std::string_view bytes, std::string_view url) {
  try {
    pageUrl_ = std::string(url);
    std::string page(bytes);
    // The stop string is looked for in the raw page before parsing; a page that holds it never
    // goes to recovery.
    const bool stopStringFound = FindStopString(page);
    parser_->Clear();
    parser_->Parse(page);
    if (stopped_) return;  // a user's stop keeps what was stored
    // Once recovery has stored items, every later page of the search goes to recovery directly.
    if (fallback_) {
      RecoverPage();
      return;
    }
    // Recovery runs only when the template took no item, the user did not stop, no stop string was
    // found and status_ is below kStatusNoConnection. If items are stored afterwards, the search
    // switches to recovery; otherwise the template miss is noted.
    if (Parse() == 0 && !stopped_ && !stopStringFound && status_ < kStatusNoConnection) {
      RecoverPage();
      if (itemCount_ > 0) {
        fallback_ = true;
      } else {
        NoteTemplateMiss();
      }
      return;
    }
    NoteRepeatedPage();
  } catch (const std::bad_alloc&) {
    parser_->Clear();  // gives the page's memory back
    PageTooLarge();
  }
}

// Clearing nextUrl_ and raising stop_ make Execute end the search after this page.
void EngineWeb::PageTooLarge() {
  status_ = kStatusError;
  errorText_ = platform::Utf16ToUtf8(message_texts::kPageTooLarge);
  stop_ = true;
  nextUrl_.clear();
  LogFile.Log(errorText_);
}

void EngineWeb::RecoverPage() {
  // nextUrl_ is cleared first, so a page that fills the array leaves no next address.
  nextUrl_.clear();
  const int32_t before = itemCount_;
  recovery_->CorrectTemplate();
  // The page counts as full; what it brought decides whether the next one is
  // worth fetching. A full result array ends the search.
  const bool full = itemCount_ >= static_cast<int32_t>(searchResults_.size());
  stop_ = full;
  pageCount_ = itemCount_ - before;
  repeatsOnPage_ = 0;
  // The page counts as a full quota. With quota 10, acceptedCount_ goes from 20 to 30, so Execute
  // sees it grow and fetches the next page.
  acceptedCount_ += pageQuota_;
  if (!full) CreateNextLink();
}

void EngineWeb::NoteTemplateMiss() {
  // Only the first miss of a search is kept, and none during a stop. The page must hold at least
  // kResultLikeLinks links of the result shape; fewer reads as an engine that found nothing.
  if (!templateMiss_.Key.empty() || StopRequested()) return;
  const int32_t links = recovery_->ResultLikeLinks();
  if (links < kResultLikeLinks) return;  // the engine found nothing
  // The first tag that found nothing, in the order the cutting looks.
  const TEngineTemplate& t = template_;
  // The key names the first cutting step that failed. For example, with the list's begin and end
  // found but no item begun, it is BeginItemTag; with items begun and a URL tag set, it is
  // BeginItemURLTag.
  const char* key = !pageCut_.ListBegin                ? "BeginItemsListTag"
                    : !pageCut_.ListEnd                ? "EndItemsListTag"
                    : pageCut_.ItemBegins == 0         ? "BeginItemTag"
                    : !t.BeginItemURLTag.Name.empty() ? "BeginItemURLTag"
                                                       : "BeginItemTag";  // its items hold no link taken
  const TEngineTemplate::TKeyPlace place = t.Place(key);
  templateMiss_ = {TTemplateMiss::TWhat::NoItems, place.Key, place.Line, links};
  LogFile.Log("The template of " + EngineName() + " cut no item from a page with " + Decimal(links) +
              " links like result items: its key " + place.Key + " finds nothing there");
}

void EngineWeb::NoteRepeatedPage() {
  // Noted only on the second page, where pageCounter_ is 1 after the first next address, once the
  // page had items and repeatsOnPage_ reached pageCount_.
  if (!templateMiss_.Key.empty() || pageCounter_ != 1 || pageCount_ == 0 || repeatsOnPage_ < pageCount_) return;
  const TEngineTemplate::TKeyPlace place = template_.Place("NextQuery");
  templateMiss_ = {TTemplateMiss::TWhat::PageRepeats, place.Key, place.Line, 0};
  LogFile.Log("The second page of " + EngineName() + " held only items of the first: its key " + place.Key +
              " may not give the next page");
}

void EngineWeb::NoteMissingParts() {
  // Needs items cut. None titled names the title key; annotation pairs set but no item annotated
  // names the annotation key; otherwise nothing is noted.
  if (!templateMiss_.Key.empty() || cutParts_.Items == 0 || StopRequested()) return;
  const char* key = cutParts_.Titled == 0                                                  ? "BeginItemTitleTag"
                    : template_.AnnotationPairCount > 0 && cutParts_.Annotated == 0 ? "BeginItemAnnotationTag"
                                                                                            : nullptr;
  if (!key) return;
  const TEngineTemplate::TKeyPlace place = template_.Place(key);
  templateMiss_ = {TTemplateMiss::TWhat::NoPart, place.Key, place.Line, 0};
  LogFile.Log("The template of " + EngineName() + " took " + Decimal(cutParts_.Items) + " items, but its key " +
              place.Key + " finds nothing in them");
}

std::string EngineWeb::DownloadFailureKey() const {
  if (downloadFailure_ == TDownloadFailure::None) return {};
  // Before any next page was built, the failed request came from MainQuery; after that, from
  // NextQuery.
  return template_.Place(pageCounter_ == 0 ? "MainQuery" : "NextQuery").Key;
}

const char* EngineWeb::FirstMissingKey() const {
  const TEngineTemplate& t = template_;
  // The annotation pair only after a fault of the reading.
  const std::pair<bool, const char*> required[] = {
      {t.MainQuery.empty(), "MainQuery"},
      {t.CountUrlOnSite.empty(), "CountUrlOnSite"},
      {t.Format.empty(), "format"},
      {t.BeginItemTag.Name.empty(), "BeginItemTag"},
      {t.EndItemTag.Name.empty(), "EndItemTag"},
      {t.BeginItemTitleTag.Name.empty(), "BeginItemTitleTag"},
      {t.EndItemTitleTag.Name.empty(), "EndItemTitleTag"},
      {unpairedAnnotations_ != nullptr, unpairedAnnotations_},
      {!(t.AnnotationPairCount > 0 || status_ == kStatusOk), "BeginItemAnnotationTag"},
  };
  // The first key found missing in the listed order is reported; the unpaired-annotations entry
  // reports its own text as the key.
  for (const auto& [missing, key] : required) {
    if (missing) return key;
  }
  return nullptr;
}

bool EngineWeb::PrepareSearch(std::u16string_view query, std::u16string& firstUrl) {
  // A busy engine refuses a new search without touching its state. A fault of the reading wins
  // over a missing key, which is recorded only when no fault was.
  if (Busy()) return false;
  if (templateFault_.Unusable()) {
    status_ = kStatusTemplate;
    errorText_ = "Wrong file template for engine " + EngineName();
    return false;
  }
  if (const char* key = FirstMissingKey()) {
    status_ = kStatusTemplate;
    errorText_ = "Wrong file template for engine " + EngineName();
    // A fault of the reading said why already.
    if (templateFault_.Kind == TTemplateFault::TKind::None) {
      templateFault_ = {TTemplateFault::TKind::MissingKey, key, 0, {}};
    }
    return false;
  }
  itemCount_ = 0;
  itemsAdded_ = 0;
  downloadFailure_ = TDownloadFailure::None;
  downloadFailureStatus_ = 0;
  templateMiss_ = TTemplateMiss();
  resumable_ = false;
  try {
    // One empty slot per wanted item, none for a negative count; a failed allocation leaves no
    // array and an error status.
    searchResults_.assign(static_cast<size_t>(std::max(wantedTotal_, 0)), TMetaSearchList{});
  } catch (const std::bad_alloc&) {
    searchResults_.clear();
    status_ = kStatusError;
    errorText_ = "Error";
    return false;
  }
  stop_ = false;
  firstUrl_ = CreateQueryUrl(query);
  // CreateQueryUrl signals failure through stop_ or an empty address, hence stop_ is cleared
  // before it.
  if (stop_ || firstUrl_.empty()) {
    searchResults_.clear();
    return false;
  }
  firstUrl = platform::Utf8ToUtf16(firstUrl_);
  // queryCounter_ stamps each stored item's QueryNumber with the search it came from.
  ++queryCounter_;
  stop_ = false;
  stopped_ = false;
  seen_->Clear();  // a search of its own, also when it runs without the worker
  ResetPageState();
  loopUrl_ = firstUrl_;
  previousAccepted_ = 0;
  return true;
}

bool EngineWeb::StartSearch(std::u16string_view query, std::u16string& firstUrl) {
  if (Terminated() || !PrepareSearch(query, firstUrl)) return false;
  EnsureWorker();
  // busy_ is raised before the signal so Busy() is already true when this returns; FinishBusy
  // lowers it.
  busy_.store(-1, std::memory_order_release);
  SignalStart();
  return true;
}

bool EngineWeb::ResumeSearch() {
  // Only a search that ended on a proxy's 407 can resume. The array grows to at least the items
  // found and keeps them: 12 found with 30 wanted gives 30 slots with the 12 in place. The worker
  // restarts from loopUrl_, still the failed page.
  if (Terminated() || Busy() || !resumable_) return false;
  try {
    // Room again for the items still wanted after those found.
    searchResults_.resize(static_cast<size_t>(std::max(wantedTotal_, itemCount_)));
  } catch (const std::bad_alloc&) {
    return false;
  }
  resumable_ = false;
  if (status_ == kStatusNoConnection) {
    status_ = kStatusOk;
    errorText_.clear();
  }
  downloadFailure_ = TDownloadFailure::None;
  downloadFailureStatus_ = 0;
  stop_ = false;
  stopped_ = false;
  LogFile.Log("The search goes on at " + loopUrl_);
  EnsureWorker();
  busy_.store(-1, std::memory_order_release);
  SignalStart();
  return true;
}

int32_t EngineWeb::ProcessPage(std::string_view bytes, std::string_view url) {
  // Runs on the caller's thread, so it is refused with -1 while the worker is busy; it returns the
  // running item count.
  if (Busy()) return -1;
  ProcessPageText(bytes, url);
  return itemCount_;
}

void EngineWeb::StopSearch() {
  if (!Busy()) return;
  // stopped_ marks a user's stop, so the stored items stay and no missing parts are noted; closing
  // the request cuts a download in progress.
  stop_ = true;
  stopped_ = true;
  LogFile.Log("Stop MetaSearch in thread - " + std::to_string(workerTid_.load()));
  http_->CloseRequest();
}

bool EngineWeb::Reset() {
  if (Busy()) return false;
  pagesLeft_ = 0;
  queryCounter_ = 0;
  seen_->Clear();
  ClearSettings();
  return true;
}

// ---- quotas and query URLs ----

bool EngineWeb::SetUrlCount(int32_t n) {
  if (Busy()) return false;
  resumable_ = false;
  stop_ = false;
  itemCount_ = 0;
  wantedTotal_ = n;
  progressBase_ = n;
  remaining_ = n;
  // The quota depends on the links still wanted, which do not change here:
  // every page takes the same quota; one page more than the quotas need,
  // counted in 64 bits and held to what the counter can take.
  int64_t pages = 0;
  if (n > 0) {
    SetCurrentTakeUrl();
    // Example: 25 wanted with a quota of 10 need 3 pages, so pagesLeft_ is 4. A failed quota gives
    // 1 page and 2 left; no items wanted leaves 1.
    pages = (stop_ || pageQuota_ <= 0) ? 1 : (int64_t{n} + pageQuota_ - 1) / pageQuota_;
  }
  pagesLeft_ = static_cast<int32_t>(std::min<int64_t>(pages + 1, INT32_MAX));
  return true;
}

// Takes the first count not above remaining_: counts 100, 50, 10 with 30 remaining give 10. When
// none fits, pageQuota_ keeps its earlier value, so the error below fires only when no quota was
// ever set and an item is still wanted.
void EngineWeb::SetCurrentTakeUrl() {
  for (const int32_t count : template_.CountUrlOnSite) {
    if (count <= remaining_) {
      pageQuota_ = count;
      break;
    }
  }
  if (pageQuota_ == 0 && remaining_ >= 1) {
    const std::string text = "Mistake " + std::to_string(platform::LastError()) +
                             ".Wrong key \"CountUrlOnSite\" in file template for engine " + EngineName();
    LogFile.Log(text);
    LogFile.Log("Error in procedure EngineWeb.SetCurrentTakeUrl ");
    status_ = kStatusTemplate;
    stop_ = true;
    errorText_ = text;
    // A fault of the reading, or a missing key, says more than the count.
    if (templateFault_.Kind == TTemplateFault::TKind::None) {
      const char* missing = FirstMissingKey();
      templateFault_ = missing ? TTemplateFault{TTemplateFault::TKind::MissingKey, missing, 0, {}}
                               : TTemplateFault{TTemplateFault::TKind::BadValue, "CountUrlOnSite", 0, {}};
    }
  }
}

std::string EngineWeb::BuildMainUrl(std::string_view encodedQuery, int32_t quota, std::string_view ip) const {
  const std::string count = Decimal(quota);
  return ReplacePlaceholders(template_.MainQuery, {{"$ip_addr", ip, true},
                                                   {"$main_query", encodedQuery, true},
                                                   {"$Count_Url", count, true},
                                                   {"$begun_pad_id", kPartnerPadId, true},
                                                   {"$aff_id", kPartnerAffiliateId, true},
                                                   {"$at", kPartnerId, true}});
}

std::string EngineWeb::CreateQueryUrl(std::u16string_view query) {
  try {
    // The encoded query is kept in encodedQuery_ for the next-page addresses. A throw leaves an
    // empty address with stop_ raised, which PrepareSearch takes as a refusal.
    encodedQuery_ = EncodeQueryText(query, template_.Format);
    SetCurrentTakeUrl();
    return BuildMainUrl(encodedQuery_, pageQuota_, localIp_);
  } catch (const std::exception&) {
    status_ = kStatusError;
    errorText_ = "Error ";
    stop_ = true;
    return {};
  }
}

std::string EngineWeb::QueryUrlFor(std::u16string_view query) const {
  // Changes no state. The quota is the first count not above wantedTotal_, else the last count,
  // else 0; counts 100, 50, 10 with 5 wanted give 10. A throw gives an empty address.
  const std::vector<int32_t>& counts = template_.CountUrlOnSite;
  int32_t quota = counts.empty() ? 0 : counts.back();
  for (const int32_t count : counts) {
    if (count <= wantedTotal_) {
      quota = count;
      break;
    }
  }
  try {
    return BuildMainUrl(EncodeQueryText(query, template_.Format), quota, localIp_);
  } catch (const std::exception&) {
    return {};
  }
}

std::string EngineWeb::BuildNextUrl(std::string_view encodedQuery, std::string_view ip, int32_t quota,
                                    int32_t accepted, int32_t page) const {
  // Example: page 1 after 10 accepted fills $number_page 1, $inc_number_page 2 and $next_results
  // 11.
  const std::string count = Decimal(quota);
  const std::string links = Decimal(accepted);
  const std::string pageText = Decimal(page);
  const std::string incPage = Decimal(page + 1);
  const std::string nextResults = Decimal(accepted + 1);
  return ReplacePlaceholders(template_.NextQuery, {{"$next_query", encodedQuery, false},
                                                   {"$ip_addr", ip, false},
                                                   {"$Count_Url", count, false},
                                                   {"$number_links", links, false},
                                                   {"$number_page", pageText, false},
                                                   {"$inc_number_page", incPage, false},
                                                   {"$next_results", nextResults, false},
                                                   {"$begun_pad_id", kPartnerPadId, true},
                                                   {"$aff_id", kPartnerAffiliateId, true},
                                                   {"$at", kPartnerId, true}});
}

TTemplateFault EngineWeb::CheckQueryPatterns() const {
  // Filled as a search would fill them: a plain query, a page of ten, the
  // second page. A token the registry did not give stays in the pattern,
  // as it always did, and is no fault here.
  constexpr std::string_view kQuery = "kestrune";
  constexpr std::string_view kIp = "192.0.2.1";
  std::string mainUrl = BuildMainUrl(kQuery, 10, kIp);
  for (const std::string_view own : OwnMainPlaceholders()) {
    // Placeholders of other engine kinds are filled with the query, so a template that places the
    // query under one of them does not fail as an unknown name.
    for (size_t at; (at = FindNoCase(mainUrl, own)) != std::string::npos;) mainUrl.replace(at, own.size(), kQuery);
  }
  const std::string nextUrl = BuildNextUrl(kQuery, kIp, 10, 10, 1);
  const struct {
    const std::string& pattern;
    const std::string& filled;
    const char* key;
    int32_t line;
  } patterns[] = {{template_.MainQuery, mainUrl, "MainQuery", template_.Place("MainQuery").Line},
                  {template_.NextQuery, nextUrl, "NextQuery", template_.Place("NextQuery").Line}};
  for (const auto& p : patterns) {
    if (p.pattern.empty()) continue;  // missing: told when a search needs it
    std::string withoutToken = p.filled;
    // 15 is the length of "$Security_Token". The token is filled in only at request time, so it is
    // replaced here to stay out of both checks below.
    for (size_t at; (at = FindNoCase(withoutToken, "$Security_Token")) != std::string::npos;) {
      withoutToken.replace(at, 15, "token");
    }
    // The first $name left after filling is reported before the address is checked.
    const std::string unknown = FirstDollarName(withoutToken);
    if (!unknown.empty()) return {TTemplateFault::TKind::UnknownPlaceholder, p.key, p.line, unknown};
    if (!IsUsableUrl(withoutToken)) return {TTemplateFault::TKind::BadAddress, p.key, p.line, p.pattern};
  }
  // The query goes into the main query; an engine of another kind may put
  // it there under a name of its own.
  bool queryPlaced = FindNoCase(template_.MainQuery, "$main_query") != std::string::npos;
  for (const std::string_view own : OwnMainPlaceholders()) {
    queryPlaced = queryPlaced || FindNoCase(template_.MainQuery, own) != std::string::npos;
  }
  if (!template_.MainQuery.empty() && !queryPlaced) {
    return {TTemplateFault::TKind::NoQueryPlaceholder, "MainQuery", template_.Place("MainQuery").Line, {}};
  }
  return {};
}


bool IsUsableUrl(std::string_view url) {
  if (url.empty()) return false;
  const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
  for (size_t i = 0; i < url.size(); ++i) {
    const auto byte = static_cast<unsigned char>(url[i]);
    if (byte <= 0x20 || byte == 0x7F) return false;
    if (url[i] == '%' && (i + 2 >= url.size() || !hex(url[i + 1]) || !hex(url[i + 2]))) return false;
  }
  const std::string host = GetUrlHost(url);
  if (host.empty()) return false;
  for (const char c : host) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letter && c != '-' && c != '.' && c != '_') return false;
  }
  // The port, when one is written: 1 to 65535.
  std::string_view rest = url;
  if (StartsWithNoCase(rest, "http://")) rest.remove_prefix(7);
  else if (StartsWithNoCase(rest, "https://")) rest.remove_prefix(8);
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  const size_t colon = authority.find(':');
  if (colon == std::string_view::npos) return true;
  const std::string_view digits = authority.substr(colon + 1);
  if (digits.empty() || digits.size() > 5) return false;
  int32_t port = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    port = port * 10 + (c - '0');
  }
  return port >= 1 && port <= 65535;
}

std::string FirstDollarName(std::string_view url) {
  const auto nameChar = [](char c, bool first) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (!first && c >= '0' && c <= '9');
  };
  // A name starts with a letter or underscore after '$' and may go on with digits too, so "$5" is
  // skipped. Example: "a?q=$main_query&x" returns "$main_query", dollar included.
  for (size_t i = 0; i + 1 < url.size(); ++i) {
    if (url[i] != '$' || !nameChar(url[i + 1], true)) continue;
    size_t end = i + 1;
    while (end < url.size() && nameChar(url[end], false)) ++end;
    return std::string(url.substr(i, end - i));
  }
  return {};
}

void EngineWeb::CreateNextLink() {
  try {
    // No next page once the accepted count equals the wanted total.
    if (acceptedCount_ == wantedTotal_) return;
    // A short page whose items were all repeats ends the search; any other short page counts as a
    // full quota. Example: quota 10, 7 items and 2 repeats make pageCount_ 10, and remaining_
    // drops from 30 to 20 before the quota is chosen again.
    if (pageCount_ < pageQuota_) {
      if (pageCount_ == repeatsOnPage_) {
        nextUrl_.clear();
        LogFile.Log("CountRepeatedUrl=CountUrlFromCurrentPage. Stop Downloading ");
        stop_ = true;
        return;
      }
      pageCount_ = pageQuota_;
    }
    remaining_ -= pageCount_;
    SetCurrentTakeUrl();
    ++pageCounter_;
    nextUrl_ = BuildNextUrl(encodedQuery_, localIp_, pageQuota_, acceptedCount_, pageCounter_);
  } catch (const std::exception&) {
    nextUrl_.clear();
    status_ = kStatusError;
    stop_ = true;
    errorText_ = "Error";
    LogFile.Log("Error in procedure EngineWeb.CreateNextLink ");
  }
}

// ---- storing items ----

void EngineWeb::AddUrlToMetaSearchList() {
  if (Terminated()) {
    stop_ = true;
    return;
  }
  try {
    // An index below the earlier count means the URL was already seen in this search. It counts as
    // a repeat, and as many repeats on a page as the quota stop the search.
    const int32_t before = seen_->Count();
    const int32_t index = seen_->AddWord(platform::Utf8ToUtf16(itemUrl_), 0, -1);
    if (index < 0) throw std::runtime_error("the seen-URL set is full");
    if (index < before) {
      ++repeatsOnPage_;
      if (repeatsOnPage_ == pageQuota_) {
        stop_ = true;
        LogFile.Log("Finish download");
      }
      LogFile.Log("Repeat url : " + itemUrl_ + ", found on " + EngineName());
      return;
    }
    if (itemCount_ >= static_cast<int32_t>(searchResults_.size())) {
      stop_ = true;  // the array is full: the item is dropped
      return;
    }
    TMetaSearchList& item = searchResults_[static_cast<size_t>(itemCount_)];
    item.Url = itemUrl_;
    item.Annotation = itemAnnotation_;
    item.Title = itemTitle_;
    // The label numbers the item by acceptedCount_, not by its slot.
    item.Label = Decimal(acceptedCount_) + " - " + EngineName();
    item.ItemText = itemText_;
    item.QueryNumber = queryCounter_;
    ++itemCount_;
    ++itemsAdded_;
    LogFile.Log("Add url : " + itemUrl_ + ", found on " + EngineName());
  } catch (const std::exception&) {
    status_ = kStatusError;
    errorText_ = "Error";
    stop_ = true;
    LogFile.Log("Error in procedure EngineWeb.AddUrlToMetaSearchList");
    LogFile.Log("Parametrs : Url=" + itemUrl_ + ";Annotation=" + platform::Utf16ToUtf8(itemAnnotation_) +
                ";Title=" + platform::Utf16ToUtf8(itemTitle_) + ";CountUrl=" + Decimal(acceptedCount_) +
                ";LenghtMetaSearchList=" + Decimal(itemCount_) + ".");
  }
}

void EngineWeb::ReportProgress() {
  // Rounded percent of progressBase_: a base of 40 and a count of 10 report 25. With no callback
  // or a base of 0 the count is not advanced either.
  if (!OnProgress || progressBase_ <= 0) return;
  ++progressCount_;
  OnProgress(static_cast<int32_t>(std::nearbyint(100.0 / progressBase_ * progressCount_)));
}

// Returns the first up, non-loopback IPv4 address, else the first loopback one, else an empty
// string; a getifaddrs failure is logged and also gives an empty string.
std::string EngineWeb::GetIP() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) {
    LogFile.Log("Error in procedure EngineWeb.GetIP");
    return {};
  }
  std::string found;
  std::string loopback;
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !(entry->ifa_flags & IFF_UP)) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    if (!::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) continue;
    if (entry->ifa_flags & IFF_LOOPBACK) {
      if (loopback.empty()) loopback = text;
    } else {
      found = text;
      break;
    }
  }
  ::freeifaddrs(list);
  return found.empty() ? loopback : found;
}

}  // namespace kestrune
