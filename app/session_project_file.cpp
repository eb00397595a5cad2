// Project files on TKestruneSession: opening and saving through the project
// dialogs, the modified flag and the save question.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

#include "app/kestrune_session.h"
#include "app/options_model.h"
#include "app/page_commands.h"
#include "app/query_words.h"
#include "core/log_file.h"
#include "core/message.h"
#include "core/message_strings.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "search/page_command_hosts.h"

namespace kestrune {

using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;

namespace {

// The message of a project file of the internal format 1.
constexpr char16_t kVersion1Message[] =
    u"Данный формат файла использовался внутренней версией, со 2.02.06 не поддерживается";

// The file name without its folder.
std::u16string WithoutFolder(std::u16string_view path) {
  const size_t slash = path.rfind(u'/');
  return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// Shows the busy cursor while it lives.
struct TBusyCursor {
  IMainView* View;
  explicit TBusyCursor(IMainView* view) : View(view) {
    if (View) View->SetBusyCursor(true);
  }
  ~TBusyCursor() {
    if (View) View->SetBusyCursor(false);
  }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// The busy window of an open while it lives: as a search's (the controls
// off, Stop on, the progress bar), the documents' build on a worker, and a
// fresh stop flag; then the controls as they were, but Undo, Redo and Save
// off (an opened project has no step to undo and nothing to save).
struct TOpeningBusy {
  TKestruneSession& S;
  explicit TOpeningBusy(TKestruneSession& s) : S(s) {
    S.NetworkBuild.Stop = false;
    S.NetworkBuild.Opening = true;
    S.Run.ShowSearchBusy();
    if (S.View) S.View->SetVisible(TMainControl::TntLabel1, false);  // it says "Searching"
  }
  ~TOpeningBusy() {
    S.NetworkBuild.Opening = false;
    S.Run.EndBusy(S.Run.SearchRun.Remembered);
    if (S.MapView) S.MapView->LeaveState(IMapViewOps::kStateSearch);
    for (TMainControl control :
         {TMainControl::IBitmapButtonUndo, TMainControl::IBitmapButtonRedo, TMainControl::IBitmapButton7}) {
      if (S.View) S.View->SetEnabled(control, false);
    }
  }
  TOpeningBusy(const TOpeningBusy&) = delete;
  TOpeningBusy& operator=(const TOpeningBusy&) = delete;
};

// The name of a part of a project file in a damaged file's message.
const std::u16string& ProjectPartName(int32_t tag) {
  using TPart = std::pair<int32_t, std::u16string TMessageStrings::*>;
  static constexpr std::array<TPart, kProjectBlocksRead.size()> kParts = {{
      {kTagProjectDictionaries, &TMessageStrings::smProjectPartDictionaries},
      {kTagProjectDocuments, &TMessageStrings::smProjectPartDocuments},
      {kTagProjectQuery, &TMessageStrings::smProjectPartQuery},
      {kTagProjectStopWords, &TMessageStrings::smProjectPartStopWords},
      {kTagProjectSettings, &TMessageStrings::smProjectPartSettings},
      {kTagProjectOwnWords, &TMessageStrings::smProjectPartOwnWords},
      {kTagProjectPhrases, &TMessageStrings::smProjectPartPhrases},
      {kTagProjectMarks, &TMessageStrings::smProjectPartMarks},
      {kTagProjectStepKeys, &TMessageStrings::smProjectPartSteps},
      {kTagProjectScopes, &TMessageStrings::smProjectPartScopes},
  }};
  const auto found = std::find_if(kParts.begin(), kParts.end(), [tag](const TPart& p) { return p.first == tag; });
  return MessageStrings.*(found != kParts.end() ? found->second : &TMessageStrings::smProjectPartDocuments);
}

std::u16string Number(int64_t value) { return Utf8ToUtf16(std::to_string(value)); }

}  // namespace

// ---------------------------------------------------------------------------
// The parts the file layer reads and writes.

TProjectFileParts TKestruneSession::ProjectFileParts() {
  TProjectFileParts parts{Project, Steps, WordDictionary};
  for (const TDictionaryEntry& e : Config.DictionaryList) {
    parts.Dictionaries.push_back(
        {e.Active, Utf8ToUtf16(e.FileName), Utf8ToUtf16(e.Language), e.Author, e.Description, e.Header});
  }
  TProjectSettings& s = parts.Settings;
  s.EnabledEngines = Utf8ToUtf16(EnabledEngineText(Config.Engines));
  s.CurrentEngine = Utf8ToUtf16(Config.Settings.website);
  s.LinksToDownload = Config.LinksToDownload;
  s.TrackPosContext = Config.Settings.TrackPosContext;
  s.TrackPosExact = Config.Settings.TrackPosExact;
  s.WordForms = Config.Settings.DistinguishWordForms;
  s.Author = Config.Settings.Author;
  parts.QueryText = GetQueryText();
  parts.ExcludedView = ContentMap.ExcludedMode();
  parts.ScopeFlag = ContentMap.NoQueryMode();
  // A key is saved with its forms, the text the map shows for it first: a
  // form the documents hold, which reads again as they read it.
  parts.KeyText = [this](int32_t id) {
    std::vector<std::u16string> forms = {ContentMapGetKeyName(id)};
    const TWDWord* word = WordDictionary.GetWord(id);
    for (int32_t f = 0; word != nullptr && f < word->FormCount(); ++f) {
      std::u16string form = word->GetForm(f);
      if (!form.empty() && std::find(forms.begin(), forms.end(), form) == forms.end()) forms.push_back(std::move(form));
    }
    std::u16string text;
    for (const std::u16string& form : forms) text += (text.empty() ? u"" : u" ") + form;
    return text;
  };
  parts.LoadDictionaries = [this](std::vector<TProjectDictionary>& d, std::vector<TDictionaryFound>& found, bool whole) {
    return LoadProjectDictionaries(d, found, whole);
  };
  parts.WordTable = [folder = DictionariesFolder() + std::u16string(kWordTablesFolder)](const TProjectDictionary& d, TWordTable& table) {
    return FindWordTable(folder, d.Header, d.Author, d.Description, table) == kWordTableDone;
  };
  // The words the documents hold, found when a key is first read by its forms.
  parts.WordsOfForms = [this, held = std::make_shared<std::optional<std::unordered_set<int32_t>>>()](
                           const std::vector<std::u16string>& forms, std::optional<bool> wordForms) {
    // The parser reads with the project's word forms for these parses, as
    // the network is then fed; the window's own setting comes back after.
    struct TWordFormsScope {
      TITextParsing& parsing;
      const bool own = parsing.ianwWord();
      ~TWordFormsScope() { parsing.SetianwWord(own); }
    } scope{TextParsing};
    if (wordForms) TextParsing.SetianwWord(*wordForms);
    if (!*held) *held = DocumentWords();
    return ProjectWordsOfForms(forms, **held);
  };
  parts.LoadNetwork = [this](TStream& stream) {
    auto* memory = dynamic_cast<TMemoryStream*>(&stream);
    return memory && IContextMS1.LoadFromProjectStream(*memory) == 0;
  };
  parts.LoadForms = [this](TStream& stream) { return FormsStore.LoadFromStream(stream) == 0; };
  // The page's addresses as IsCommandAddress reads them; the template folder
  // and the engine stay while the file is read.
  parts.Refused = [context = PageUrlContext()](std::string_view url) {
    return AddressHasPageCommandHost(url) || IsLocalPageCommand(ClassifyPageUrl(url, context).Row);
  };
  parts.Log = [](std::string_view line) { LogFile.Log(std::string(line)); };
  return parts;
}

bool TKestruneSession::LoadProjectDictionaries(std::vector<TProjectDictionary>& dictionaries,
                                               std::vector<TDictionaryFound>& found, bool whole) {
  found.assign(dictionaries.size(), TDictionaryFound::Same);
  for (size_t i = 0; i < dictionaries.size(); ++i) {
    if (dictionaries[i].Active) found[i] = FindProjectDictionary(dictionaries[i]);
    // Without one of them the others' words would be read as other words:
    // the project waits until the dictionary is installed.
    if (whole && found[i] == TDictionaryFound::Missing) {
      ShowMessageBox(MessageStrings.smStringLoadDictionary + dictionaries[i].Language + u" " +
                         MessageStrings.smStringLoadDictionary1,
                     MessageStrings.smLoadDictionary, platform::kMbOk | platform::kMbIconError);
      return false;
    }
  }
  // A dictionary not installed loads nothing; the open tells it.
  for (TDictionaryEntry& entry : Config.DictionaryList) {
    const std::u16string name = Utf8ToUtf16(entry.FileName);
    entry.Active = false;
    for (size_t i = 0; i < dictionaries.size(); ++i) {
      const TProjectDictionary& d = dictionaries[i];
      if (d.Active && found[i] != TDictionaryFound::Missing && d.FileName == name) entry.Active = true;
    }
  }
  ProjectFile.Dictionaries = dictionaries;
  LoadDictionaries(true);
  return true;
}

TDictionaryFound TKestruneSession::FindProjectDictionary(TProjectDictionary& saved) const {
  const auto same = [&saved](const TWDFileHeader& header, std::u16string_view author, std::u16string_view description) {
    return std::memcmp(&header, &saved.Header, sizeof header) == 0 && author == saved.Author &&
           description == saved.Description;
  };
  // A file of the dictionaries folder: a name that reaches into another
  // folder names none.
  const bool plainName = !saved.FileName.empty() && saved.FileName.find(u'/') == std::u16string::npos &&
                         saved.FileName != u"." && saved.FileName != u"..";
  const auto listed = std::find_if(Config.DictionaryList.begin(), Config.DictionaryList.end(),
                                   [&](const TDictionaryEntry& e) { return Utf8ToUtf16(e.FileName) == saved.FileName; });
  if (plainName && listed != Config.DictionaryList.end() &&
      platform::RegularFileExists(DictionariesFolder() + saved.FileName)) {
    // A rebuilt dictionary numbers its words anew; its header (the word
    // count among its fields) or its texts tell it from the file the
    // project knew.
    TIWordDictionary reader;
    TWDFileHeader header;
    std::u16string morphology, author, description;
    const bool read = reader.ReadFileHeader(DictionariesFolder() + saved.FileName, header, morphology, author, description);
    return read && same(header, author, description) ? TDictionaryFound::Same : TDictionaryFound::Changed;
  }
  // The same version installed under another name (a name damaged in the
  // file, or a file renamed).
  for (const TDictionaryEntry& e : Config.DictionaryList) {
    if (same(e.Header, e.Author, e.Description) &&
        platform::RegularFileExists(DictionariesFolder() + Utf8ToUtf16(e.FileName))) {
      LogFile.Log("Project: the dictionary " + Utf16ToUtf8(saved.FileName) + " is read as " + e.FileName +
                  ", the same version under another name");
      saved.FileName = Utf8ToUtf16(e.FileName);
      return TDictionaryFound::Same;
    }
  }
  return TDictionaryFound::Missing;
}

std::unordered_set<int32_t> TKestruneSession::DocumentWords() {
  std::unordered_set<int32_t> words;
  const int32_t documents = Project.FedDocumentCount();
  if (documents == 0) return words;
  // One parse of the documents, whose readings the queries read after it.
  ParseWithDocuments(u"");
  const TParsingText& parse = TextParsing.ParsingText();
  for (int32_t p = 0; p < std::min(parse.ParagraphCount, 3 * documents); ++p) {
    const TParsingParagraph& paragraph = parse.Paragraph(p);
    for (int32_t i = 0; i < paragraph.SentenceCount; ++i) {
      const TParsingSentence& sentence = parse.Sentence(paragraph.FirstSentence + i);
      for (int32_t k = 0; k < sentence.WordCount; ++k) {
        const TParsingWord& token = parse.Word(sentence.FirstWord + k);
        if ((token.Flags & TParsingWord::kHashed) == 0 && token.WordId >= 0) words.insert(token.WordId);
      }
    }
  }
  return words;
}

std::vector<int32_t> TKestruneSession::ProjectWordsOfForms(const std::vector<std::u16string>& forms,
                                                           const std::unordered_set<int32_t>& documentWords) {
  std::vector<int32_t> ids;
  for (const std::u16string& form : forms) {
    const int32_t id = ProjectWordOfText(form);
    if (id >= 0) {
      ids.push_back(id);
      break;
    }
  }
  if (ids.empty()) return ids;
  // The forms today's dictionaries read as another word (a derivation a
  // rebuilt file tells apart): that word too, where the documents hold it.
  for (const std::u16string& form : forms) {
    TWordVariant hit;
    bool ofFirst = false;
    if (WordDictionary.FindFirst(platform::WideLowerCase(form), hit, 0) > 0) {
      for (int32_t id = hit.WordIndex; id >= 0 && !ofFirst; id = WordDictionary.FindNext(hit)) ofFirst = id == ids[0];
    }
    if (ofFirst) continue;
    const int32_t id = ProjectWordOfText(form);
    if (id >= 0 && documentWords.count(id) != 0 && std::find(ids.begin(), ids.end(), id) == ids.end()) {
      ids.push_back(id);
    }
  }
  return ids;
}

int32_t TKestruneSession::ProjectWordOfText(std::u16string_view text) {
  // Read as a query asked of the documents: a text the documents hold takes
  // the reading their tokens took.
  TParsingText parse;
  ParseQueryText(text, parse);
  int32_t found = -1;
  for (int32_t p = 0; p < parse.ParagraphCount; ++p) {
    const TParsingParagraph& paragraph = parse.Paragraph(p);
    for (int32_t i = 0; i < paragraph.SentenceCount; ++i) {
      const TParsingSentence& sentence = parse.Sentence(paragraph.FirstSentence + i);
      for (int32_t k = 0; k < sentence.WordCount; ++k) {
        const TParsingWord& token = parse.Word(sentence.FirstWord + k);
        if ((token.Flags & TParsingWord::kHashed) != 0 || token.WordId < 0 || token.WordId >= kPhraseBase) continue;
        const TWDWord* word = WordDictionary.GetWord(token.WordId);
        const std::u16string stored = word ? word->GetText() : u"";
        if (stored.empty() || IsQueryPunctuation(stored[0])) continue;
        if (found >= 0 && found != token.WordId) return -1;  // more than one word
        found = token.WordId;
      }
    }
  }
  return found;
}

void TKestruneSession::ApplyProjectSettings(const TProjectSettings& settings) {
  TMainSettings& s = Config.Settings;
  s.DistinguishWordForms = settings.WordForms;
  TextParsing.SetianwWord(settings.WordForms);
  // Within the options dialog's range, as the track bars below.
  const int32_t links = std::clamp(settings.LinksToDownload, kLinksCounts[0], kLinksCounts[std::size(kLinksCounts) - 1]);
  Config.LinksToDownload = links;
  s.TPCountFromSite = links;
  s.TrackPosContext = std::clamp(settings.TrackPosContext, kMinTrackPosContext, kMaxTrackPosContext);
  s.TrackPosExact = std::clamp(settings.TrackPosExact, 0, kMaxTrackPosExact);
  Config.MatchSetting = s.TrackPosExact;
  ContentMap.SetWordCount(s.TrackPosContext);
  if (View) View->SetTrackBars(s.TrackPosContext, s.TrackPosExact);

  // The project's engine: enabled when it was not, and made current; an
  // engine not installed is warned about and the current one stays.
  std::vector<std::u16string> names;
  names.reserve(Config.Engines.size());
  for (const TSearchEn& engine : Config.Engines) names.push_back(Utf8ToUtf16(engine.Name));
  const int32_t found = FindProjectEngine(names, settings.CurrentEngine);
  if (found < 0 || Config.Engines[static_cast<size_t>(found)].Name.empty()) {
    ShowMessageBox(MessageStrings.smNoSearchEngine + settings.CurrentEngine + MessageStrings.smNoSearchEngine2,
                   MessageStrings.smWarn, platform::kMbOk | platform::kMbIconWarning);
    return;
  }
  TSearchEn& engine = Config.Engines[static_cast<size_t>(found)];
  s.website = engine.Name;
  if (!engine.Enabled) {
    engine.Enabled = true;
    Config.SortEngines(true);
    s.Lwebsite = EnabledEngineText(Config.Engines);
  }
  Config.FillEngineBox();
}

// ---------------------------------------------------------------------------
// Opening.

TProjectOpen TKestruneSession::OpenProjectFile(std::u16string_view fileName) {
  const TBusyCursor busy(View);
  ClearProject();
  Project.Scope.Clear();
  WordDictionary.ClearPhrase();
  WordDictionary.FreePhraseIndex();
  ProjectFile.Opened.reset();
  ProjectFile.Losses.clear();
  TProjectFileParts parts = ProjectFileParts();
  const TProjectOpen result = kestrune::OpenProjectFile(fileName, parts);
  if (result != TProjectOpen::Loaded) return result;
  ProjectFile.Losses = parts.Losses;
  ProjectFile.WordsLost = parts.WordsLost;
  ProjectFile.Opened = TProjectNote{parts.Settings.Note, parts.Settings.Author};
  ApplyProjectSettings(parts.Settings);
  // The map is in the query view since the reset; the network is fed with
  // the project's query, the stored step keys kept.
  FeedNetwork(parts.QueryText, TFeedReason::Open);
  ProjectFile.ListedUnder.clear();
  if (!ProjectFile.Losses.empty()) RebuildLostQuery();
  if (!ProjectFile.WordsLost.Empty()) KeepLastStepOfQuery();
  if (ProjectFile.WordsLost.QueryFromStep && ProjectFile.ListedUnder.empty()) ProjectFile.ListedUnder = GetQueryText();
  return result;
}

void TKestruneSession::KeepLastStepOfQuery() {
  // The last search's keys all lost: its documents are tied to the keys of
  // the query text, which reads anew.
  if (Project.StepNumber <= 0 || Project.StepKeys.size() < static_cast<size_t>(Project.StepNumber)) return;
  TNNKeys& last = Project.StepKeys[static_cast<size_t>(Project.StepNumber - 1)];
  if (!last.empty()) return;
  GetStepKeys(last, QueryKind());
  if (!last.empty()) FeedNetworkAgain();
}

void TKestruneSession::RebuildLostQuery() {
  // A document is listed through the keys of the search that brought it
  // (its address is tied to them in the network) and saved with the steps
  // shown: without a query and a step the map would find nothing to show,
  // and the documents read would go with the project.
  if (Project.FedDocumentCount() == 0) return;
  const bool queryLost = std::any_of(ProjectFile.Losses.begin(), ProjectFile.Losses.end(),
                                     [](const TProjectLoss& loss) { return loss.Tag == kTagProjectQuery; });
  TNNKeys keys;
  GetStepKeys(keys, QueryKind());
  const bool noStep = Project.StepNumber == 0 || Project.StepKeys.empty();
  bool rebuilt = queryLost;
  if (keys.empty()) {
    // The file layer made a lost query of the last step read; else the
    // current scope's query, else the documents' own word.
    std::u16string text;
    if (Project.Scope.Count() > 0) text = Project.Scope.GetQueryText(Project.Scope.CurrentIndex());
    if (text.empty()) text = DocumentsWord();
    if (text.empty()) return;
    FeedNetwork(text, TFeedReason::Open);
    GetStepKeys(keys, QueryKind());
    if (keys.empty()) return;
    rebuilt = true;
  } else if (!noStep) {
    if (queryLost) ProjectFile.ListedUnder = GetQueryText();
    return;
  }
  if (noStep) {
    // One search of the query, which brought every document read.
    Project.StepKeys.assign(1, keys);
    Project.StepNumber = 1;
    for (TMetaSearchList& d : Project.Documents) {
      d.Step = 1;
      d.QueryNumber = 0;
    }
    Steps.SetStepNumber(1, true);
  } else if (TNNKeys& last = Project.StepKeys[static_cast<size_t>(Project.StepNumber - 1)]; last.empty()) {
    last = keys;
  }
  FeedNetworkAgain();
  LogFile.Log("The damaged project's documents are listed under the query " + Utf16ToUtf8(GetQueryText()), 1);
  if (rebuilt) ProjectFile.ListedUnder = GetQueryText();
}

std::u16string TKestruneSession::DocumentsWord() {
  TNNKeys documents;
  const int32_t fed = Project.FedDocumentCount();
  for (int32_t j = 0; j < fed; ++j) documents.push_back({j, 1.0f});
  int32_t count = 100;
  TNNKeys words;
  {
    // The words the documents reach, as the recommended exclusions find them.
    const TWordBudgetScope noBudget(IContextMS1, TIContextMS::kNoBudget);
    IContextMS1.ClearContextWords();
    IContextMS1.AddContextWords(documents);
    IContextMS1.GetWords(TNNKeys(), documents, count, words, 0, 0.01f);
    IContextMS1.ClearContextWords();
  }
  count = std::clamp<int32_t>(count, 0, static_cast<int32_t>(words.size()));
  for (int32_t i = 0; i < count; ++i) {
    const int32_t id = words[static_cast<size_t>(i)].Id;
    if (id < 0 || id >= kPhraseBase) continue;
    const TWDWord* word = WordDictionary.GetWord(id);
    if (!word || (word->GetFlags() & TWDWord::kFlagMark) != 0) continue;
    const std::u16string text = ContentMapGetKeyName(id);
    // A word of letters (not a number).
    const auto letter = [](char16_t c) { return platform::WideCharLower(c) != platform::WideCharUpper(c); };
    if (std::any_of(text.begin(), text.end(), letter)) return text;
  }
  return u"";
}

bool TKestruneSession::OpenProject(std::u16string_view fileName) {
  // An open is a run, as a search is: one at a time, the window answering
  // while the documents' text and network are built, Stop and Close ending
  // it. A stopped open is given up: a new query, told.
  const auto run = Run.BeginSearchRun("OpenProject");
  if (!run) return false;
  TProjectOpen result;
  {
    const TOpeningBusy busy(*this);
    result = OpenProjectFile(fileName);
  }
  if (NetworkBuild.Stop.exchange(false)) {
    LogFile.Log("The project " + Utf16ToUtf8(fileName) + " was not opened: its opening was stopped", 1);
    if (!Run.Closing && !Run.WindowClosed) {
      ShowMessageBox(MessageStrings.smProjectOpenStopped + u"\n" + std::u16string(fileName), MessageStrings.smMes,
                     platform::kMbOk | platform::kMbIconInformation);
    }
    ClearProject();
    IBitmapButtonNewClick();
    return false;
  }
  if (result != TProjectOpen::Loaded) {
    LogFile.Log("The project " + Utf16ToUtf8(fileName) + " was not opened", 1);
    if (result == TProjectOpen::Version1) ShowMessageBox(kVersion1Message, u"", platform::kMbOk);
    // A project that is gone leaves the recent projects.
    if (result == TProjectOpen::Missing) RemoveRecentProject(fileName);
    ShowMessageBox(ProjectOpenError(fileName, result), MessageStrings.smErrorLoadProject,
                   platform::kMbOk | platform::kMbIconError);
    IBitmapButtonNewClick();
    return false;
  }
  Project.ProjectName = WithoutFolder(fileName);
  Project.ProjectJustOpened = true;
  ProjectFile.Modified = false;
  // Told also when the map finds nothing left to show and starts anew.
  const std::vector<TProjectLoss> losses = ProjectFile.Losses;
  const TProjectWordsLost wordsLost = ProjectFile.WordsLost;
  HideQueryBox();
  SetEnabled(TMainControl::fullRefresh, Project.Scope.Count() > 0);
  SetEnabled(TMainControl::ibitmapButton1, !GetQueryText().empty() && !ContentMap.NoQueryMode());
  ContentMapReGenerate();
  ShowResults(kEditNone, kPageModeChosen);
  StartAdvertising();
  if (!losses.empty() || !wordsLost.Empty()) {
    const std::u16string text = ProjectDamageText(fileName, losses, ProjectFile.ListedUnder, wordsLost);
    LogFile.Log(Utf16ToUtf8(text), 1);
    ShowMessageBox(text, MessageStrings.smWarn, platform::kMbOk | platform::kMbIconWarning);
  }
  return true;
}

std::u16string TKestruneSession::ProjectOpenError(std::u16string_view fileName, TProjectOpen result) {
  std::u16string text = MessageStrings.smStringErrorLoadProject + u"\n" + std::u16string(fileName);
  // The old format and a missing dictionary have said why in their own box.
  switch (result) {
    case TProjectOpen::Missing:
      return text + u"\n" + MessageStrings.smProjectFileMissing;
    case TProjectOpen::Unreadable:
      return text + u"\n" + MessageStrings.smProjectFileUnreadable;
    case TProjectOpen::Failed:
      return text + u"\n" + MessageStrings.smProjectFileDamaged;
    default:
      return text;
  }
}

std::u16string TKestruneSession::ProjectDamageText(std::u16string_view fileName,
                                                   const std::vector<TProjectLoss>& losses,
                                                   std::u16string_view listedUnder,
                                                   const TProjectWordsLost& wordsLost) {
  std::u16string text = (losses.empty() ? MessageStrings.smProjectWordsOpened : MessageStrings.smProjectDamagedOpened) +
                        u"\n" + std::u16string(fileName);
  for (const TProjectLoss& loss : losses) {
    const std::u16string& part = ProjectPartName(loss.Tag);
    text += u"\n";
    text += loss.Said < 0 ? FillPlaceholders(MessageStrings.smProjectPartNotRead, {part})
                          : FillPlaceholders(MessageStrings.smProjectRecordsRead,
                                             {Number(loss.Read), Number(loss.Said), part});
  }
  for (const TProjectDictionary& d : wordsLost.Missing) {
    text += u"\n" + FillPlaceholders(MessageStrings.smProjectDictionaryMissing, {d.FileName, d.Language});
  }
  for (const auto& [file, count] : wordsLost.Unnamed) {
    text += u"\n" + FillPlaceholders(MessageStrings.smProjectWordsUnnamed, {Number(count), file});
  }
  if (!wordsLost.Texts.empty()) {
    std::u16string names;
    for (const std::u16string& word : wordsLost.Texts) names += (names.empty() ? u"\"" : u", \"") + word + u"\"";
    text += u"\n" + FillPlaceholders(MessageStrings.smProjectWordsNotFound, {names});
  }
  if (!listedUnder.empty()) {
    text += u"\n" + FillPlaceholders(MessageStrings.smProjectListedUnder, {std::u16string(listedUnder)});
  }
  return text;
}

bool TKestruneSession::AskBeforeLeavingProject() {
  if (GetQueryText().empty() && !ContentMap.NoQueryMode()) return false;
  ProjectFile.Modified = true;
  return SaveQuestion();
}

void TKestruneSession::IBitmapButton6Click() {
  if (AskBeforeLeavingProject()) return;
  if (!ProjectFile.Dialogs) {
    LogFile.Log("The project open dialog is not available", 1);
    return;
  }
  std::u16string fileName;
  if (!ProjectFile.Dialogs->ExecuteOpen(Config.ProjectFolder, fileName)) fileName.clear();
  OpenChosenProject(fileName);
}

void TKestruneSession::OpenManagerProject(std::u16string_view fileName) {
  // Not while a search or another open runs (the project manager's Open is
  // at hand then).
  if (fileName.empty() || SearchRunning() || AskBeforeLeavingProject()) return;
  OpenChosenProject(fileName);
}

void TKestruneSession::OpenChosenProject(std::u16string_view fileName) {
  if (!fileName.empty()) {
    SetEnabled(TMainControl::IBitmapButton7, false);
    // A failed open has started a new query.
    if (OpenProject(fileName)) AddRecentProject(fileName);
  }
  for (TMainControl control :
       {TMainControl::IBitmapButtonUndo, TMainControl::IBitmapButtonRedo, TMainControl::IBitmapButton7}) {
    SetEnabled(control, false);
  }
  KeepDamagedProject();
}

void TKestruneSession::OpenNamedProject(std::u16string_view fileName) {
  // Not while a search or another open runs (the project manager's Open is
  // at hand then).
  if (fileName.empty() || SearchRunning() || AskBeforeLeavingProject()) return;
  SetEnabled(TMainControl::IBitmapButton7, false);
  if (OpenProject(fileName)) AddRecentProject(fileName);
  KeepDamagedProject();
}

void TKestruneSession::KeepDamagedProject() {
  // What a damaged file's project holds is not what its file holds: Save
  // (which asks for a new name) keeps it, and the close asks about it.
  if (!ProjectFile.Losses.empty() || !ProjectFile.WordsLost.Empty()) MarkProjectChanged();
}

// ---------------------------------------------------------------------------
// Saving.

std::u16string TKestruneSession::ProjectFileName(std::u16string_view text) {
  std::u16string name(text);
  for (char16_t& c : name) {
    if (c == u'/' || c < 0x20 || c == 0x7F) c = u'_';
  }
  return name;
}

std::u16string TKestruneSession::ProjectDefaultName() {
  // A damaged file is never offered: Save does not write over it unasked.
  if (!Project.ProjectName.empty() && ProjectFile.Losses.empty() && ProjectFile.WordsLost.Empty()) {
    return ProjectFileName(Project.ProjectName);
  }
  // The query's keys: included ones with weight 1, then the excluded ones
  // with a minus; the first three, "~" when there are more.
  std::vector<std::u16string> parts;
  auto add = [&](int32_t kind, bool excluded) {
    TNNKeys keys;
    GetStepKeys(keys, kind);
    for (const TNNKey& key : keys) {
      if (!excluded && key.Weight != 1.0f) continue;
      const std::u16string text = ContentMapGetKeyName(key.Id);
      if (text.empty()) continue;
      const bool phrase = key.Id >= kPhraseBase;
      const std::u16string minus = excluded ? u"-" : u"";
      parts.push_back(phrase ? u"\"" + minus + text + u"\"" : minus + text);
    }
  };
  add(QueryKind(), false);
  add(ExcludedKind(), true);
  std::u16string text;
  for (size_t i = 0; i < parts.size() && i < 3; ++i) text += parts[i] + u" ";
  if (parts.size() > 3) text += u"~";
  std::erase(text, u'"');
  return ProjectFileName(text + u"(" + Utf8ToUtf16(Config.Settings.website) + u")");
}

int32_t TKestruneSession::SaveProjectFile(std::u16string_view fileName, bool skipOldLinks, std::u16string_view note,
                                         int* systemError) {
  const TBusyCursor busy(View);
  TProjectFileParts parts = ProjectFileParts();
  parts.Settings.Note = JoinNoteLines(note);
  // An opened project keeps its author.
  if (ProjectFile.Opened) parts.Settings.Author = ProjectFile.Opened->Author;
  return SaveProject(fileName, skipOldLinks, parts, systemError);
}

bool TKestruneSession::SaveProjectAs() {
  if (!ProjectFile.Dialogs) {
    LogFile.Log("The project save dialog is not available", 1);
    return false;
  }
  TProjectSaveRequest request;
  request.Folder = Config.ProjectFolder;
  request.DefaultName = ProjectDefaultName();
  // An opened project offers its own note.
  request.Note = ProjectFile.Opened ? ProjectFile.Opened->Note
                                    : MessageStrings.smSrch + u" \"" + GetQueryText() + u"\" " + MessageStrings.smVia +
                                          u" " + Utf8ToUtf16(Config.Settings.website);
  if (!ProjectFile.Dialogs->ExecuteSave(request) || request.FileName.empty()) return false;
  request.FileName = WithProjectExtension(request.FileName);
  int systemError = 0;
  if (SaveProjectFile(request.FileName, request.SkipOldLinks, request.Note, &systemError) != 0) {
    LogFile.Log("The project " + Utf16ToUtf8(request.FileName) + " could not be saved (error " +
                    std::to_string(systemError) + ")",
                2);
    // The path whole, then why (the box wraps a long path, never cuts it).
    const std::u16string reason = SaveFailureText(systemError, request.FileName);
    ShowMessageBox(MessageStrings.smProjectNotSaved + u"\n" + request.FileName + (reason.empty() ? u"" : u"\n" + reason),
                   MessageStrings.smError, platform::kMbOk | platform::kMbIconError);
    return false;
  }
  ProjectFile.Modified = false;
  ProjectFile.Losses.clear();
  ProjectFile.WordsLost = TProjectWordsLost();
  if (ProjectFile.Opened) ProjectFile.Opened->Note = JoinNoteLines(request.Note);
  AddRecentProject(request.FileName);
  SetEnabled(TMainControl::IBitmapButton7, false);
  Project.ProjectName = WithoutFolder(request.FileName);
  return true;
}

bool TKestruneSession::SaveQuestion(TSaveQuestionAt at) {
  if (!ProjectFile.Modified || !View || !View->Enabled(TMainControl::IBitmapButton7)) return false;
  if (!Config.Settings.askforsave && at != TSaveQuestionAt::Close) return false;
  bool dontAsk = !Config.Settings.askforsave;
  const int32_t answer = View->AskSaveQuestion(dontAsk);
  if (answer != platform::kIdYes && answer != platform::kIdNo) return true;
  Config.Settings.askforsave = !dontAsk;
  // A cancelled or failed save keeps the flag and ends the command.
  if (answer == platform::kIdYes && !SaveProjectAs()) return true;
  ProjectFile.Modified = false;
  return false;
}

void TKestruneSession::IBitmapButton7Click() { SaveProjectAs(); }

}  // namespace kestrune
