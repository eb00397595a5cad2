// The dictionaries, the stop words and the history file's settings of
// TKestruneSession.
#include <algorithm>
#include <filesystem>

#include "app/history_settings.h"
#include "app/kestrune_session.h"
#include "core/find_files.h"
#include "core/log_file.h"
#include "language/stop_list.h"
#include "platform/files.h"
#include "platform/text.h"

namespace kestrune {

using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;

namespace {

// A file as a load finds it: its size and change time; size -1 when either
// cannot be read.
TLoadedDictionaries::TFile FileStamp(std::u16string name, std::u16string_view path) {
  TLoadedDictionaries::TFile file{std::move(name), -1, 0};
  std::error_code error;
  const std::filesystem::path where(Utf16ToUtf8(path));
  const auto size = std::filesystem::file_size(where, error);
  if (error) return file;
  const auto changed = std::filesystem::last_write_time(where, error);
  if (error) return file;
  file.Size = static_cast<int64_t>(size);
  file.Changed = static_cast<int64_t>(changed.time_since_epoch().count());
  return file;
}

}  // namespace

std::u16string TKestruneSession::DictionariesFolder() const { return Start.ProgramFolder + u"dictionaries/"; }

std::vector<TLoadedDictionaries::TFile> TKestruneSession::ActiveDictionaryFiles() const {
  std::vector<TLoadedDictionaries::TFile> files;
  const std::u16string folder = DictionariesFolder();
  for (const TDictionaryEntry& entry : Config.DictionaryList) {
    if (!entry.Active) continue;
    std::u16string name = Utf8ToUtf16(entry.FileName);
    const std::u16string path = folder + name;
    files.push_back(FileStamp(std::move(name), path));
  }
  return files;
}

uint64_t TKestruneSession::DictionaryFlagsDigest(int32_t count) {
  uint64_t digest = 1469598103934665603ull;
  count = std::min(count, WordDictionary.Count());
  for (int32_t i = 0; i < count; ++i) {
    const TWDWord* word = WordDictionary.GetWord(i);
    const uint16_t flags = word ? static_cast<uint16_t>(word->GetFlags() & ~TWDWord::kFlagMark) : 0xFFFF;
    digest = (digest ^ flags) * 1099511628211ull;
  }
  return digest;
}

void TKestruneSession::LoadDictionaries(bool reloadStopWords) {
  // The list already in memory, as its files and a fresh load would give
  // it, is not read again: the words added since (by searches, opens, typed
  // queries) are dropped, and the stop-word marks go as they go with a fresh
  // load. Flags changed otherwise make it read again.
  std::vector<TLoadedDictionaries::TFile> wanted = ActiveDictionaryFiles();
  if (reloadStopWords) {
    // The stop lists may bring words of their own: they are part of what
    // is in memory.
    std::vector<std::u16string> lists;
    WideFindFiles(lists, DictionariesFolder(), u"stop*.txt", kFaDirectory, false);
    std::sort(lists.begin(), lists.end());
    wanted.push_back({u"/stop lists", static_cast<int64_t>(lists.size()), 0});
    for (const std::u16string& list : lists) wanted.push_back(FileStamp(list, list));
  }
  const TLoadedDictionaries& last = Config.LoadedDictionaries;
  const bool inMemory = last.Valid && last.Files == wanted && WordDictionary.KeptCount() == last.WordCount &&
                        DictionaryFlagsDigest(last.WordCount) == last.FlagsDigest && WordDictionary.ReturnToKept();
  Config.LoadedDictionaries.Valid = false;

  // 1. Everything that the old dictionaries numbered goes: the words, the
  // phrases and their index, the indexer, the network built over them.
  if (inMemory) {
    WordDictionary.ClearMarks();
  } else {
    WordDictionary.Clear();
  }
  WordDictionary.ClearPhrase();
  WordDictionary.FreePhraseIndex();
  NetworkBuild.Readings = TITextParsing::TTextReadings();
  IIndexer1.Clear();
  WordDictionary.ClearPhrase();
  Config.ActiveIndexPaths.clear();
  NetworkReset();

  // 2.-4. The history file: the phrase switch and the active indexes (its
  // MAIN/Path is written back from the file's own folder).
  THistorySettings history;
  if (!IHistory1.CurrentFile().empty()) ReadHistorySettings(IHistory1.CurrentFile(), history);
  Config.MapPhrases = history.MapPhrases;
  for (const std::u16string& name : history.IndexNames) {
    if (!platform::FileExists(name)) continue;
    if (std::find(Config.ActiveIndexPaths.begin(), Config.ActiveIndexPaths.end(), name) == Config.ActiveIndexPaths.end()) {
      Config.ActiveIndexPaths.push_back(name);
    }
  }
  for (TIndexEntry& entry : Config.IndexList) {
    entry.Active = std::find(Config.ActiveIndexPaths.begin(), Config.ActiveIndexPaths.end(), entry.Path) != Config.ActiveIndexPaths.end();
  }

  // 5. The indexers' dictionaries folder.
  const std::u16string folder = DictionariesFolder();
  IIndexer1.SetDictionariesPath(folder);

  // 6.-8. The active dictionaries in list order, with progress.
  int32_t active = 0;
  for (const TDictionaryEntry& entry : Config.DictionaryList) active += entry.Active ? 1 : 0;
  int32_t loaded = 0;
  auto report = [&](int32_t percent, std::u16string_view text, int32_t count, int32_t done) {
    if (Hooks.OnDictionaryProgress) Hooks.OnDictionaryProgress(percent, text, count, done);
  };
  report(0, u"", 0, 0);
  // The dictionary's progress hook lives as long as this load.
  struct TProgressHook {
    TIWordDictionary& dictionary;
    ~TProgressHook() { dictionary.OnProgressChange = nullptr; }
  } hook{WordDictionary};
  if (Hooks.OnDictionaryProgress) {
    WordDictionary.OnProgressChange = [&](int32_t progress) { report(progress, u"", active, loaded); };
  }
  bool allRead = true;
  for (const TDictionaryEntry& entry : Config.DictionaryList) {
    if (!entry.Active) continue;
    const std::u16string name = Utf8ToUtf16(entry.FileName);
    report(0, u"Dict " + name, active, loaded);
    if (!inMemory) {
      const int32_t result = WordDictionary.LoadFromFile(folder + name);
      ++Config.LoadedDictionaries.FilesRead;
      if (result != TIWordDictionary::kFileDone) {
        allRead = false;
        LogFile.Log("The dictionary " + entry.FileName + " was not loaded (" + std::to_string(result) + ")", 2);
        Config.NoteUnreadDictionary(entry.FileName, result, entry.Header.DictID, true);
      }
    }
    ++loaded;
  }
  report(100, u"", 1, 1);

  // 9.-10.
  if (reloadStopWords) LoadStopWords();
  // A list that loaded whole is remembered (a file that failed is tried
  // again next time).
  if (allRead && std::none_of(wanted.begin(), wanted.end(), [](const auto& f) { return f.Size < 0; })) {
    WordDictionary.KeepState();
    Config.LoadedDictionaries.Valid = true;
    Config.LoadedDictionaries.Files = wanted;
    Config.LoadedDictionaries.WordCount = WordDictionary.Count();
    Config.LoadedDictionaries.FlagsDigest = DictionaryFlagsDigest(Config.LoadedDictionaries.WordCount);
  }
  if (View) View->SetProgress(0);
  SaveHistorySettings();
}

void TKestruneSession::LoadStopWords() {
  NetworkBuild.GeneralStopWordsTakenOff.clear();
  std::vector<std::u16string> lists;
  WideFindFiles(lists, DictionariesFolder(), u"stop*.txt", kFaDirectory, false);
  for (const std::u16string& list : lists) {
    if (MarkStopList(WordDictionary, list) < 0) {
      LogFile.Log("The stop-word list " + Utf16ToUtf8(list) + " cannot be read", 1);
    }
  }
}

void TKestruneSession::SaveHistorySettings() {
  const std::u16string& file = IHistory1.CurrentFile();
  if (file.empty()) return;
  TIniText ini;
  // A file that is there but cannot be read is left alone: written from
  // nothing, it would lose every other section.
  if (!ini.Load(file) && platform::GetPathInfo(file).exists) {
    LogFile.Log("The history file " + Utf16ToUtf8(file) + " cannot be read; it is not written", 2);
    return;
  }
  ini.EraseSection("Indexes");
  const size_t slash = file.rfind(u'/');
  const std::u16string folder = slash == std::u16string::npos ? u"" : file.substr(0, slash + 1);
  ini.WriteValue("MAIN", "Path", QuoteIniValue(Utf16ToUtf8(folder)));
  ini.WriteValue("Other", "MapPhrases", Config.MapPhrases ? "true" : "false");
  for (const std::u16string& name : Config.ActiveIndexPaths) {
    const auto entry = std::find_if(Config.IndexList.begin(), Config.IndexList.end(),
                                    [&](const TIndexEntry& e) { return e.Path == name; });
    if (entry == Config.IndexList.end()) continue;
    if (name.find_first_of(u"\r\n") != std::u16string::npos) {
      LogFile.Log("The index name " + Utf16ToUtf8(name) + " holds a line break; it is not written", 1);
      continue;
    }
    ini.WriteValue("Indexes", QuoteIniValue(Utf16ToUtf8(name)), std::to_string(entry->Value1), true);
  }
  if (ini.Save(file) != 0) {
    LogFile.Log("The history file " + Utf16ToUtf8(file) + " could not be written; it is left as it was", 2);
  }
}

void TKestruneSession::IHistory1Menu(std::u16string_view path) {
  IHistory1.Add(path);
  if (!IHistory1.CurrentFile().empty()) LoadDictionaries(true);
}

}  // namespace kestrune
