/*
 * Turns a stored update-server value into a scheme-and-authority address, falling back to the
 * maker's site, and runs the connection probe that sends a request through the HTTP reader and
 * answers a proxy's 407 by asking the user for a login. TestConnection holds running_ for its
 * whole run, so only one probe runs at a time. It publishes its reader and its wait on the prompt
 * under fields_, so that Abort, from another thread, can close the request or cancel the question.
 * ConnectState is the only result a probe leaves, since every return of TestConnection is false.
 */
#include "app/connect_probe.h"

#include <cctype>

#include "app/kestrune_session.h"
#include "core/log_file.h"
#include "platform/settings_store.h"
#include "platform/text.h"
#include "platform/version_info.h"
#include "search/http_read.h"

namespace kestrune {

namespace {

// Strips white space as isspace sees it; the cast to unsigned char keeps bytes above 127 from
// reaching isspace as negative values.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// At most five digits caps the value at 99999, so the int32_t cannot overflow. For example "8080"
// passes, while "0", "70000" and an empty text (a host ending in ':') fail.
bool ValidPort(std::string_view digits) {
  if (digits.empty() || digits.size() > 5) return false;
  int32_t port = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    port = port * 10 + (c - '0');
  }
  return port >= 1 && port <= 65535;
}

}  // namespace

// Dropping every trailing '/' keeps the '/' that starts kConnectProbePath from doubling when it is
// appended.
std::string MakerSiteServer() {
  std::string site = platform::Utf16ToUtf8(platform::kMakerSite);
  while (!site.empty() && site.back() == '/') site.pop_back();
  return site;
}

std::string UpdateServerFromValue(std::string_view value) {
  value = Trimmed(value);
  std::string scheme = "http";
  const size_t schemeEnd = value.find("://");
  if (schemeEnd != std::string_view::npos) {
    scheme = Lower(value.substr(0, schemeEnd));
    value.remove_prefix(schemeEnd + 3);
  }
  if (scheme != "http" && scheme != "https") return {};
  // The authority ends at the first '/', '\\', '?' or '#'; with none of them, substr keeps the
  // rest of the value.
  const std::string_view authority = value.substr(0, value.find_first_of("/\\?#"));
  // A blank or an '@' (user info) in the authority makes the value unusable.
  if (authority.empty() || authority.find_first_of(" \t@") != std::string_view::npos) return {};
  // A port after the host (an IPv6 host stands in brackets).
  const size_t bracket = authority.rfind(']');
  // A ':' counts as a port separator only after the closing bracket. In "[::1]" every colon is
  // inside the brackets, so no port is checked, while "[::1]:8443" checks "8443". A colon at
  // position 0, as in ":80", means there is no host.
  const size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    if (colon == 0 || !ValidPort(authority.substr(colon + 1))) return {};
  } else if (authority.front() == '[' && bracket == std::string_view::npos) {
    // An opening bracket with no closing one is an unfinished IPv6 host.
    return {};
  }
  return scheme + "://" + std::string(authority);
}

// A settings-store exception is logged and treated as no stored value, so the maker's site is
// used.
std::string UpdateServerUrl() {
  std::string stored;
  try {
    platform::SettingsStore store;
    if (store.OpenKeyReadOnly(kSettingsKey) && store.ValueExists(kUpdateServerValue)) {
      stored = store.ReadString(kUpdateServerValue);
    }
  } catch (const platform::ERegistryException& error) {
    LogFile.Log(std::string("UpdateServerUrl: ") + error.what(), 1);
    stored.clear();
  }
  // A value that is present but unusable is logged before the fallback, while an absent one falls
  // back silently.
  if (!stored.empty()) {
    std::string server = UpdateServerFromValue(stored);
    if (!server.empty()) return server;
    LogFile.Log(
        "UpdateServerUrl: the stored update server \"" + stored + "\" is not an address; the maker's site is used", 1);
  }
  return MakerSiteServer();
}

bool TConnectProbe::TestConnection(const std::atomic<bool>* stop, std::string_view address) {
  // try_to_lock means a second caller does not wait: it returns false at once, and ConnectState is
  // left to the running probe.
  std::unique_lock running(running_, std::try_to_lock);
  if (!running.owns_lock()) {
    LogFile.Log("TestConnection: another connection test is running", 0);
    return false;
  }
  const std::string url = address.empty() ? ProbeUrl() : std::string(address);
  THttpRead reader;
  reader.CancelFlag = stop;
  // With TimeoutMs 0 the reader keeps its own time-outs.
  if (TimeoutMs > 0) {
    reader.SetConnectTimeout(TimeoutMs);
    reader.SetReceiveTimeout(TimeoutMs);
  }
  {
    // Publishing the stack reader under fields_ lets Abort call CloseRequest on it from another
    // thread.
    std::lock_guard lock(fields_);
    reader_ = &reader;
  }
  // Declared after reader, this guard is destroyed first, so reader_ is null under the lock on
  // every return path before the reader itself ends.
  struct TForgetReader {
    TConnectProbe* probe;
    ~TForgetReader() {
      std::lock_guard lock(probe->fields_);
      probe->reader_ = nullptr;
    }
  } forgetReader{this};
  // A null stop pointer never counts as stopped.
  auto stopped = [stop] { return stop && stop->load(); };
  bool resent = false;
  bool loginGiven = false;  // a 407 after it: the proxy refused that login
  int32_t status = 0;
  // Each pass sends the request once. For example, 407, then a login given, then 200 moves
  // ConnectState to 2, then 1, and the 200 leaves it at 1.
  while (true) {
    status = reader.GetHead(url, kConnectProbeUserAgent);
    // The stop is checked before any state change, so ConnectState stays as it was when the stop
    // came.
    if (stopped()) {
      LogFile.Log("TestConnection: stopped", 0);
      return false;
    }
    if (status < 0) {
      ConnectState = 3;
      break;
    }
    // The resent flag allows one retry. A second status 0 leaves the loop with the 1 set on the
    // first.
    if (status == 0) {
      // An answer without a status line: the request goes out once more.
      if (resent) break;
      resent = true;
      ConnectState = 1;
      continue;
    }
    if (status != 407) {
      // The way is open: a refused login or a failed send no longer holds.
      int32_t blocked = 2;
      // Only a 2 or a 3 is turned into 0; a 0 or a 1 fails both exchanges and stays.
      if (!ConnectState.compare_exchange_strong(blocked, 0)) {
        int32_t failed = 3;
        ConnectState.compare_exchange_strong(failed, 0);
      }
      break;
    }
    ConnectState = 2;
    std::string user, password;
    // With no prompt, or after a stop, the login counts as cancelled.
    IProxyLoginPrompt* prompt = stopped() ? nullptr : Prompt.load();
    bool given = false;
    if (prompt) {
      {
        std::lock_guard lock(fields_);
        // The prompt is called outside fields_, so Abort can take the lock and see asking_ while
        // the form waits.
        asking_ = true;
      }
      // loginGiven is passed as refused: it is true only after this probe has already sent a
      // login, so the form says the proxy refused it. A stop during the form counts as Cancel.
      given = prompt->AskProxyLogin(user, password, loginGiven) && !stopped();
      std::lock_guard lock(fields_);
      asking_ = false;
    }
    if (!given) {
      {
        std::lock_guard lock(fields_);
        // Cancelling clears the credentials both in the probe and process-wide, so later requests
        // carry none.
        proxyUser_.clear();
        proxyPassword_.clear();
      }
      SetProxyCredentials("", "");
      break;
    }
    {
      std::lock_guard lock(fields_);
      proxyUser_ = user;
      proxyPassword_ = password;
    }
    SetProxyCredentials(user, password);
    // The next 407 on this probe is reported to the form as a refused login.
    loginGiven = true;
    ConnectState = 1;
  }
  // Only the could-not-send state (3) is logged at level 1.
  LogFile.Log(
      "TestConnection: status " + std::to_string(status) + ", ConnectState " + std::to_string(ConnectState.load()),
      ConnectState == 3 ? 1 : 0);
  return false;
}

// CloseRequest runs under fields_, the same lock the probe takes to clear reader_, so the reader
// cannot end during the call. asking_ limits the cancel to a question that this probe is waiting
// on.
void TConnectProbe::Abort() {
  IProxyLoginPrompt* prompt = nullptr;
  {
    std::lock_guard lock(fields_);
    if (reader_) reader_->CloseRequest();
    if (asking_) prompt = Prompt.load();
  }
  if (prompt) prompt->CancelProxyLogin();
}

std::string TConnectProbe::ProxyUser() const {
  std::lock_guard lock(fields_);
  return proxyUser_;
}

std::string TConnectProbe::ProxyPassword() const {
  std::lock_guard lock(fields_);
  return proxyPassword_;
}

void TConnectProbe::SetUrl(std::string url) {
  std::lock_guard lock(fields_);
  url_ = std::move(url);
}

// url_ is read under the lock, but the settings are read through UpdateServerUrl after the lock is
// released.
std::string TConnectProbe::ProbeUrl() const {
  {
    std::lock_guard lock(fields_);
    if (!url_.empty()) return url_;
  }
  return UpdateServerUrl() + kConnectProbePath;
}

// A function-local static, constructed on the first call; C++ makes that initialisation safe
// across threads.
TConnectProbe& ConnectProbe() {
  static TConnectProbe probe;
  return probe;
}

}  // namespace kestrune
