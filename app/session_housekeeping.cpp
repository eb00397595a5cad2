// The housekeeping commands of TKestruneSession: the interface language's
// dictionary, the history, the words marked on the map, the scope entries of
// the result page, the window's activation and the map panel's width, and
// the network edit panel's hooks.
#include <algorithm>
#include <cmath>

#include "app/kestrune_session.h"
#include "core/base.h"
#include "core/log_file.h"
#include "core/message.h"
#include "core/message_strings.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/text.h"

namespace kestrune {

void TKestruneSession::CheckLanguageDictionary() {
  // The dictionary ID is the low byte of the interface language: a value of 0x0407 looks for ID 7.
  const int32_t id = Config.InterfaceLang & 0xFF;
  TDictionaryEntry* found = nullptr;
  for (TDictionaryEntry& entry : Config.DictionaryList) {
    if (entry.Header.DictID == id) {
      found = &entry;
      break;
    }
  }
  TMainSettings& s = Config.Settings;
  const std::u16string& language = LanguageName(Config.InterfaceLang);
  bool dontAsk = false;
  if (!found) {
    // A file that is there and may be this dictionary could not be read: the
    // start told its damage, and no download is offered for it.
    const bool damagedHere =
        std::any_of(Config.UnreadDictionaries.begin(), Config.UnreadDictionaries.end(), [id](const TUnreadDictionary& file) {
          // An unread file counts when it was not listed and either carries this ID or an ID
          // outside 1 to 0xFFFF.
          return !file.Listed && (file.DictID == id || file.DictID <= 0 || file.DictID > 0xFFFF);
        });
    if (damagedHere) return;
    if (!s.AskDownloadDictForLng) return;
    const std::u16string text = MessageStrings.smNoDictForLng1 + language + MessageStrings.smNoDictForLng2;
    if (AskNoDictionary(text, dontAsk) == platform::kIdYes) OpenInBrowser(MessageStrings.UrlForDownloadingMoreDict);
    // Ticking "don't ask" ends future offers whatever the answer was.
    if (dontAsk) s.AskDownloadDictForLng = false;
    return;
  }
  if (found->Active) return;
  bool activate = false;
  if (s.AskActivateDict) {
    const std::u16string text = MessageStrings.smNADictForLng1 + language + MessageStrings.smNADictForLng2;
    activate = AskNoDictionary(text, dontAsk) == platform::kIdYes;
    // With "don't ask" ticked, the answer becomes the automatic choice for later and the question
    // is not asked again.
    if (dontAsk) s.AutoActivateDictForLng = activate;
    s.AskActivateDict = !dontAsk;
  } else {
    activate = s.AutoActivateDictForLng;
  }
  if (!activate) return;
  found->Active = true;
  LoadDictionaries(true);
  // The saved option set names the active dictionaries by language.
  std::string active;
  for (const TDictionaryEntry& entry : Config.DictionaryList) {
    if (!entry.Active) continue;
    // Languages are joined with ", ": active English and German entries give "English, German".
    active += (active.empty() ? "" : ", ") + entry.Language;
  }
  Config.SavedOptions.ActiveDictionaries = active;
}

void TKestruneSession::TellStartDamage() {
  // The damage is told once per window start, and DamageTold stays set even when nothing was
  // shown.
  if (WindowStart.DamageTold) return;
  WindowStart.DamageTold = true;
  const TMessageStrings& m = MessageStrings;
  if (const std::u16string text = Config.StartDamageText(); !text.empty()) {
    ShowMessage(text, m.smMes, platform::kMbOk | platform::kMbIconWarning);
  }
  std::u16string files;
  for (const TUnreadDictionary& file : Config.UnreadDictionaries) {
    const bool unopened = !file.Listed && file.Result == TIWordDictionary::kFileCorrupt;
    // A CRC mismatch is told as a checksum fault first; a corrupt file that was never listed as
    // unreadable; every other result as damage.
    const std::u16string& why = file.Result == TIWordDictionary::kFileCRCMismatch ? m.smDictionaryChecksum
                                : unopened                                        ? m.smProjectFileUnreadable
                                                                                  : m.smDictionaryDamaged;
    files += u"\n" + platform::Utf8ToUtf16(file.FileName) + u" - " + why;
  }
  // All unread files go into one message, each on its own line as "name - reason".
  if (!files.empty()) ShowMessage(m.smDictionariesNotRead + files, m.smMes, platform::kMbOk | platform::kMbIconWarning);
  if (const std::u16string engines = RefusedEnginesText(Config.Engines, Config.EngineFolder());
      !engines.empty()) {
    ShowMessage(engines, m.smMes, platform::kMbOk | platform::kMbIconWarning);
  }
}

void TKestruneSession::ClearHistory() {
  Entry.QueryItems.clear();
  if (View) View->SetQueryItems(Entry.QueryItems);
  const std::u16string file = Config.BasesFolder + u"query.dat";
  // A missing file is no error; one that exists but cannot be removed is logged, and the clearing
  // goes on.
  if (platform::FileExists(file) && !platform::RemoveFile(file)) {
    LogFile.Log("The query history " + platform::Utf16ToUtf8(file) + " could not be deleted", 1);
  }
  Entry.HistoryCleared = true;
  // The recent lists and the last query and project HTML are cleared as well before the page is
  // shown again.
  Config.ClearRecent();
  Results.PageResults.LastQueryHtml.clear();
  Results.PageResults.LastProjectHtml.clear();
  ShowResults(kEditNone, kPageModeChosen);
}

void TKestruneSession::TBtnWizClick() { ContentMapReGenerate(); }

void TKestruneSession::pmDeleteMetaDataClick() {
  // Anything but Yes leaves the project untouched.
  if (ShowMessageBox(MessageStrings.smMesWarningDeleteMetaData, MessageStrings.smCapWarningDeleteMetaData,
                     platform::kMbYesNo | platform::kMbIconWarning) != platform::kIdYes) {
    return;
  }
  ClearProject();
  // The documents are gone from what a save would write.
  MarkProjectChanged();
  // The scopes stay and become the map.
  for (const TScopeWords& scope : Project.Scope.GetScopes()) {
    // Both the included and the excluded keys of every scope are added; FindWordElement below zero
    // means absent, so a word already in the network is not added twice.
    for (const TNNKeys* keys : {&scope.Included, &scope.Excluded}) {
      for (const TNNKey& key : *keys) {
        if (IContextMS1.FindWordElement(key.Id) < 0) IContextMS1.AddWord(key.Id);
      }
    }
  }
  // With the documents gone, the map and the steps run without a query before the map is rebuilt.
  ContentMap.SetNoQueryMode(true);
  Steps.SetNoQuery(true);
  ContentMapReGenerate();
  ShowResults(kEditNone, kPageModeChosen);
}

void TKestruneSession::DeleteMarkedWords(bool makeStopWords) {
  IControlKeys& steps = ContentMap.Steps();
  const TNNKeys group = Map.MarkedGroup;
  for (const TNNKey& key : group) {
    const int32_t element = IContextMS1.FindWordElement(key.Id);
    // Only a word that has an element in the word layer loses it; the step's query key is removed
    // either way.
    if (element >= 0) IContextMS1.Network().DeleteElement({TIContextMS::kWordLayer, element});
    if (makeStopWords) {
      if (TWDWord* word = WordDictionary.GetWord(key.Id)) {
        Project.AddStopWord(word->GetText());
        // Besides the project's stop list, the dictionary word gets the mark flag, OR-ed into its
        // other flags.
        word->SetFlags(static_cast<uint16_t>(word->GetFlags() | TWDWord::kFlagMark));
      }
    }
    steps.Remove(kKindQuery, key.Id);
  }
  // The popup state is left before the map is rebuilt and the page shown again.
  if (MapView) MapView->LeaveState(IMapViewOps::kStatePopup);
  ContentMapReGenerate();
  ShowResults(kEditNone, kPageModeChosen);
  MarkProjectChanged();
}

void TKestruneSession::setasstopword1Click() { DeleteMarkedWords(true); }

void TKestruneSession::deleteword1Click() { DeleteMarkedWords(false); }

void TKestruneSession::UpdateEntry1Click() {
  // "Set as current": the scope's query, as its link on the page runs it.
  SelectScope(Commands.PagePopupScope);
}

void TKestruneSession::DeleteEntry1Click() {
  // An index that is no longer valid is ignored, with no page refresh.
  if (!Project.Scope.IsValidIndex(Commands.PagePopupScope)) return;
  DeleteScope(Commands.PagePopupScope);
  ShowResults(kEditNone, kPageModeResults);
}

void TKestruneSession::WMActivate(bool active) {
  // Without a map view, activation changes nothing; otherwise the view enters the inactive state
  // on deactivation and leaves it on activation.
  if (!MapView) return;
  if (active) {
    MapView->LeaveState(IMapViewOps::kStateInactive);
  } else {
    MapView->EnterState(IMapViewOps::kStateInactive);
  }
}

int32_t TKestruneSession::Panel1CanResize(int32_t containerWidth, double percent) {
  // The width is the percentage of the container, rounded by nearbyint: 833 at 12.5 gives 104.125,
  // hence 104.
  return static_cast<int32_t>(std::nearbyint(containerWidth / 100.0 * percent));
}

// ---------------------------------------------------------------------------
// The network edit panel.

TEditPanelHost TKestruneSession::EditPanelHost() {
  TEditPanelHost host;
  // Each callable captures this, so the host must not outlive the session.
  host.QueryWords = [this] {
    std::vector<int32_t> words;
    // Only the query cells of the current step are listed, as word IDs.
    for (const TControlKeyCell& cell : ContentMap.Steps().GetCurrent()[kKindQuery]) words.push_back(cell.Key.Id);
    return words;
  };
  host.MakeOnlyQueryWord = [this](int32_t wordId) {
    IControlKeys& steps = ContentMap.Steps();
    // The query kind is emptied first, so the given word becomes the only query key, at
    // kQueryWeight.
    steps.ClearKind(kKindQuery);
    steps.SetValue(kKindQuery, wordId, kQueryWeight);
    MarkProjectChanged();
    ContentMapReGenerate();
    ShowResults(kEditNone, kPageModeChosen);
  };
  host.AddToQuery = [this](std::u16string_view text) {
    TextParsing.Parse(text);
    TParsingText parse = TextParsing.ParsingText();
    FormsStore.TakeForms(parse);
    std::u16string error;
    // When wordsToIndex fails, the call returns quietly: the error text is dropped and neither the
    // project nor the map changes.
    if (!Entry.wordsToIndex(parse, true, error)) return;
    MarkProjectChanged();
    // After the keys change, the network is fed again, then the map and the page follow.
    FeedNetworkAgain();
    ContentMapReGenerate();
    ShowResults(kEditNone, kPageModeChosen);
  };
  host.RebuildMap = [this] { ContentMapReGenerate(); };
  host.ShowPage = [this] { ShowResults(kEditNone, kPageModeChosen); };
  return host;
}

}  // namespace kestrune
