/*
 * Holds the update check's pure helpers (versions, sizes, URLs, the update.txt reader), the
 * check's thread and its owner TUpdateCheck. StartUpdateCheck copies its inputs into a
 * TUpdateInfoThread, whose Execute runs the probe, downloads the news and update.txt, parses them
 * with ReadUpdateInfo and passes one TUpdateResults to OnResults; the owner then stores it with
 * TakeResults. DownloadInstaller writes to a temporary file on a worker thread and renames it only
 * after a complete, correctly sized download. Each running transfer's reader is published under a
 * mutex, so a stop can close it from another thread. StopUpdateCheck or the destructor then joins
 * both threads.
 */
#include "app/update_check.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <exception>
#include <utility>

#include "app/connect_probe.h"
#include "core/code_page.h"
#include "core/errors.h"
#include "core/ini_bath.h"
#include "core/log_file.h"
#include "core/version.h"
#include "platform/files.h"
#include "platform/text.h"
#include "search/http_read.h"

namespace kestrune {

namespace {

// Drops ASCII blanks at both ends; the cast to unsigned char keeps std::isspace defined for bytes
// above 0x7F.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// Lower case of UTF-8 text, letters beyond ASCII included.
std::string LowerUtf8(std::string_view text) {
  // Goes through UTF-16 so that WideLowerCase also lowers letters beyond ASCII; section and key
  // names are compared in this form.
  return platform::Utf16ToUtf8(platform::WideLowerCase(platform::Utf8ToUtf16(text)));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One dotted part as the number of its leading digits (without leading
// zeros) and the text after them.
struct TVersionPart {
  std::string_view digits;
  std::string_view rest;
};

// Example: "0303abc" gives digits "303" and rest "abc"; "000" gives empty digits, which compares
// like a missing part, that is 0.
TVersionPart SplitPart(std::string_view part) {
  size_t end = 0;
  while (end < part.size() && IsDigit(part[end])) ++end;
  std::string_view digits = part.substr(0, end);
  while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
  return {digits, part.substr(end)};
}

int32_t ComparePart(std::string_view a, std::string_view b) {
  const TVersionPart x = SplitPart(a), y = SplitPart(b);
  // Without leading zeros, fewer digits means a smaller number: "99" against "303" gives -1
  // without parsing, so parts of any length cannot overflow.
  if (x.digits.size() != y.digits.size()) return x.digits.size() < y.digits.size() ? -1 : 1;
  // Digit strings of equal length compare as text exactly as they compare as numbers.
  if (const int c = x.digits.compare(y.digits); c != 0) return c < 0 ? -1 : 1;
  // The trailing text only decides when the numbers are equal, e.g. "3a" is below "3b".
  if (const int c = x.rest.compare(y.rest); c != 0) return c < 0 ? -1 : 1;
  return 0;
}

std::string ProgramVersion() {
  TVSFixedFileInfo info;
  GetFixedFileInfo(platform::ProgramFile(), info);
  return FileVersionToStr(info);
}

}  // namespace

// ---------------------------------------------------------------- helpers

std::string NormalizeVersion(std::string_view dotted) {
  std::string_view rest = Trimmed(dotted);
  std::string out;
  for (int i = 0; i < 3; ++i) {
    const size_t dot = rest.find('.');
    // Without a further dot, the part is empty and rest stays whole for the tail after the loop.
    const std::string_view part = dot == std::string_view::npos ? std::string_view() : rest.substr(0, dot);
    if (part.size() == 1) out += '0';
    out.append(part);
    out += '.';
    if (dot != std::string_view::npos) rest.remove_prefix(dot + 1);
  }
  if (rest.size() == 1) out += '0';
  out.append(rest);
  return out;
}

int32_t CompareVersions(std::string_view a, std::string_view b) {
  // Runs until both sides are used up; the shorter side then yields empty parts, which count as 0,
  // so "1.5" equals "1.5.0".
  while (!a.empty() || !b.empty()) {
    const size_t dotA = a.find('.'), dotB = b.find('.');
    if (const int32_t c = ComparePart(a.substr(0, dotA), b.substr(0, dotB)); c != 0) return c;
    a = dotA == std::string_view::npos ? std::string_view() : a.substr(dotA + 1);
    b = dotB == std::string_view::npos ? std::string_view() : b.substr(dotB + 1);
  }
  return 0;
}

std::string VersionMajor(std::string_view dotted) {
  const std::string_view trimmed = Trimmed(dotted);
  std::string major(SplitPart(trimmed.substr(0, trimmed.find('.'))).digits);
  return major.empty() ? "0" : major;
}

std::u16string SizeToText(int64_t bytes, const TMessageStrings& strings) {
  // A negative size is shown as 0 bytes.
  const int64_t n = std::max<int64_t>(bytes, 0);
  const std::u16string* unit = &strings.smBytes;
  int64_t shown = n;
  // Integer division truncates: 1500000 gives "1" MBytes and 2048 gives "2" KBytes.
  if (n >= 1048576) {
    shown = n / 1048576;
    unit = &strings.smMBytes;
  } else if (n >= 1024) {
    shown = n / 1024;
    unit = &strings.smKBytes;
  }
  return platform::Utf8ToUtf16(std::to_string(shown)) + u" " + *unit;
}

int64_t ParseSize(std::string_view text) {
  text = Trimmed(text);
  if (text.empty() || text.size() > 18) return 0;  // 18 digits always fit
  int64_t value = 0;
  for (char c : text) {
    // A sign, an inner blank or any other non-digit gives 0 rather than a partial number.
    if (!IsDigit(c)) return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

// With 0, the user agent names the table's first entry.
int32_t GetOSVersion() { return 0; }

std::string GetOSName(int32_t osVersion) {
  static const char* const kNames[] = {"Unknown",      "Windows 95",   "Windows 98", "Windows ME",  "Windows NT 3",
                                       "Windows NT 4", "Windows 2000", "Windows XP", "Windows 2003"};
  // A number outside the table falls back to entry 0 instead of reading past its end.
  const bool known = osVersion >= 0 && osVersion < static_cast<int32_t>(std::size(kNames));
  return kNames[known ? osVersion : 0];
}

std::string UpdateUserAgent() { return "Mozilla/4.0 (compatible; MSIE 5.01; " + GetOSName(GetOSVersion()) + ")"; }

std::string PercentEncode(std::string_view text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // The b < 0x80 test keeps locale-dependent letters above ASCII encoded, so each UTF-8 byte of
    // a non-ASCII name becomes its own "%XX".
    if (std::isalnum(b) && b < 0x80) {
      out += c;
    } else if (c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      // High nibble first, in upper-case hex: a blank gives "%20".
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

// Path separators and "." or ".." would let the name point outside the Update folder; control
// bytes are refused as well.
bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || b < 0x20 || b == 0x7F;
  });
}

// ---------------------------------------------------------------- update.txt

TUpdateOffer ReadUpdateInfo(std::string_view text, std::string_view currentVersion, std::string_view languageKey) {
  // The offer starts as the running version, so without a newer section BestVersion is the
  // normalised running version.
  TUpdateOffer offer;
  currentVersion = Trimmed(currentVersion);
  // best keeps the raw dotted name of the highest section read so far, and previous keeps that
  // section's raw "previous".
  std::string best(currentVersion);
  std::string previous;
  offer.BestVersion = NormalizeVersion(best);
  offer.BestSectionName = offer.BestVersion;
  const std::string major = VersionMajor(best);
  try {
    TMemoryStream stream(text.data(), text.size());
    TIniBath ini;
    ini.SetQuoteMode(true);
    ini.LoadFromStream(stream);
    while (ini.ReadLine()) {
      try {
        if (!ini.ParseLine()) continue;
      } catch (const ERangeError&) {
        continue;  // more than 32 values: the line is skipped
      }
      // With a running 1.5.99, a section "2.0.1" is skipped because its major part "2" differs
      // from "1".
      const std::string section = LowerUtf8(ini.Section());
      if (section.empty() || !IsDigit(section.front()) || VersionMajor(section) != major) continue;
      // Order 0 adds the line to the current best section; this includes the running version's own
      // section, whose values fill the offer while UpdateFound stays false.
      const int32_t order = CompareVersions(section, best);
      if (order < 0) continue;
      if (order > 0) {
        // A higher version: its own values only.
        best = section;
        previous.clear();
        const std::string shown = NormalizeVersion(section);
        // The reset keeps values of a lower section out of the new best one, so sections may
        // appear in any order.
        offer = TUpdateOffer{};
        offer.BestVersion = shown;
        offer.BestSectionName = section;
      }
      const std::string key = LowerUtf8(ini.Key());
      const std::string& value = ini.Values()[1];
      if (key == "previous") {
        previous = Trimmed(value);
        offer.PreviousVersion = NormalizeVersion(value);
      } else if (key == "english") {
        offer.EnglishInfo = value;
      } else if (key == languageKey && languageKey != "english") {
        offer.LocalizedInfo = value;
      } else if (key == "file") {
        offer.PatchFile = value;
      } else if (key == "size") {
        offer.PatchSize = ParseSize(value);
      } else if (key == "fullfile") {
        offer.FullFile = value;
      } else if (key == "fullsize") {
        offer.FullSize = ParseSize(value);
      }
    }
  } catch (const std::exception& error) {
    // A std::exception ends the reading, but the fields gathered so far are still returned.
    LogFile.Log(std::string("ReadUpdateInfo: ") + error.what(), 1);
  }
  if (offer.LocalizedInfo.empty()) offer.LocalizedInfo = offer.EnglishInfo;
  offer.UpdateFound = CompareVersions(best, currentVersion) > 0;
  // The patch applies to "previous": with a running 1.5.100 and best 1.5.303 whose previous is
  // 1.5.200, NeedFull is true and the full installer is offered.
  offer.NeedFull = offer.UpdateFound && !previous.empty() && CompareVersions(previous, currentVersion) > 0;
  return offer;
}

std::vector<std::u16string> UpdateMemoLines(const TUpdateOffer& offer, int32_t codePage,
                                            const TMessageStrings& strings) {
  // The size shown follows NeedFull, just as InstallerSize does.
  return {strings.smUpdateFound, strings.smVersion + u" " + platform::Utf8ToUtf16(offer.BestVersion),
          strings.smInformation + u" ", NewsPlainText(CodePageToWide(offer.LocalizedInfo, codePage)),
          strings.smSize + u" " + SizeToText(offer.NeedFull ? offer.FullSize : offer.PatchSize, strings)};
}

std::vector<std::u16string> InstallerFailureLines(const TInstallerResult& result, const TMessageStrings& strings) {
  std::vector<std::u16string> lines = {strings.smErrorDownloadUpdate, strings.smNoUpdateFileFound};
  // ReceivedSize -1 marks a failure that was not a size mismatch, so only the two general lines
  // are returned.
  if (result.ReceivedSize >= 0) {
    lines.push_back(FillPlaceholders(strings.smUpdateFileWrongSize,
                                     {platform::Utf8ToUtf16(std::to_string(result.ReceivedSize)),
                                      platform::Utf8ToUtf16(std::to_string(result.ListedSize))}));
  }
  return lines;
}

// ---------------------------------------------------------------- the thread

TUpdateInfoThread::TUpdateInfoThread(TInput input, TConnectProbe* probe, std::atomic<bool>& checkDone,
                                     std::function<void(TUpdateResults)> onResults)
    : input_(std::move(input)), probe_(probe), checkDone_(checkDone), onResults_(std::move(onResults)) {
  // The thread starts last in the constructor; thread_ is also the last member, so every field
  // Execute reads is already initialised.
  thread_ = std::thread([this] { Execute(); });
}

// Joining here keeps Execute from outliving the members it uses.
TUpdateInfoThread::~TUpdateInfoThread() { WaitFor(); }

void TUpdateInfoThread::Terminate() { terminated_ = true; }

void TUpdateInfoThread::WaitFor() {
  // A second call after the join returns at once.
  if (!thread_.joinable()) return;
  Terminate();
  // The abort is repeated every 20 ms because a reader or a probe question may start after the
  // previous abort; the finished_ predicate under mutex_ means a notify sent before the wait is
  // not lost.
  while (true) {
    {
      std::lock_guard lock(mutex_);
      // Under mutex_, the reader cannot be destroyed between this check and CloseRequest, because
      // Download clears reader_ under the same lock before the reader goes out of scope.
      if (reader_) reader_->CloseRequest();
    }
    if (probe_) probe_->Abort();
    std::unique_lock lock(mutex_);
    if (ended_.wait_for(lock, std::chrono::milliseconds(20), [this] { return finished_; })) break;
  }
  thread_.join();
}

bool TUpdateInfoThread::Download(const std::string& url, TMemoryStream& stream) {
  THttpRead reader;
  // Pointing at terminated_ means Terminate alone already stops the reader's loop.
  reader.CancelFlag = &terminated_;
  reader.SetMaxBodySize(static_cast<int32_t>(kMaxUpdateInfoSize));
  if (input_.TimeoutMs > 0) {
    reader.SetConnectTimeout(input_.TimeoutMs);
    reader.SetReceiveTimeout(input_.TimeoutMs);
  }
  {
    std::lock_guard lock(mutex_);
    reader_ = &reader;
  }
  // The transfer runs without holding mutex_, so WaitFor can take the lock and close it meanwhile.
  const bool ok = reader.DownloadToStream(url, stream, UpdateUserAgent());
  std::lock_guard lock(mutex_);
  reader_ = nullptr;
  return ok;
}

void TUpdateInfoThread::Execute() {
  TUpdateResults results;
  // The record starts as the running version, so a check without update.txt reports no newer
  // build.
  results.BestVersion = NormalizeVersion(input_.CurrentVersion);
  results.BestSectionName = results.BestVersion;
  std::string infoRead = "not read";
  try {
    // 1. The proxy probe, which may ask for a login.
    if (probe_) probe_->TestConnection(&terminated_);
    // 2-3. The news in the interface language.
    if (!Terminated()) {
      TMemoryStream news;
      // The language folder is percent-encoded; "en" stays "en".
      if (Download(input_.Server + kNewsPath + PercentEncode(input_.LangFolderName), news)) {
        ReadNewsFeed(news, results.NewsItems);
      }
    }
    // 4-8. The update information.
    if (!Terminated()) {
      TMemoryStream info;
      if (Download(input_.Server + kUpdateInfoPath, info)) {
        const std::vector<uint8_t>& bytes = info.Bytes();
        // Only the TUpdateOffer part is assigned, so the news items read before are kept.
        static_cast<TUpdateOffer&>(results) =
            ReadUpdateInfo(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                           input_.CurrentVersion, input_.LanguageKey);
        infoRead = "read";
      }
    }
  } catch (const std::exception& error) {
    LogFile.Log(std::string("The update check failed: ") + error.what(), 2);
  }
  // 9. The hand-over, unless the owner asked the thread to end.
  LogFile.Log("Update check at " + input_.Server + ": " + std::to_string(results.NewsItems.size()) +
                  " news items, update.txt " + infoRead + ", " +
                  (results.UpdateFound ? "update " + results.BestVersion + " found" : std::string("no update")) +
                  (Terminated() ? " (stopped)" : ""),
              0);
  // Nothing is handed over after Terminate, or when there is neither news nor an update.
  if (!Terminated() && (!results.NewsItems.empty() || results.UpdateFound) && onResults_) {
    try {
      onResults_(std::move(results));
    } catch (const std::exception& error) {
      LogFile.Log(std::string("The update check's results were not handed over: ") + error.what(), 2);
    }
  }
  // Set whether or not a record went over, and before finished_, so a joined thread has always set
  // it.
  checkDone_ = true;
  {
    std::lock_guard lock(mutex_);
    // finished_ changes under mutex_ before the notify, so WaitFor's predicate sees it.
    finished_ = true;
  }
  ended_.notify_all();
}

// ---------------------------------------------------------------- the check

TUpdateCheck::TUpdateCheck(TConnectProbe* probe, std::u16string programFolder)
    : probe_(probe), programFolder_(programFolder.empty() ? platform::ProgramFolder() : std::move(programFolder)) {
  // The trailing "/" lets UpdateFolder simply append "Update".
  if (!programFolder_.empty() && programFolder_.back() != u'/') programFolder_ += u'/';
  SetFileVersion(ProgramVersion());
}

TUpdateCheck::TUpdateCheck() : TUpdateCheck(&ConnectProbe()) {}

// Both threads are joined before any member goes, since the installer's worker uses this object.
TUpdateCheck::~TUpdateCheck() { StopUpdateCheck(); }

void TUpdateCheck::SetFileVersion(std::string_view dotted) {
  currentDotted_ = std::string(Trimmed(dotted));
  CurrentVersion = NormalizeVersion(currentDotted_);
  CurrentMajor = CurrentVersion.substr(0, CurrentVersion.find('.') + 1);
  BestVersion = CurrentVersion;
  BestSectionName = CurrentVersion;
}

void TUpdateCheck::StartUpdateCheck(std::string_view langFolderName, std::u16string_view languageKey) {
  if (started_) {
    LogFile.Log("The update check runs once per start", 0);
    return;
  }
  // Set before the server test, so a call after the default-site case also only logs.
  started_ = true;
  LanguageKey = platform::Utf16ToUtf8(platform::WideLowerCase(languageKey));
  TUpdateInfoThread::TInput input{UpdateServerUrl(), std::string(langFolderName), LanguageKey, currentDotted_,
                                  TimeoutMs};
  // Against the default site, CheckDone is set without any thread.
  if (input.Server == MakerSiteServer()) {
    LogFile.Log("No update server is set (\"" + std::string(kUpdateServerValue) + "\"): no news or update is asked for",
                0);
    CheckDone = true;
    return;
  }
  // OnResults is copied now, so assigning it later does not reach this run.
  thread_ = std::make_unique<TUpdateInfoThread>(std::move(input), probe_, CheckDone, OnResults);
}

void TUpdateCheck::StopUpdateCheck() {
  // thread_ is kept after the join, and started_ blocks a restart anyway.
  if (thread_) thread_->WaitFor();
  CancelInstaller();
}

// Only the TUpdateResults base is replaced; CurrentVersion, LanguageKey and the private state
// stay.
void TUpdateCheck::TakeResults(TUpdateResults results) { static_cast<TUpdateResults&>(*this) = std::move(results); }

// ---------------------------------------------------------------- the installer

std::u16string TUpdateCheck::UpdateFolder() const {
  const std::u16string spelled = programFolder_ + u"Update";
  // An existing folder gives its resolved path; otherwise the spelled path is used.
  if (platform::FolderExists(spelled)) return platform::Utf8ToUtf16(platform::ResolvePath(spelled)) + u"/";
  return spelled + u"/";
}

void TUpdateCheck::DownloadInstaller(const std::string& name, int64_t listedSize,
                                     std::function<void(int32_t)> progress,
                                     std::function<void(TInstallerResult)> done) {
  // Joining first is needed because assigning to a joinable std::thread terminates the program.
  CancelInstaller();
  // Reset after the join; otherwise the new download would stop at once.
  CancelFlag = false;
  std::string url = UpdateServerUrl() + kInstallerFolderPath + PercentEncode(name);
  // Everything the worker needs is copied now, the folder being resolved on the caller's thread.
  installer_ = std::thread([this, name, listedSize, url = std::move(url), folder = UpdateFolder(),
                            progress = std::move(progress), done = std::move(done), timeout = TimeoutMs] {
    bool ok = false;
    std::u16string path;
    std::u16string temp;
    int64_t wrongSize = -1;
    if (!IsPlainFileName(name)) {
      LogFile.Log("The installer's name \"" + name + "\" is not a plain file name; nothing is downloaded", 1);
    } else if (!platform::FolderExists(folder) && !platform::CreateFolder(folder)) {
      LogFile.Log("The folder " + platform::Utf16ToUtf8(folder) + " cannot be made; the installer is not downloaded",
                  2);
    } else if (const std::u16string target = folder + platform::Utf8ToUtf16(name);
               (temp = platform::CreateTempFileBeside(target)).empty()) {
      LogFile.Log("No file can be made in " + platform::Utf16ToUtf8(folder) + "; the installer is not downloaded", 2);
    } else {
      {
        TFileStreamW file(temp, TFileStreamW::fmCreate);
        THttpRead reader;
        reader.CancelFlag = &CancelFlag;
        reader.SetMaxBodySize(kMaxInstallerSize);
        if (timeout > 0) {
          reader.SetConnectTimeout(timeout);
          reader.SetReceiveTimeout(timeout);
        }
        if (progress) reader.OnProgress = progress;
        {
          std::lock_guard lock(installerMutex_);
          installerReader_ = &reader;
        }
        // An invalid handle, a failed transfer, a failed flush or a write error each gives false.
        ok = file.HandleValid() && reader.DownloadToStream(url, file, UpdateUserAgent()) && file.Flush() &&
             !file.WriteFailed();
        // A server that sends less (or more) than update.txt lists hands on
        // no installer, whatever its own length said.
        if (ok && listedSize > 0 && file.Size() != listedSize) {
          LogFile.Log("The installer " + url + " has " + std::to_string(file.Size()) + " bytes where " +
                          std::to_string(listedSize) + " are listed",
                      1);
          wrongSize = file.Size();
          ok = false;
        }
        std::lock_guard lock(installerMutex_);
        installerReader_ = nullptr;
      }
      // A cancel that arrives after a complete transfer still discards the file.
      ok = ok && !CancelFlag && platform::ReplaceFile(temp, target);
      if (ok) {
        path = target;
        LogFile.Log("The installer was downloaded: " + platform::Utf16ToUtf8(path), 0);
      } else {
        // Every failure past the temporary file's creation removes it.
        platform::RemoveFile(temp);
        LogFile.Log("The installer " + url + " was not downloaded" + (CancelFlag ? " (cancelled)" : ""), 1);
      }
    }
    // done runs in every branch on the worker, before the thread ends; ReceivedSize is set only
    // for a size mismatch.
    if (done) done(TInstallerResult{ok, path, ok ? -1 : wrongSize, listedSize});
  });
}

void TUpdateCheck::CancelInstaller() {
  if (!installer_.joinable()) return;
  // Set before the request is closed, so the reader's flag check stops any further transfer.
  CancelFlag = true;
  {
    std::lock_guard lock(installerMutex_);
    if (installerReader_) installerReader_->CloseRequest();
  }
  // The join also waits for done, which runs on the worker before it returns.
  installer_.join();
}

}  // namespace kestrune
