/*
 * Wraps an owned EngineWeb worker behind the session's engine interface. Most calls pass straight
 * through, while the readers of a search's outcome return empty or neutral values whenever the
 * worker reports itself busy. The results are copied under the worker's lock. The constructor
 * applies a receive time-out from the environment and forwards the worker's progress and end hooks
 * to the adapter's own. The destructor shuts the worker down before those hooks go.
 */
#include "app/engine_web_adapter.h"

#include <cstdlib>
#include <mutex>

namespace kestrune {

// Only digits are accepted, and the check for a value above 600000 comes before each multiply, so
// the int64_t grows at most one digit past the limit. "12345678" returns 0 at its eighth digit,
// "1234567" fails the final range check, and "0" or "-5" gives 0.
int32_t ReceiveTimeoutFromEnvironment() {
  const char* text = std::getenv(kReceiveTimeoutVariable);
  if (text == nullptr || *text == '\0') return 0;
  int64_t ms = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9' || ms > 600000) return 0;
    ms = ms * 10 + (*c - '0');
  }
  return ms >= 1 && ms <= 600000 ? static_cast<int32_t>(ms) : 0;
}

// EngineWeb with a copy of its results taken under its own lock.
class TEngineWebAdapter::TWorker : public EngineWeb {
 public:
  // Copying under the worker's lock_ keeps the copy from overlapping a write made while holding
  // that lock.
  TMetaSearchList2 CopyResults() {
    std::lock_guard lock(lock_);
    return searchResults_;
  }
  void SetReceiveTimeout(int32_t ms) { http_->SetReceiveTimeout(ms); }
};

TEngineWebAdapter::TEngineWebAdapter() : worker_(std::make_unique<TWorker>()) {
  if (const int32_t ms = ReceiveTimeoutFromEnvironment(); ms > 0) worker_->SetReceiveTimeout(ms);
  // The hooks test the adapter's callbacks when they fire, so each callback may stay empty without
  // failing the worker's call.
  worker_->OnProgress = [this](int32_t percent) {
    if (OnProgress) OnProgress(percent);
  };
  worker_->OnSearchDone = [this] {
    if (OnSearchDone) OnSearchDone();
  };
}

TEngineWebAdapter::~TEngineWebAdapter() {
  // The worker ends before the hooks it calls go.
  worker_->Shutdown();
}

EngineWeb& TEngineWebAdapter::Engine() { return *worker_; }

bool TEngineWebAdapter::LoadTemplate(std::string_view templateName) { return worker_->LoadTemplate(templateName); }

std::string TEngineWebAdapter::EngineName() const { return worker_->EngineName(); }

bool TEngineWebAdapter::SetUrlCount(int32_t count) { return worker_->SetUrlCount(count); }

bool TEngineWebAdapter::StartSearch(std::u16string_view query) {
  // Clearing firstly means the stored URL is only what this start writes, never the previous
  // search's.
  firstUrl_.clear();
  return worker_->StartSearch(query, firstUrl_);
}

std::string TEngineWebAdapter::QueryUrlFor(std::u16string_view query) const { return worker_->QueryUrlFor(query); }

void TEngineWebAdapter::StopSearch() { worker_->StopSearch(); }

bool TEngineWebAdapter::Reset() { return worker_->Reset(); }

bool TEngineWebAdapter::Busy() const { return worker_->Busy(); }

// While a search runs, kStatusOk is reported instead of the worker's value.
int32_t TEngineWebAdapter::Status() const { return worker_->Busy() ? kStatusOk : worker_->Status(); }

void TEngineWebAdapter::SetStatus(int32_t status) { worker_->SetStatus(status); }

std::string TEngineWebAdapter::ErrorText() const { return worker_->Busy() ? std::string() : worker_->ErrorText(); }

TDownloadFailure TEngineWebAdapter::DownloadFailure() const {
  return worker_->Busy() ? TDownloadFailure::None : worker_->DownloadFailure();
}

int32_t TEngineWebAdapter::DownloadFailureStatus() const {
  return worker_->Busy() ? 0 : worker_->DownloadFailureStatus();
}

std::string TEngineWebAdapter::DownloadFailureUrl() const {
  return worker_->Busy() ? std::string() : worker_->DownloadFailureUrl();
}

std::string TEngineWebAdapter::DownloadFailureKey() const {
  return worker_->Busy() ? std::string() : worker_->DownloadFailureKey();
}

TTemplateFault TEngineWebAdapter::TemplateFault() const {
  return worker_->Busy() ? TTemplateFault{} : worker_->TemplateFault();
}

bool TEngineWebAdapter::ResumeSearch() { return worker_->ResumeSearch(); }

std::string TEngineWebAdapter::ResumeUrl() const { return worker_->Busy() ? std::string() : worker_->ResumeUrl(); }

TTemplateMiss TEngineWebAdapter::TemplateMiss() const {
  return worker_->Busy() ? TTemplateMiss{} : worker_->TemplateMiss();
}

TMetaSearchList2 TEngineWebAdapter::SearchResults() const {
  // While busy, the caller gets an empty list rather than a copy of a list that may still be
  // changing.
  if (worker_->Busy()) return {};
  return worker_->CopyResults();
}

}  // namespace kestrune
