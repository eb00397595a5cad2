// The options dialog's model over a small program folder (three engine
// templates, an English and a Russian dictionary) and a host that records
// what the dialog asks of the main window, with the two new-query flags as
// they stood during each call.
#include "app/options_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base.h"
#include "core/message_strings.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "tests/app/program_folder.h"
#include "tests/support/temp_dir.h"

namespace kestrune {
namespace {

using platform::Utf16ToUtf8;

// Implements IOptionsHost by recording each callback as a string in calls, so a test can compare
// the whole sequence with an expected vector. A few fields supply canned answers (hasKeys, answer,
// answerDontAsk), and two keep what the model last sent to the engine box.
class TRecordingHost : public IOptionsHost {
 public:
  // Calls in order, spelled like "ShowResults -2 0" or "New apply=1 mark=0". Tests compare these
  // strings exactly, so renaming an entry changes every expectation that lists it.
  std::vector<std::string> calls;
  // Point at the rig's own two new-query flags and are set in TOptionsRig's constructor. NoteFlags
  // dereferences both, so they must be set before any flag-noting callback runs.
  const bool* applyDefaults = nullptr;
  const bool* markChanged = nullptr;
  bool hasKeys = false;
  // Returned by AskNoDictionary; kIdNo unless a test sets it.
  int32_t answer = platform::kIdNo;
  // Copied into AskNoDictionary's dontAsk out-parameter.
  bool answerDontAsk = false;
  std::vector<std::u16string> boxItems;
  // Stays -2 until SetEngineBox runs, then holds the index the model selected in the box.
  int32_t boxSelected = -2;

  void Note(const std::string& call) { calls.push_back(call); }
  // A call during which the new-query flags matter.
  void NoteFlags(const std::string& call) {
    // std::to_string of a bool gives "1" or "0". The entry therefore records the flags as they
    // stood during this call, not as btOKClick leaves them.
    calls.push_back(call + " apply=" + std::to_string(*applyDefaults) + " mark=" + std::to_string(*markChanged));
  }
  void ApplyLanguage() override { Note("ApplyLanguage"); }
  void ShowStartPage() override { Note("ShowStartPage"); }
  void ShowResults(int32_t page, int32_t mode) override {
    Note("ShowResults " + std::to_string(page) + " " + std::to_string(mode));
  }
  // Only these four callbacks record the flags; every other callback uses plain Note.
  void ResetKeepQuery() override { NoteFlags("ResetKeepQuery"); }
  void LoadDictionaries(bool reload) override { NoteFlags("LoadDictionaries " + std::to_string(reload)); }
  void IBitmapButtonNewClick() override { NoteFlags("New"); }
  void BBtnSearchClick() override { NoteFlags("Search"); }
  void SetAdvertEngine(std::string_view name) override { Note("SetAdvertEngine " + std::string(name)); }
  void StopAdvertEngine() override { Note("StopAdvertEngine"); }
  // Always reports simple mode; SetAdvancedMode below is only recorded.
  bool GetAdvancedMode() override { return false; }
  void SetAdvancedMode(bool on) override { Note("SetAdvancedMode " + std::to_string(on)); }
  void ClearHistory() override { Note("ClearHistory"); }
  void OpenInBrowser(std::u16string_view url) override { Note("OpenInBrowser " + Utf16ToUtf8(url)); }
  // Records the question text, hands back answerDontAsk through the reference and returns answer.
  // TheInterfaceLanguagesDictionary drives every combination of the two.
  int32_t AskNoDictionary(std::u16string_view text, bool& dontAsk) override {
    Note("AskNoDictionary " + Utf16ToUtf8(text));
    dontAsk = answerDontAsk;
    return answer;
  }
  // Keeps copies of the items and the selection. Tests can then check that the last item is
  // smMoreEngines and that the selected item names the current engine.
  void SetEngineBox(const std::vector<std::u16string>& items, int32_t selected) override {
    Note("SetEngineBox");
    boxItems = items;
    boxSelected = selected;
  }
  void SetMainCaption(std::u16string_view caption) override { Note("Caption " + Utf16ToUtf8(caption)); }
  // Read by the model after OK. LinksToDownload expects EnableRefresh only when this is true and
  // the count changed.
  bool CurrentStepHasKeys() override { return hasKeys; }
  void EnableRefresh() override { Note("EnableRefresh"); }
};

// The session's fields the dialog edits, over a program folder.
struct TOptionsRig {
  // Members are initialized in declaration order, so dir must stay first: home and the constructor
  // both use dir.Path().
  test::TempDir dir;
  test::ScopedEnv home{"KESTRUNE_HOME", dir.Path()};  // where a template is loaded to be checked
  // The model is built over these same objects. Tests read them after a click to see what
  // FormShow, OK, Cancel or closing wrote back.
  TMainSettings settings;
  TDefaultOptions saved;
  TDefaultOptions factory;
  int32_t linksToDownload = kDefaultLinksToDownload;
  // Three engines whose templates the constructor writes. With currentTemplate "beta" and
  // settings.website "Beta", Beta is the current engine and sits at EngineRows[1].
  TSearchEns engines = {{"Alpha", "alpha", 0, true}, {"Beta", "beta", 0, true}, {"Gamma", "gamma", 0, true}};
  std::string currentTemplate = "beta";
  bool begun = false;
  std::vector<TDictionaryEntry> dictionaries;
  // Identifiers 9, 25 and 7. With interfaceLang 9 the dialog shows SelectedLanguage 0, and
  // LVLangClick(1) switches to 25.
  TLngList languages = {{u"English", u"english.lng", 9, 1252, u"Kestrune"},
                        {u"Russian", u"russian.lng", 25, 1251, u"Translator"},
                        {u"German", u"german.lng", 7, 1252, u"Translator"}};
  int32_t interfaceLang = 9;
  std::u16string projectName;
  bool engineChanged = false;
  // Start as true and false. OkAppliesAndAsksForWhatTheChangeNeeds expects both to be true once
  // btOKClick returns, while the recorded calls show other values during it.
  bool applyDefaults = true;
  bool markChanged = false;
  // Its ianwWord flag is expected to follow DistinguishWordForms after OK.
  TITextParsing parser;
  TRecordingHost host;
  // Text of every message box the model raises, filled by the handler installed below.
  std::vector<std::string> boxes;
  std::unique_ptr<TOptionsModel> model;

  // Lays out templates/web with alpha, beta and gamma templates holding only a hostname, and
  // writes English and Russian dictionary files. The dictionary list is then filled to match those
  // files.
  TOptionsRig() {
    std::filesystem::create_directories(dir.Path() + "templates/web");
    std::filesystem::create_directories(dir.Path() + "dictionaries");
    for (const char* name : {"alpha", "beta", "gamma"}) {
      test::WriteFileBytes(dir.Path() + "templates/web/" + name + ".ini", "[general]\nhostname=x\n");
    }
    test::WriteDictionary(dir.Path() + "dictionaries/en.dws", kLangEnglish);
    test::WriteDictionary(dir.Path() + "dictionaries/ru.dws", kLangRussian);
    // Two entries mirroring the two files, both active. Only the English one carries a word count.
    dictionaries.resize(2);
    dictionaries[0].FileName = "en.dws";
    dictionaries[0].Language = "English";
    dictionaries[0].Header.DictID = kLangEnglish;
    dictionaries[0].Header.WordCount = 12345;
    dictionaries[1].FileName = "ru.dws";
    dictionaries[1].Language = "Russian";
    dictionaries[1].Header.DictID = kLangRussian;
    for (TDictionaryEntry& entry : dictionaries) entry.Active = true;
    // Lwebsite is a comma-terminated list of enabled engine names.
    // CurrentEngineCountsOnlyAsAWholeItemOfTheEnabledText shows it is matched item by item.
    settings.website = "Beta";
    settings.Lwebsite = "Alpha,Beta,Gamma,";
    host.applyDefaults = &applyDefaults;
    host.markChanged = &markChanged;
    // The handler always answers kIdOk, so no message box blocks a test. It stays for the rig's
    // lifetime and is removed by the destructor.
    platform::SetMessageBoxHandler([this](std::u16string_view text, std::u16string_view, uint32_t) {
      boxes.push_back(Utf16ToUtf8(text));
      return platform::kIdOk;
    });
    // Engine templates and dictionaries are read from the rig's folders, passed as UTF-16 paths
    // ending in a slash.
    model = std::make_unique<TOptionsModel>(
        TOptionsFields{settings, saved, factory, linksToDownload, engines, currentTemplate, begun, dictionaries,
                       languages, interfaceLang, projectName, engineChanged, applyDefaults, markChanged, &parser,
                       dir.WFile("templates/web/"), dir.WFile("dictionaries/")},
        host);
    // Hiding goes into the same calls list, so its place among the host calls can be checked. In
    // the OnlyWordForms case it appears twice.
    model->OnHide = [this] { host.Note("Hide"); };
  }
  // Removes the handler so that a later rig or test does not write into this rig's boxes.
  ~TOptionsRig() { platform::SetMessageBoxHandler({}); }

  // Shows the dialog and forgets the calls the showing made.
  TOptionsModel& Shown() {
    // Showing makes its own host calls, such as SetEngineBox. Clearing them lets each expected
    // list begin with the effect of the test's edit.
    model->FormShow();
    host.calls.clear();
    return *model;
  }
  std::vector<std::string> Captions() const {
    std::vector<std::string> names;
    // Each row reads as caption plus "+" when checked or "-" when not, e.g. "Gamma-".
    for (const TEngineRow& row : model->EngineRows) names.push_back(Utf16ToUtf8(row.Caption) + (row.Checked ? "+" : "-"));
    return names;
  }
};

// The track bar maps positions to counts. From the cases: 1 is 50, 2 is 100, 3 is 250, 4 is 500
// and 5 is 1000. A stored 75 has no position, so the bar shows 2 and OK keeps 75 unless the bar is
// moved.
TEST(TOptionsModel, LinksToDownload) {
  const struct {
    int32_t stored;
    int32_t moveTo;  // 0: the track bar is left alone
    bool stepHasKeys;
    int32_t shownPosition;
    int32_t applied;
    bool refreshEnabled;
  } cases[] = {
      {75, 0, true, 2, 75, false},    // no position for 75: the bar stays, the value is kept
      {250, 0, true, 3, 250, false},
      {1000, 0, true, 5, 1000, false},
      {75, 4, true, 2, 500, true},
      {100, 1, false, 2, 50, false},  // changed, but the step has no key
  };
  // A fresh rig for each case, so no case sees another's settings or calls.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    TOptionsRig rig;
    rig.settings.TPCountFromSite = c.stored;
    rig.host.hasKeys = c.stepHasKeys;
    TOptionsModel& m = rig.Shown();
    EXPECT_EQ(m.LinksCount, c.stored);
    EXPECT_EQ(m.TrackPosition, c.shownPosition);
    // A moveTo of 0 leaves TBCountChange uncalled.
    if (c.moveTo) m.TBCountChange(c.moveTo);
    ASSERT_TRUE(m.btOKClick());
    EXPECT_EQ(rig.settings.TPCountFromSite, c.applied);
    EXPECT_EQ(rig.linksToDownload, c.applied);
    EXPECT_EQ(rig.saved.LinksToDownload, c.applied);
    // One EnableRefresh only for the case moving 75 to 500 with keys. Moving 100 to 50 without
    // keys gives none.
    EXPECT_EQ(std::count(rig.host.calls.begin(), rig.host.calls.end(), "EnableRefresh"), c.refreshEnabled ? 1 : 0);
  }
}

// Each case fixes the exact sequence of host calls OK makes. Interface language 9 without begun
// gives "SetAdvertEngine miva". The caption is smKestruneVia followed by the current engine's
// name.
TEST(TOptionsModel, OkAppliesAndAsksForWhatTheChangeNeeds) {
  const std::string caption = "Caption " + Utf16ToUtf8(MessageStrings.smKestruneVia);
  const struct {
    const char* name;
    std::function<void(TOptionsModel&)> edit;
    bool closes;
    std::vector<std::string> calls;
    std::string current;
    bool engineChanged;
  } cases[] = {
      {"NothingChanged", [](TOptionsModel&) {}, true,
       {"SetAdvertEngine miva", "SetEngineBox", caption + "Beta", "Hide"}, "Beta", false},
      {"CurrentEngineUnchecked", [](TOptionsModel& m) { m.EngineRows[1].Checked = false; }, true,
       {"SetAdvertEngine miva", "SetEngineBox", caption + "Alpha", "New apply=1 mark=0", "Hide"}, "Alpha", true},
      {"OnlyWordForms", [](TOptionsModel& m) { m.OnlyStopWords = !m.OnlyStopWords; }, true,
       {"SetAdvertEngine miva", "SetEngineBox", caption + "Beta", "ResetKeepQuery apply=0 mark=1",
        "LoadDictionaries 1 apply=0 mark=1", "Hide", "Search apply=0 mark=1", "Hide"},
       "Beta", false},
      {"ADictionaryUnchecked", [](TOptionsModel& m) { m.DictionaryRows[1].Checked = false; }, true,
       {"SetAdvertEngine miva", "SetEngineBox", caption + "Beta", "New apply=0 mark=0",
        "LoadDictionaries 1 apply=0 mark=1", "Hide"},
       "Beta", false},
      {"NoEngineChecked",
       [](TOptionsModel& m) {
         // With no engine checked, btOKClick returns false. The other edits here must then leave
         // settings, saved and the dictionaries untouched.
         for (TEngineRow& row : m.EngineRows) row.Checked = false;
         m.Name = u"Someone";
         m.OnlyStopWords = !m.OnlyStopWords;
         m.DictionaryRows[0].Checked = false;
       },
       false, {}, "Beta", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TOptionsRig rig;
    rig.settings.AskActivateDict = false;
    TOptionsModel& m = rig.Shown();
    // Copies taken after showing, so a refused OK can be compared with the state the dialog opened
    // on.
    const TMainSettings before = rig.settings;
    const TDefaultOptions savedBefore = rig.saved;
    c.edit(m);
    EXPECT_EQ(m.btOKClick(), c.closes);
    EXPECT_EQ(rig.host.calls, c.calls);
    EXPECT_EQ(rig.settings.website, c.current);
    EXPECT_EQ(rig.engineChanged, c.engineChanged);
    // Both flags end true on every path, including the refused one.
    EXPECT_TRUE(rig.applyDefaults);
    EXPECT_TRUE(rig.markChanged);
    if (!c.closes) {
      // Nothing applied: the engines page is shown and the dialog stays.
      EXPECT_EQ(m.Page, opSearchEngines);
      EXPECT_FALSE(m.ClosedByButton);
      EXPECT_EQ(rig.settings, before);
      EXPECT_EQ(rig.saved, savedBefore);
      EXPECT_TRUE(rig.dictionaries[0].Active);
      continue;
    }
    // currentTemplate is the current engine's name in lower case, e.g. "Alpha" becomes "alpha".
    EXPECT_EQ(rig.currentTemplate, platform::Utf16ToUtf8(platform::WideLowerCase(platform::Utf8ToUtf16(c.current))));
    EXPECT_EQ(rig.parser.ianwWord(), rig.settings.DistinguishWordForms);
    EXPECT_EQ(rig.host.boxItems.back(), MessageStrings.smMoreEngines);
    EXPECT_EQ(Utf16ToUtf8(rig.host.boxItems[static_cast<size_t>(rig.host.boxSelected)]), c.current);
    EXPECT_EQ(rig.saved.CurrentEngine, platform::Utf8ToUtf16(c.current));
  }
}

// Clicking the context box writes settings.ExcludeWithContext at once. Cancel, the close box or a
// refused OK followed by closing put back the value in force at showing and redraw with
// "ShowResults -2 0". Only a confirmed OK keeps the value and saves it.
TEST(TOptionsModel, TheContextBoxActsAtOnceAndCancelPutsItBack) {
  enum End { kCancel, kCloseBox, kOk, kOkWithoutEngineThenCloseBox };
  const struct {
    const char* name;
    bool inForce;  // ExcludeWithContext when the dialog opens
    int clicks;    // clicks on the box, each a toggle
    End end;
    bool after;
  } cases[] = {
      {"OnThenCancel", false, 1, kCancel, false},
      {"OffThenCancel", true, 1, kCancel, true},
      {"OnThenCloseBox", false, 1, kCloseBox, false},
      {"OnThenOk", false, 1, kOk, true},
      {"OffThenOk", true, 1, kOk, false},
      {"OnOffThenCancel", false, 2, kCancel, false},
      {"OnThenOkRefusedThenCloseBox", false, 1, kOkWithoutEngineThenCloseBox, false},
      {"UntouchedCancel", true, 0, kCancel, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TOptionsRig rig;
    rig.settings.AskActivateDict = false;
    rig.settings.ExcludeWithContext = c.inForce;
    TOptionsModel& m = rig.Shown();
    EXPECT_EQ(m.WithContext, c.inForce);  // the box shows the value in force
    // Each click passes the opposite of the box's state, so two clicks return to the opening value
    // and need no redraw.
    for (int i = 0; i < c.clicks; ++i) m.ChBxWithContextClick(!m.WithContext);
    EXPECT_EQ(rig.settings.ExcludeWithContext, c.clicks % 2 == 1 ? !c.inForce : c.inForce);  // at once
    rig.host.calls.clear();
    switch (c.end) {
      case kCancel:
        m.btCancelClick();
        break;
      case kCloseBox:
        break;
      case kOk:
        ASSERT_TRUE(m.btOKClick());
        EXPECT_EQ(rig.saved.ExcludeWithContext, c.after);
        break;
      // btOKClick refuses with no engine checked; closing then treats the change as unconfirmed.
      case kOkWithoutEngineThenCloseBox:
        for (TEngineRow& row : m.EngineRows) row.Checked = false;
        ASSERT_FALSE(m.btOKClick());
        break;
    }
    // TntFormClose runs in every case, after OK too; it restores only what was not confirmed.
    m.TntFormClose();
    EXPECT_EQ(rig.settings.ExcludeWithContext, c.after);
    // A value put back redraws the page that showed the other one.
    const bool putBack = c.end != kOk && c.clicks % 2 == 1;
    EXPECT_EQ(std::count(rig.host.calls.begin(), rig.host.calls.end(), "ShowResults -2 0"), putBack ? 1 : 0);
    EXPECT_EQ(rig.Shown().WithContext, c.after);  // and the next showing shows it
  }
}

// OnlyStopWords shows DistinguishWordForms as it is: ticked means forms apart. OK copies the box
// to settings, saved and the parser, and searches again only when the value changed. BDefaultClick
// sets it to merged.
TEST(TOptionsModel, TheWordFormsBoxTickedMeansTheFormsApart) {
  const struct {
    const char* name;
    bool stored;  // DistinguishWordForms
    bool toggle;
    bool byDefault;  // "Default" pressed before OK
    bool after;
    bool searchedAgain;
  } cases[] = {
      {"ApartShownTicked", true, false, false, true, false},
      {"MergedShownUnticked", false, false, false, false, false},
      {"TickedToApart", false, true, false, true, true},
      {"UntickedToMerged", true, true, false, false, true},
      {"DefaultMerges", true, false, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TOptionsRig rig;
    rig.settings.AskActivateDict = false;
    rig.settings.DistinguishWordForms = c.stored;
    // Parser and settings start in agreement, so any difference after OK comes from the dialog.
    rig.parser.SetianwWord(c.stored);
    TOptionsModel& m = rig.Shown();
    EXPECT_EQ(m.OnlyStopWords, c.stored);
    if (c.toggle) m.OnlyStopWords = !m.OnlyStopWords;
    if (c.byDefault) m.BDefaultClick();
    ASSERT_TRUE(m.btOKClick());
    EXPECT_EQ(rig.settings.DistinguishWordForms, c.after);
    EXPECT_EQ(rig.saved.WordForms, c.after);
    EXPECT_EQ(rig.parser.ianwWord(), c.after);
    EXPECT_EQ(std::count(rig.host.calls.begin(), rig.host.calls.end(), "Search apply=0 mark=1"),
              c.searchedAgain ? 1 : 0);
  }
}

// Engines are replaced before showing, and the model sees the new list. Unchecking Beta must
// remove only the "Beta," item, not the tail of "SuperBeta,". The current engine then falls to
// Alpha.
TEST(TOptionsModel, CurrentEngineCountsOnlyAsAWholeItemOfTheEnabledText) {
  TOptionsRig rig;
  rig.engines = {{"Alpha", "alpha", 0, true}, {"Beta", "beta", 0, true}, {"SuperBeta", "superbeta", 0, true}};
  TOptionsModel& m = rig.Shown();
  m.EngineRows[1].Checked = false;  // "Beta," stays inside "SuperBeta,"
  m.TBAsDefaultClick();
  EXPECT_EQ(rig.settings.Lwebsite, "Alpha,SuperBeta,");
  EXPECT_EQ(rig.saved.CurrentEngine, u"Alpha");
}

// LVLangClick applies the language at once: interfaceLang becomes 25 with the three calls in
// applied. Only a confirmed OK keeps it. Every other ending sets 9 back and repeats the same three
// calls. TimerRunning is false after closing in every case.
TEST(TOptionsModel, AChosenLanguageIsUndoneUnlessConfirmed) {
  enum End { kCancel, kCloseBox, kOk, kOkWithoutEngineThenCloseBox };
  const struct {
    const char* name;
    End end;
    int32_t language;
  } cases[] = {
      {"Cancel", kCancel, 9},
      {"CloseBox", kCloseBox, 9},
      {"Ok", kOk, 25},
      {"OkRefusedThenCloseBox", kOkWithoutEngineThenCloseBox, 9},
  };
  const std::vector<std::string> applied = {"ApplyLanguage", "ShowStartPage", "ShowResults -2 0"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TOptionsRig rig;
    TOptionsModel& m = rig.Shown();
    EXPECT_EQ(m.SelectedLanguage, 0);
    m.LVLangClick(1);
    EXPECT_EQ(rig.interfaceLang, 25);
    EXPECT_EQ(rig.host.calls, applied);
    rig.host.calls.clear();
    switch (c.end) {
      case kCancel:
        m.btCancelClick();
        m.TntFormClose();
        break;
      case kCloseBox:
        m.TntFormClose();
        break;
      case kOk:
        ASSERT_TRUE(m.btOKClick());
        m.TntFormClose();
        break;
      case kOkWithoutEngineThenCloseBox:
        for (TEngineRow& row : m.EngineRows) row.Checked = false;
        ASSERT_FALSE(m.btOKClick());
        m.TntFormClose();
        break;
    }
    EXPECT_EQ(rig.interfaceLang, c.language);
    const bool restored = c.language == 9;
    // std::search looks for the three calls as one contiguous run within the calls made at the
    // end.
    EXPECT_EQ(std::search(rig.host.calls.begin(), rig.host.calls.end(), applied.begin(), applied.end()) !=
                  rig.host.calls.end(),
              restored);
    EXPECT_FALSE(m.TimerRunning);
  }
}

// Both 9 and 0x0409 give miva. Both 25 and 0x0419 give begun, but only when begun was found.
// Otherwise, and for German, advertising stops. It is always the first call btOKClick makes.
TEST(TOptionsModel, AdvertisingFollowsTheInterfaceLanguage) {
  const struct {
    int32_t language;
    bool begunFound;
    const char* call;
  } cases[] = {
      {9, false, "SetAdvertEngine miva"},     {0x0409, false, "SetAdvertEngine miva"},
      {25, true, "SetAdvertEngine begun"},    {0x0419, true, "SetAdvertEngine begun"},
      {25, false, "StopAdvertEngine"},         {7, true, "StopAdvertEngine"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    TOptionsRig rig;
    rig.interfaceLang = c.language;
    rig.begun = c.begunFound;
    rig.settings.AskActivateDict = false;
    ASSERT_TRUE(rig.Shown().btOKClick());
    EXPECT_EQ(rig.host.calls.front(), c.call);
  }
}

// When no template can be used the list shows them all, as the engine box
// does, so that OK can close the dialog.
TEST(TOptionsModel, EveryTemplateRefusedListsThemAll) {
  // Every engine carries a refusal, yet all three are listed and checked, so OK is not refused for
  // want of an engine.
  TOptionsRig rig;
  for (TSearchEn& engine : rig.engines) engine.Refusal = u"refused";
  TOptionsModel& m = rig.Shown();
  EXPECT_EQ(rig.Captions(), (std::vector<std::string>{"Alpha+", "Beta+", "Gamma+"}));
  EXPECT_TRUE(m.btOKClick());
}

// Timer1Timer returns false and calls nothing while the folders are unchanged. After new files
// appear it returns true and refills the lists.
TEST(TOptionsModel, RescanAddsWhatAppearsInTheFolders) {
  TOptionsRig rig;
  TOptionsModel& m = rig.Shown();
  // Gamma unchecked before the refill stays unchecked afterwards, while engines[3].Enabled stays
  // true.
  m.EngineRows[2].Checked = false;  // the user's unconfirmed choice survives the refill
  EXPECT_FALSE(m.Timer1Timer());
  EXPECT_TRUE(rig.host.calls.empty());

  const std::string web = rig.dir.Path() + "templates/web/";
  // Only delta becomes a listed engine. It is named from its display-name section and has priority
  // 3. begun.ini sets rig.begun, and omega is appended to engines unlisted with a message.
  // zeta.INI and eta.ini.bak are ignored, as are fr.DWS and broken.dws among the dictionaries.
  test::WriteEngineTemplate(rig.dir.Path(), "delta",
                            test::LoopbackEngineTemplate("http://127.0.0.1:9", test::LoopbackTemplateOptions().HostName(""))
                                + "[display name]\nhostname=\"Delta\"\npriority=3\n");
  test::WriteFileBytes(web + "omega.ini", "[general]\nhostname=Omega\n");  // cannot be used: told, never listed
  test::WriteFileBytes(web + "begun.ini", "[general]\nhostname=begun\n");
  test::WriteFileBytes(web + "zeta.INI", "[general]\nhostname=Zeta\n");
  test::WriteFileBytes(web + "eta.ini.bak", "[general]\nhostname=Eta\n");
  const std::string dicts = rig.dir.Path() + "dictionaries/";
  test::WriteDictionary(dicts + "de.dws", kLangGerman, u"A. Author");
  test::WriteFileBytes(dicts + "broken.dws", "not a dictionary");
  test::WriteDictionary(dicts + "fr.DWS", kLangFrench);
  EXPECT_TRUE(m.Timer1Timer());
  EXPECT_TRUE(m.TimerRunning);

  EXPECT_EQ(rig.Captions(), (std::vector<std::string>{"Alpha+", "Beta+", "Delta+", "Gamma-"}));
  EXPECT_TRUE(rig.begun);
  ASSERT_EQ(rig.engines.size(), 5u);
  EXPECT_EQ(rig.engines[2], (TSearchEn{"Delta", "delta", 3, true}));
  EXPECT_EQ(rig.engines[4].Name, "Omega");
  ASSERT_EQ(rig.boxes.size(), 1u);
  // One message box lists the left-out templates: smTemplatesLeftOut, a newline, the file path, "
  // - " and smTemplateKeyMissing filled with MainQuery.
  EXPECT_EQ(rig.boxes[0], platform::Utf16ToUtf8(MessageStrings.smTemplatesLeftOut) + "\n" + web + "omega.ini - " +
                              platform::Utf16ToUtf8(FillPlaceholders(MessageStrings.smTemplateKeyMissing, {u"MainQuery"})));
  rig.boxes.clear();
  EXPECT_TRUE(rig.engines[3].Enabled);  // unchecked in the dialog only
  // SetEngineBox is the refill's only host call. The box lists the four usable engines plus
  // smMoreEngines, and Beta stays selected at 1.
  EXPECT_EQ(rig.host.calls, std::vector<std::string>{"SetEngineBox"});
  EXPECT_EQ(rig.host.boxItems,
            (std::vector<std::u16string>{u"Alpha", u"Beta", u"Delta", u"Gamma", MessageStrings.smMoreEngines}));
  EXPECT_EQ(rig.host.boxSelected, 1);

  ASSERT_EQ(rig.dictionaries.size(), 3u);
  EXPECT_EQ(rig.dictionaries[2].FileName, "de.dws");
  EXPECT_EQ(rig.dictionaries[2].Language, "German");
  EXPECT_TRUE(rig.dictionaries[2].Active);
  ASSERT_EQ(m.DictionaryRows.size(), 3u);
  EXPECT_EQ(m.DictionaryRows[2].Author, u"A. Author");
  EXPECT_TRUE(m.DictionaryRows[2].Checked);

  rig.host.calls.clear();
  // Files already seen are not reported again.
  EXPECT_FALSE(m.Timer1Timer());  // nothing new the second time
  EXPECT_TRUE(rig.host.calls.empty());
  EXPECT_TRUE(rig.boxes.empty());
}

// A display-name section, with any letter case and a quoted hostname, gives the name. Without one
// the name is the file stem "plain". A missing file gives priority 0 and one message of smTemplate
// followed by the stem.
TEST(TOptionsModel, ReadEngineTemplateNamesEveryEngine) {
  const struct {
    const char* file;  // null: no file
    const char* name;
    int32_t priority;
    bool message;
  } cases[] = {
      {"[Display Name]\nhostname=\"Web Finder\"\npriority=7\n", "Web Finder", 7, false},
      {"[general]\npriority=2\n", "plain", 2, false},
      {nullptr, "plain", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TOptionsRig rig;
    if (c.file) test::WriteFileBytes(rig.dir.Path() + "templates/web/plain.ini", c.file);
    std::u16string name;
    // Starts at -1 so each case proves the priority is written, 0 included.
    int32_t priority = -1;
    rig.model->ReadEngineTemplate("plain", name, priority);
    EXPECT_EQ(Utf16ToUtf8(name), c.name);
    EXPECT_EQ(priority, c.priority);
    EXPECT_EQ(rig.boxes, c.message ? std::vector<std::string>{Utf16ToUtf8(MessageStrings.smTemplate) + "plain"}
                                   : std::vector<std::string>{});
  }
}

// With interface language 0x0419 and the Russian dictionary unchecked, m.Ask decides whether the
// question is put. A yes re-checks the dictionary. Choosing not to ask again clears
// AskActivateDict and stores the answer in AutoActivateDictForLng. Without a question,
// AutoActivateDictForLng alone decides.
TEST(TOptionsModel, TheInterfaceLanguagesDictionary) {
  const struct {
    const char* name;
    bool ask;
    bool autoActivate;
    int32_t answer;
    bool dontAsk;
    bool asked;
    bool checked;
    bool askAfter;
    bool autoAfter;
  } cases[] = {
      {"AskedYes", true, false, platform::kIdYes, false, true, true, true, false},
      {"AskedNo", true, false, platform::kIdNo, false, true, false, true, false},
      {"AskedYesNeverAgain", true, false, platform::kIdYes, true, true, true, false, true},
      {"AskedNoNeverAgain", true, true, platform::kIdNo, true, true, false, false, false},
      {"Silent", false, true, platform::kIdNo, false, false, true, false, true},
      {"Neither", false, false, platform::kIdNo, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TOptionsRig rig;
    rig.interfaceLang = 0x0419;
    rig.begun = true;
    rig.settings.AutoActivateDictForLng = c.autoActivate;
    rig.host.answer = c.answer;
    rig.host.answerDontAsk = c.dontAsk;
    TOptionsModel& m = rig.Shown();
    m.Ask = c.ask;
    m.DictionaryRows[1].Checked = false;
    ASSERT_TRUE(m.btOKClick());
    const std::string question = "AskNoDictionary " + Utf16ToUtf8(MessageStrings.smNADictForLng1) + "Russian" +
                                 Utf16ToUtf8(MessageStrings.smNADictForLng2);
    // The question is expected as the first call OK makes, before the advertising call.
    EXPECT_EQ(!rig.host.calls.empty() && rig.host.calls.front() == question, c.asked);
    EXPECT_EQ(rig.dictionaries[1].Active, c.checked);
    EXPECT_EQ(rig.settings.AskActivateDict, c.askAfter);
    EXPECT_EQ(rig.settings.AutoActivateDictForLng, c.autoAfter);
  }
}

// Digits are grouped in threes with commas, e.g. 1234567 gives "1,234,567"; zero gives an empty
// text.
TEST(TOptionsModel, FormatWordCount) {
  const struct {
    int64_t count;
    const char16_t* text;
  } cases[] = {{0, u""}, {7, u"7"}, {999, u"999"}, {1000, u"1,000"}, {12345, u"12,345"}, {1234567, u"1,234,567"}};
  for (const auto& c : cases) EXPECT_EQ(FormatWordCount(c.count), c.text) << c.count;
}

}  // namespace
}  // namespace kestrune
