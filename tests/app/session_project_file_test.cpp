// Projects on the session: the save question, New query's question, opening
// a project file of each outcome, the save dialog's default name and the
// modified flag, and the small housekeeping rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "app/project_note.h"
#include "core/message_strings.h"
#include "platform/text.h"
#include "tests/app/project/hand_made_projects.h"
#include "tests/app/session_fixture.h"

namespace kestrune {
namespace {

using test::TSessionFixture;

// Scripted project dialogs.
struct TFakeDialogs : IProjectDialogs {
  // Stands in for the open dialog: every run records the folder it was opened in, hands back
  // openName, and reports a cancel when openName is empty, so a test can see both whether the
  // dialog ran and what it chose.
  bool ExecuteOpen(std::u16string_view folder, std::u16string& fileName) override {
    openFolders.emplace_back(folder);
    fileName = openName;
    return !openName.empty();
  }
  // Records the request as the session offers it, before it is filled in, so saves[i].DefaultName
  // and saves[i].Note show what the dialog was shown. Only a non-empty saveName completes the
  // save, and it brings along the scripted note.
  bool ExecuteSave(TProjectSaveRequest& request) override {
    saves.push_back(request);
    if (saveName.empty()) return false;
    request.FileName = saveName;
    request.Note = note;
    return true;
  }
  std::u16string openName;  // empty: the open dialog is cancelled
  std::u16string saveName;  // empty: the save dialog is cancelled
  // The note holds a CRLF; after a save with it, the note test expects the next dialog to be
  // offered "line oneline two".
  std::u16string note = u"line one\r\nline two";
  // Each entry is one run of the open dialog; its size tells the open-button test whether the
  // dialog was reached at all.
  std::vector<std::u16string> openFolders;
  std::vector<TProjectSaveRequest> saves;
};

// A session with dialogs and, when asked, one query word.
struct TProjectSession {
  // The prepare hook goes to the fixture, so it can write files into the program folder before the
  // session starts. Dialogs are hooked up before any question can be asked. With withQuery, the
  // session starts with the query word "alpha", which the loaded-project checks look for.
  explicit TProjectSession(bool withQuery = true, const std::function<void(test::TestProgram&)>& prepare = {})
      : f(prepare) {
    s.ProjectFile.Dialogs = &dialogs;
    if (withQuery) AddQueryWord(u"alpha");
  }
  // Adds the word to the dictionary and gives it a weight under the kind in the map's steps, which
  // is where the query text comes from. Two calls with "alpha" and "beta" give "alpha beta". The
  // return value is the word's dictionary id, which the marked-word test uses.
  int32_t AddQueryWord(std::u16string_view text, int32_t kind = kKindQuery, float weight = kQueryWeight) {
    const int32_t id = s.WordDictionary.AddWord(text, 0, -1);
    s.ContentMap.Steps().SetValue(kind, id, weight);
    return id;
  }
  // A path inside the test program's folder, so files made by one session can be opened by
  // another.
  std::u16string File(const char* name) const { return f.program.Dir().WFile(name); }
  TSessionFixture f;
  // Bound from f, so f must stay declared before this member; its session exists only once f is
  // built.
  TKestruneSession& s = *f.session;
  TFakeDialogs dialogs;
};

// Runs the save question over every mix of the modified flag, the Save button, the ask-for-save
// setting, the answer and the don't-ask box, at Leave and at Close. Each case checks whether the
// question was asked, whether the caller must abort, and what the flag and setting become.
TEST(SessionProjectFile, SaveQuestionAnswersDecideTheFlagAndTheCommand) {
  // How the save dialog is scripted: kSaved gives it a name, kCancelled leaves saveName empty so
  // the dialog cancels, and kFailed puts a folder where the file would go.
  enum TSave { kNoSave, kSaved, kCancelled, kFailed };
  using At = TKestruneSession::TSaveQuestionAt;
  // The first six fields set up the state and the user's reply; the last four are the outcome. For
  // example, "no, don't ask again" (modified, enabled, asked for, No, box ticked) is asked, does
  // not abort, ends unmodified and turns askforsave off.
  struct Case {
    const char* name;
    At at;
    bool modified, saveEnabled, askForSave;
    int32_t answer;
    bool dontAsk;
    TSave save;
    bool asked, aborts, modifiedAfter, askForSaveAfter;
  } cases[] = {
      {"not modified", At::Leave, false, true, true, platform::kIdYes, false, kNoSave, false, false, false, true},
      {"saving disabled", At::Leave, true, false, true, platform::kIdYes, false, kNoSave, false, false, true, true},
      {"not asked for", At::Leave, true, true, false, platform::kIdYes, false, kNoSave, false, false, true, false},
      {"yes, saved", At::Leave, true, true, true, platform::kIdYes, false, kSaved, true, false, false, true},
      {"yes, dialog cancelled", At::Leave, true, true, true, platform::kIdYes, false, kCancelled, true, true, true,
       true},
      {"yes, save failed", At::Leave, true, true, true, platform::kIdYes, false, kFailed, true, true, true, true},
      {"no", At::Leave, true, true, true, platform::kIdNo, false, kNoSave, true, false, false, true},
      {"no, don't ask again", At::Leave, true, true, true, platform::kIdNo, true, kNoSave, true, false, false, false},
      {"cancel", At::Leave, true, true, true, platform::kIdCancel, true, kNoSave, true, true, true, true},
      // Closing the window is the last door: unsaved work is asked about
      // also with the question switched off, and the box keeps it off
      // unless it is unticked.
      {"close, not asked for: asked", At::Close, true, true, false, platform::kIdNo, true, kNoSave, true, false, false,
       false},
      {"close, not asked for: yes, saved", At::Close, true, true, false, platform::kIdYes, true, kSaved, true, false,
       false, false},
      {"close, not asked for: cancel keeps the window", At::Close, true, true, false, platform::kIdCancel, true,
       kNoSave, true, true, true, false},
      {"close, not asked for: box unticked", At::Close, true, true, false, platform::kIdNo, false, kNoSave, true,
       false, false, true},
      {"close, asked for", At::Close, true, true, true, platform::kIdNo, false, kNoSave, true, false, false, true},
      {"close, nothing unsaved", At::Close, false, true, false, platform::kIdYes, true, kNoSave, false, false, false,
       false},
      {"close, saving disabled", At::Close, true, false, false, platform::kIdYes, true, kNoSave, false, false, true,
       false},
  };
  // A new session for each case, so flags, boxes and files from one case never reach the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TProjectSession p;
    p.s.ProjectFile.Modified = c.modified;
    // A disabled Save button stands for nothing to save: "saving disabled" is never asked, even at
    // Close.
    p.f.view.SetEnabled(TMainControl::IBitmapButton7, c.saveEnabled);
    p.s.Config.Settings.askforsave = c.askForSave;
    p.f.view.saveAnswer = c.answer;
    p.f.view.saveDontAsk = c.dontAsk;
    const std::u16string target = p.File("saved.kqp");
    // Only kSaved fills saveName. kCancelled keeps it empty, so ExecuteSave returns false and the
    // question aborts.
    if (c.save == kSaved) p.dialogs.saveName = target;
    if (c.save == kFailed) {
      // A folder where the file goes: the save fails, also for root.
      std::filesystem::create_directories(platform::Utf16ToUtf8(target));
      p.dialogs.saveName = target;
    }
    // A true return tells the caller to stop what it was doing, as for Cancel or for a save that
    // did not happen.
    EXPECT_EQ(p.s.SaveQuestion(c.at), c.aborts);
    EXPECT_EQ(p.f.view.saveQuestions, c.asked ? 1 : 0);
    if (c.asked) {
      EXPECT_EQ(p.f.view.saveDontAskShown, !c.askForSave);  // the box shows the setting
    }
    EXPECT_EQ(p.s.ProjectFile.Modified, c.modifiedAfter);
    EXPECT_EQ(p.s.Config.Settings.askforsave, c.askForSaveAfter);
    // For kFailed the target is a directory, so no regular file exists there even though a save
    // was tried.
    EXPECT_EQ(platform::RegularFileExists(target), c.save == kSaved);
    // A failed save shows exactly one box. Cancelling the dialog shows none.
    EXPECT_EQ(p.f.boxes.size(), c.save == kFailed ? 1u : 0u);
    if (c.save == kSaved) {
      // A successful save names the project after the file's base name, not its full path.
      EXPECT_EQ(p.s.Project.ProjectName, u"saved.kqp");
    }
  }
}

// An engine change over unsaved work asks the save question first; one that
// aborts keeps the project, the old engine and the pending change.
TEST(SessionProjectFile, EngineChangeAsksToSaveUnsavedWorkFirst) {
  // kDialogCancelled answers Yes to the save question but leaves saveName empty, so the save
  // dialog is cancelled.
  enum TSave { kNone, kSaved, kDialogCancelled };
  constexpr int32_t kYes = platform::kIdYes, kNo = platform::kIdNo, kCancel = platform::kIdCancel;
  // engineAnswer replies to the engine-change question: Yes searches the query anew, No starts an
  // empty query, Cancel keeps everything. saveAnswer replies to the save question that follows it.
  // "cancel" has kSaved scripted, yet it is never asked, so no file appears.
  struct Case {
    const char* name;
    bool unsaved;
    int32_t engineAnswer, saveAnswer;
    TSave save;
    bool asked, proceeds;
  } cases[] = {
      {"yes, saved", true, kYes, kYes, kSaved, true, true},
      {"yes, not saved", true, kYes, kNo, kNone, true, true},
      {"yes, save question cancelled", true, kYes, kCancel, kNone, true, false},
      {"yes, save dialog cancelled", true, kYes, kYes, kDialogCancelled, true, false},
      {"no, saved", true, kNo, kYes, kSaved, true, true},
      {"no, not saved", true, kNo, kNo, kNone, true, true},
      {"no, save question cancelled", true, kNo, kCancel, kNone, true, false},
      {"no, save dialog cancelled", true, kNo, kYes, kDialogCancelled, true, false},
      {"cancel", true, kCancel, kYes, kSaved, false, false},
      {"nothing unsaved, yes", false, kYes, kCancel, kNone, false, true},
      {"nothing unsaved, no", false, kNo, kCancel, kNone, false, true},
      {"nothing unsaved, cancel", false, kCancel, kCancel, kNone, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Writes a second engine template, shown as "Second" and pointing at a loopback address,
    // before the session starts, so the engine box lists it beside "Loopback".
    TProjectSession p(false, [](test::TestProgram& program) {
      test::WriteEngineTemplate(program.Program(), "second",
                                test::LoopbackEngineTemplate("http://127.0.0.1:9", test::LoopbackTemplateOptions().HostName("Second")));
    });
    TKestruneSession& s = p.s;
    test::TRecordingMainView& view = p.f.view;
    // The engine box must be filled before boxIndex can find entries in EngineBoxItems.
    s.Config.FillEngineBox();
    // Returns the item's position in the box, or the item count if the name is missing.
    auto boxIndex = [&s](std::u16string_view name) {
      const auto& items = s.Config.EngineBoxItems;
      return static_cast<int32_t>(std::find(items.begin(), items.end(), name) - items.begin());
    };
    // A search that found a document, then a step on the map: Save and Undo.
    TMetaSearchList item;
    item.Url = "http://a.example/";
    item.Title = u"alpha";
    p.f.engine->results = {item};
    view.queryText = u"alpha";
    // The Enter key's code in the query box queues a search; RunAllQueued runs it, and the engine
    // returns the one scripted document.
    s.QueryKeyUp(13);
    view.RunAllQueued();
    // Makes a map step, so Undo is possible and the proceeding cases can be seen clearing it.
    s.SaveKeysUndoState();
    ASSERT_EQ(s.Project.Documents.size(), 1u);
    ASSERT_TRUE(view.Enabled(TMainControl::IBitmapButton7));
    ASSERT_TRUE(s.ContentMap.Steps().CanBack());
    ASSERT_TRUE(s.ProjectFile.Modified);
    // The "nothing unsaved" cases drop the flag that the search set, so the engine change must
    // skip the save question.
    if (!c.unsaved) s.ProjectFile.Modified = false;
    // The engine now finds nothing, so a Yes that searches again still leaves no documents, which
    // the size check relies on.
    p.f.engine->results.clear();

    const std::u16string target = p.File("saved.kqp");
    if (c.save == kSaved) p.dialogs.saveName = target;
    view.changeEngineAnswer = c.engineAnswer;
    view.saveAnswer = c.saveAnswer;
    // Stays set when the change aborts, so the change can be offered again.
    s.Config.EngineChangePending = true;
    // Set to the user's pick; an aborted change must move the box back to "Loopback".
    view.engineIndex = boxIndex(u"Second");  // the user's choice in the box
    s.CBWebSite2Change(u"Second");
    view.RunAllQueued();

    // The engine question comes first in every case, including those that end with nothing done.
    EXPECT_EQ(view.questions, 1);
    EXPECT_EQ(view.saveQuestions, c.asked ? 1 : 0);
    // A file needs both a scripted name and the save question actually asked, which is why
    // "cancel" makes none.
    EXPECT_EQ(platform::RegularFileExists(target), c.save == kSaved && c.asked);
    EXPECT_EQ(s.Config.Settings.website, c.proceeds ? "Second" : "Loopback");
    EXPECT_EQ(view.engineIndex, boxIndex(c.proceeds ? u"Second" : u"Loopback"));
    EXPECT_EQ(s.Config.EngineChangePending, !c.proceeds);
    // Kept, or cleared as the answer says: Yes searches the query anew, No
    // starts an empty query.
    EXPECT_EQ(s.Project.Documents.size(), c.proceeds ? 0u : 1u);
    EXPECT_EQ(s.ContentMap.Steps().CanBack(), !c.proceeds);
    // The first search counts once; only a Yes that proceeds adds a second query to the engine.
    EXPECT_EQ(p.f.engine->queries.size(), c.proceeds && c.engineAnswer == kYes ? 2u : 1u);
    EXPECT_EQ(s.GetQueryText(), c.proceeds && c.engineAnswer == kNo ? u"" : u"alpha");
    // A change that goes ahead leaves nothing unsaved; one that aborts keeps the flag as it was.
    EXPECT_EQ(s.ProjectFile.Modified, c.unsaved && !c.proceeds);
  }
}

// New query asks the save question only when a query is shown and MarkProjectChanged is set.
// Without the mark, even a modified project is cleared unasked, as the options-dialog case shows.
TEST(SessionProjectFile, NewQueryAsksFirstWhenAQueryIsShown) {
  struct Case {
    const char* name;
    bool query, markChanged, modified;
    int32_t answer;
    bool asked, cleared;
  } cases[] = {
      {"no query: no question", false, true, false, platform::kIdCancel, false, true},
      {"query, cancel keeps it", true, true, false, platform::kIdCancel, true, false},
      {"query, no clears it", true, true, false, platform::kIdNo, true, true},
      {"query, not marked: no question", true, false, false, platform::kIdCancel, false, true},
      // The options dialog's New query, after its change of dictionaries.
      {"changed project, not marked: no question", true, false, true, platform::kIdCancel, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // c.query decides whether "alpha" is added, that is, whether any query is shown.
    TProjectSession p(c.query);
    p.s.NewQuery.MarkProjectChanged = c.markChanged;
    p.s.ProjectFile.Modified = c.modified;
    p.f.view.saveAnswer = c.answer;
    p.f.view.SetEnabled(TMainControl::IBitmapButton7, true);
    // NewQueryCount counts queries that were actually cleared, so a cancelled question leaves it
    // as it was.
    const int32_t newQueries = p.s.NewQuery.NewQueryCount;
    p.s.IBitmapButtonNewClick();
    EXPECT_EQ(p.f.view.saveQuestions, c.asked ? 1 : 0);
    EXPECT_EQ(p.s.GetQueryText().empty(), c.cleared);
    EXPECT_EQ(p.s.NewQuery.NewQueryCount, newQueries + (c.cleared ? 1 : 0));
  }
}

// A legal name saves, ending in ".kqp", the longest too; a failed save shows the
// path whole and the system's reason, and keeps the project unsaved.
TEST(SessionProjectFile, SaveAsSavesLegalNamesAndSaysWhyASaveFailed) {
  // 251 bytes plus ".kqp" gives 255. The 256-byte case below is refused with a message filled with
  // the limit and the length.
  const std::string longest = std::string(251, 'n') + ".kqp";  // 255 bytes
  const struct {
    const char* name;
    std::string typed;
    std::string saved;       // empty: the save fails
    std::u16string reason;   // the box's last line
  } cases[] = {
      {"255 bytes", longest, longest, u""},
      {"a name with a dot and blanks", "node.js (Loopback)", "node.js (Loopback).kqp", u""},
      {"no extension", "coast", "coast.kqp", u""},
      {"the extension in capitals", "Tea notes.KQP", "Tea notes.kqp", u""},
      {"the extension in mixed case", "coast.Kqp", "coast.kqp", u""},
      {"no such folder", "spring/bees", "", MessageStrings.smSaveFolderMissing},
      {"256 bytes", std::string(252, 'n') + ".kqp", "",
       FillPlaceholders(MessageStrings.smNameTooLong, {u"255", u"256"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TProjectSession p;
    // The typed name is joined to the program folder; "spring/bees" names a subfolder that does
    // not exist.
    p.dialogs.saveName = p.File(c.typed.c_str());
    p.s.ProjectFile.Modified = true;
    p.f.view.SetEnabled(TMainControl::IBitmapButton7, true);
    // SaveProjectAs returns true only when the file was written.
    EXPECT_EQ(p.s.SaveProjectAs(), !c.saved.empty());
    if (!c.saved.empty()) {
      EXPECT_TRUE(std::filesystem::exists(p.f.program.Dir().File(c.saved)));
      EXPECT_EQ(p.s.Project.ProjectName, platform::Utf8ToUtf16(c.saved));
      // A save clears the modified flag and disables the Save button together.
      EXPECT_FALSE(p.s.ProjectFile.Modified || p.f.view.Enabled(TMainControl::IBitmapButton7));
      // The saved path goes to the front of the recent projects.
      EXPECT_EQ(p.s.Config.RecentProjects[0], p.File(c.saved.c_str()));
      EXPECT_TRUE(p.f.boxes.empty());
      continue;
    }
    EXPECT_TRUE(p.s.ProjectFile.Modified && p.f.view.Enabled(TMainControl::IBitmapButton7));
    // The box shows the path with the extension added, not the name as typed.
    const std::string path = platform::Utf16ToUtf8(WithProjectExtension(p.dialogs.saveName));
    ASSERT_EQ(p.f.boxes.size(), 1u);
    // The recorded box reads: the heading, the whole path, the system's reason, then " / " and the
    // error caption.
    const std::string expected = platform::Utf16ToUtf8(MessageStrings.smProjectNotSaved) + "\n" + path + "\n" +
                                 platform::Utf16ToUtf8(c.reason) + " / " + platform::Utf16ToUtf8(MessageStrings.smError);
    EXPECT_EQ(p.f.boxes[0], expected);
  }
}

// One saved file and two changed copies test the three outcomes of OpenProject: loaded, refused as
// the old format, and refused as not a project.
TEST(SessionProjectFile, OpeningGivesBackTheQueryOrStartsANewQuery) {
  // A project saved by a session whose query word is its own word.
  TProjectSession saver;
  saver.dialogs.saveName = saver.File("project.kqp");
  ASSERT_TRUE(saver.s.SaveProjectAs());
  const std::string bytes = test::ReadFileBytes(platform::Utf16ToUtf8(saver.dialogs.saveName));
  // The file must reach past byte 8, which the next lines change.
  ASSERT_GT(bytes.size(), 16u);

  // The internal format 1, and a file of another kind.
  std::string version1 = bytes;
  // Writing 1 at byte 8 makes the copy the case list calls version 1.
  version1[8] = 1;
  enum TKind { kLoaded, kVersion1, kOther };
  struct Case {
    const char* name;
    std::string file;
    TKind kind;
  } cases[] = {{"version 4", bytes, kLoaded}, {"version 1", version1, kVersion1}, {"not a project", "plain text, no project", kOther}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No query words, so "alpha" after the open can only have come from the file.
    TProjectSession p(false);
    const std::u16string file = p.File("open.kqp");
    test::WriteFileBytes(platform::Utf16ToUtf8(file), c.file);
    // Shown beforehand: a load hides the query box, and a failure shows it again.
    p.f.view.SetVisible(TMainControl::IComboBox1, true);
    const int32_t newQueries = p.s.NewQuery.NewQueryCount;
    EXPECT_EQ(p.s.OpenProject(file), c.kind == kLoaded);
    if (c.kind == kLoaded) {
      EXPECT_EQ(p.s.GetQueryText(), u"alpha");
      EXPECT_EQ(p.s.Project.ProjectName, u"open.kqp");
      EXPECT_FALSE(p.f.view.Visible(TMainControl::IComboBox1));
      EXPECT_TRUE(p.f.boxes.empty());
      EXPECT_EQ(p.s.NewQuery.NewQueryCount, newQueries);
      continue;
    }
    // The version-1 text has said why.
    const std::u16string reason = c.kind == kVersion1 ? u"" : u"\n" + MessageStrings.smProjectFileDamaged;
    const std::string error = platform::Utf16ToUtf8(MessageStrings.smStringErrorLoadProject + u"\n" + file + reason +
                                                    u" / " + MessageStrings.smErrorLoadProject);
    // Version 1 gives two boxes, the explanation and then the load error; another kind gives only
    // the error.
    ASSERT_EQ(p.f.boxes.size(), c.kind == kVersion1 ? 2u : 1u);
    if (c.kind == kVersion1) {
      EXPECT_NE(p.f.boxes.front().find("2.02.06"), std::string::npos);
    }
    EXPECT_EQ(p.f.boxes.back(), error);
    // The failure started a new query: the query box is offered again.
    EXPECT_EQ(p.s.NewQuery.NewQueryCount, newQueries + 1);
    EXPECT_TRUE(p.f.view.Visible(TMainControl::IComboBox1));
    EXPECT_TRUE(p.s.Project.ProjectName.empty());
  }
}

// A project's dictionary is found by name or version; one that is neither
// (or a name leaving the folder) is told and the project opens.
TEST(SessionProjectFile, ADictionaryNamedByNoFileOfTheFolderIsToldAndTheProjectOpens) {
  // Writes a dictionary into the program's dictionaries folder, for both the saving and the
  // opening session.
  const auto english = [](test::TestProgram& p) { test::WriteDictionary(p.Program() + "dictionaries/english.dws", 9); };
  const struct {
    const char* name;
    bool sameVersion;
    bool told;
  } cases[] = {{"english.dws", true, false}, {"englisx.dws", true, false}, {"../english.dws", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TProjectSession saver(true, english);
    ASSERT_EQ(saver.s.Config.DictionaryList.size(), 1u);
    TDictionaryEntry& entry = saver.s.Config.DictionaryList[0];
    entry.FileName = c.name;
    entry.Active = true;
    // A changed word count in the header changes the version saved into the project, so the
    // installed file no longer matches it.
    if (!c.sameVersion) entry.Header.WordCount += 1;
    saver.dialogs.saveName = saver.File("dictionaries.kqp");
    ASSERT_TRUE(saver.s.SaveProjectAs());
    TProjectSession p(false, english);
    // Puts a real english.dws one level above the dictionaries folder, where "../english.dws"
    // would lead; the case still expects it not to load.
    test::WriteDictionary(p.f.program.Program() + "english.dws", 9);
    ASSERT_TRUE(p.s.OpenProject(saver.dialogs.saveName));
    EXPECT_EQ(p.s.GetQueryText(), u"alpha");
    // The installed file loads when it is the version saved with.
    EXPECT_EQ(p.s.Config.DictionaryList[0].Active, c.sameVersion);
    // Only a matching dictionary is loaded into the word dictionary.
    EXPECT_EQ(p.s.WordDictionary.FileCount(), c.sameVersion ? 1 : 0);
    if (!c.told) {
      // The message operand is evaluated only on failure, when boxes has an entry.
      EXPECT_TRUE(p.f.boxes.empty()) << p.f.boxes[0];
      continue;
    }
    ASSERT_EQ(p.f.boxes.size(), 1u);
    EXPECT_NE(p.f.boxes[0].find(platform::Utf16ToUtf8(
                  FillPlaceholders(MessageStrings.smProjectDictionaryMissing, {u"../english.dws", u"English"}))),
              std::string::npos)
        << p.f.boxes[0];
  }
}

// A file of the older format names its words by their numbers across all of
// its dictionaries: one missing refuses it, the dictionary list untouched.
TEST(SessionProjectFile, AnOlderFormatProjectWaitsForItsDictionary) {
  // HandMadeLegacy gives an older-format file that needs a dictionary this session lacks.
  TProjectSession p(false);
  test::WriteFileBytes(platform::Utf16ToUtf8(p.File("old.kqp")), test::HandMadeLegacy());
  // A snapshot of each entry's Active flag, compared before and after the refused open.
  const auto actives = [&p] {
    std::vector<bool> active;
    for (const TDictionaryEntry& entry : p.s.Config.DictionaryList) active.push_back(entry.Active);
    return active;
  };
  const std::vector<bool> before = actives();
  EXPECT_FALSE(p.s.OpenProject(p.File("old.kqp")));
  // Two boxes: the load-dictionary box checked here, then the open failure.
  ASSERT_EQ(p.f.boxes.size(), 2u);
  EXPECT_EQ(p.f.boxes[0], platform::Utf16ToUtf8(MessageStrings.smStringLoadDictionary + u" " +
                                                MessageStrings.smStringLoadDictionary1 + u" / " +
                                                MessageStrings.smLoadDictionary));
  // A refused open activates and deactivates nothing.
  EXPECT_EQ(actives(), before);
  EXPECT_TRUE(p.s.Project.Documents.empty());
}

// The link ends in the slot number, so ".../1" opens RecentProjects[1], but only after the save
// question.
TEST(SessionProjectFile, ARecentProjectsLinkOpensItAfterTheQuestion) {
  TProjectSession saver;
  saver.dialogs.saveName = saver.File("recent.kqp");
  ASSERT_TRUE(saver.s.SaveProjectAs());
  TProjectSession p;
  // "beta" makes the query differ from the file's "alpha", so the opened query shows the file was
  // loaded.
  p.AddQueryWord(u"beta");
  p.f.view.SetEnabled(TMainControl::IBitmapButton7, true);
  p.f.view.saveAnswer = platform::kIdNo;
  p.s.Config.RecentProjects[1] = saver.dialogs.saveName;
  // For this link the handler returns false.
  EXPECT_FALSE(p.s.EmbeddedWB1BeforeNavigate2("http://kestrunelastproject/1"));
  EXPECT_EQ(p.f.view.saveQuestions, 1);
  EXPECT_EQ(p.s.Project.ProjectName, u"recent.kqp");
  EXPECT_EQ(p.s.GetQueryText(), u"alpha");
}

// A recent project that is gone, or that cannot be opened: the box names the
// file and why; only a file that is gone leaves the list, which keeps five.
TEST(SessionProjectFile, ARecentProjectThatFailsSaysWhyAndAGoneOneLeavesTheList) {
  // kLinkLoop is a path that exists but cannot be read, since its symlink points at itself.
  enum TFile { kGone, kLinkLoop, kDamaged };
  struct Case {
    const char* name;
    TFile file;
    const std::u16string* reason;
    bool leaves;
  } cases[] = {
      {"moved or deleted", kGone, &MessageStrings.smProjectFileMissing, true},
      {"cannot be read", kLinkLoop, &MessageStrings.smProjectFileUnreadable, false},
      {"not a project", kDamaged, &MessageStrings.smProjectFileDamaged, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TProjectSession p(false);
    const std::u16string file = p.File("birds.kqp");
    const std::string path = platform::Utf16ToUtf8(file);
    if (c.file == kLinkLoop) std::filesystem::create_symlink(path, path);
    if (c.file == kDamaged) test::WriteFileBytes(path, "plain text, no project");
    // Five filled slots with the failing file second, so a removal can be seen shifting the rest
    // up.
    p.s.Config.RecentProjects = {u"/p/a.kqp", file, u"/p/c.kqp", u"/p/d.kqp", u"/p/e.kqp"};
    EXPECT_FALSE(p.s.EmbeddedWB1BeforeNavigate2("http://kestrunelastproject/1"));
    ASSERT_EQ(p.f.boxes.size(), 1u);
    EXPECT_EQ(p.f.boxes[0], platform::Utf16ToUtf8(MessageStrings.smStringErrorLoadProject + u"\n" + file + u"\n" +
                                                  *c.reason + u" / " + MessageStrings.smErrorLoadProject));
    // Removing the gone file moves the later entries up one and leaves the last slot empty; the
    // list keeps its five slots.
    const std::array<std::u16string, kRecentSlots> left = {u"/p/a.kqp", u"/p/c.kqp", u"/p/d.kqp", u"/p/e.kqp", u""};
    const std::array<std::u16string, kRecentSlots> kept = {u"/p/a.kqp", file, u"/p/c.kqp", u"/p/d.kqp", u"/p/e.kqp"};
    EXPECT_EQ(p.s.Config.RecentProjects, c.leaves ? left : kept);
    if (c.leaves) {
      // The start page's block follows.
      EXPECT_EQ(p.s.Results.PageResults.LastProjectHtml, TKestruneSession::RecentProjectsHtml(left));
    }
  }
}

// A stored links count is clamped to the range 50 to 1000 on open: 2000000000 and 1001 give 1000,
// 49, 0 and -7 give 50, and 250 stays 250.
TEST(SessionProjectFile, TheLinksCountOfAFileIsKeptInTheOptionsRange) {
  struct Case {
    int32_t stored, opened;
  } cases[] = {{2000000000, 1000}, {1001, 1000}, {1000, 1000}, {250, 250}, {50, 50}, {49, 50}, {0, 50}, {-7, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    TProjectSession saver;
    saver.s.Config.LinksToDownload = c.stored;
    saver.dialogs.saveName = saver.File("links.kqp");
    ASSERT_TRUE(saver.s.SaveProjectAs());
    TProjectSession p(false);
    ASSERT_TRUE(p.s.OpenProject(saver.dialogs.saveName));
    EXPECT_EQ(p.s.Config.LinksToDownload, c.opened);
    // The option setting is given the same clamped value as LinksToDownload.
    EXPECT_EQ(p.s.Config.Settings.TPCountFromSite, c.opened);
  }
}

// The save dialog's note and the author written: an opened project's own,
// else the query's note and the options' Name.
TEST(SessionProjectFile, AnOpenedProjectKeepsItsNoteAndAuthor) {
  // kOpenedAndSaved saves once with the dialog's own note before the save that is checked, so the
  // checked offer is that note as stored.
  enum TBefore { kNotOpened, kOpened, kOpenedThenNewQuery, kOpenedAndSaved };
  // offered is the note the last save dialog should show, where empty means the note made from the
  // query. author is what the saved file holds.
  struct Case {
    const char* name;
    TBefore before;
    std::u16string offered, author;
  } cases[] = {
      {"not opened", kNotOpened, u"", u"Options Name"},
      {"opened", kOpened, u"Gulls of the coast", u"Ana"},
      {"opened, then New query", kOpenedThenNewQuery, u"", u"Options Name"},
      {"opened, saved with another note", kOpenedAndSaved, u"line oneline two", u"Ana"},
  };
  // The source project: saved with author "Ana" and its own note, then reopened in each case.
  TProjectSession author;
  author.s.Config.Settings.Author = u"Ana";
  author.dialogs.saveName = author.File("gulls.kqp");
  author.dialogs.note = u"Gulls of the coast";
  ASSERT_TRUE(author.s.SaveProjectAs());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the unopened case needs a query word of its own; the others get "alpha" from the file.
    TProjectSession p(c.before == kNotOpened);
    p.s.Config.Settings.Author = u"Options Name";
    if (c.before != kNotOpened) {
      ASSERT_TRUE(p.s.OpenProject(author.dialogs.saveName));
    }
    if (c.before == kOpenedThenNewQuery) {
      p.s.IBitmapButtonNewClick();
      // New query cleared "alpha", so it is added again so that the query note has the same text.
      p.AddQueryWord(u"alpha");
    }
    p.dialogs.saveName = p.File("again.kqp");
    if (c.before == kOpenedAndSaved) {
      ASSERT_TRUE(p.s.SaveProjectAs());
    }
    ASSERT_TRUE(p.s.SaveProjectAs());
    // The note made from the query: the search word and the engine, "Loopback".
    const std::u16string query = MessageStrings.smSrch + u" \"alpha\" " + MessageStrings.smVia + u" Loopback";
    EXPECT_EQ(p.dialogs.saves.back().Note, c.offered.empty() ? query : c.offered);
    // Read back from the written file: an opened project keeps its author until New query replaces
    // it with the options' Name.
    EXPECT_EQ(ReadProjectAuthor(p.dialogs.saveName), c.author);
  }
}

// A project saved with an engine this program lacks still opens, with one warning box, and the
// current engine stays.
TEST(SessionProjectFile, AnEngineThatIsNotInstalledIsWarnedAboutAndTheCurrentStays) {
  TProjectSession saver;
  saver.dialogs.saveName = saver.File("engine.kqp");
  saver.s.Config.Settings.website = "Gone Engine";
  ASSERT_TRUE(saver.s.SaveProjectAs());
  TProjectSession p(false);
  const std::string current = p.s.Config.Settings.website;
  ASSERT_TRUE(p.s.OpenProject(saver.dialogs.saveName));
  ASSERT_EQ(p.f.boxes.size(), 1u);
  EXPECT_EQ(p.f.boxes[0], platform::Utf16ToUtf8(MessageStrings.smNoSearchEngine + u"Gone Engine" +
                                                MessageStrings.smNoSearchEngine2 + u" / " + MessageStrings.smWarn));
  EXPECT_EQ(p.s.Config.Settings.website, current);
}

// The open button and the manager ask the save question, then open the
// project into the recent list; Save, Undo and Redo end disabled.
TEST(SessionProjectFile, OpenButtonAndManagerAskFirstThenOpenTheChosenFile) {
  TProjectSession saver;
  saver.dialogs.saveName = saver.File("chosen.kqp");
  ASSERT_TRUE(saver.s.SaveProjectAs());
  // manager opens through OpenManagerProject, which needs no open dialog. chosen decides whether
  // the open dialog returns the file.
  struct Case {
    const char* name;
    bool manager;
    int32_t answer;
    bool chosen, opened;
  } cases[] = {{"cancelled question", false, platform::kIdCancel, true, false},
               {"cancelled dialog", false, platform::kIdNo, false, false},
               {"opened", false, platform::kIdNo, true, true},
               {"manager, cancelled question", true, platform::kIdCancel, true, false},
               {"manager, opened", true, platform::kIdNo, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TProjectSession p;
    // The query reads "alpha beta" unless the file, which has only "alpha", was loaded.
    p.AddQueryWord(u"beta");
    p.f.view.SetEnabled(TMainControl::IBitmapButton7, true);
    p.f.view.saveAnswer = c.answer;
    if (c.manager) {
      p.s.OpenManagerProject(saver.dialogs.saveName);
    } else {
      if (c.chosen) p.dialogs.openName = saver.dialogs.saveName;
      p.s.IBitmapButton6Click();
    }
    EXPECT_EQ(p.f.view.saveQuestions, 1);
    // The open dialog runs only after a question that was not cancelled, and never for the
    // manager.
    EXPECT_EQ(p.dialogs.openFolders.size(), c.answer == platform::kIdCancel || c.manager ? 0u : 1u);
    EXPECT_EQ(p.s.GetQueryText(), c.opened ? u"alpha" : u"alpha beta");
    EXPECT_EQ(p.s.Project.ProjectName, c.opened ? u"chosen.kqp" : u"");
    // The fresh session's first recent slot stays empty unless the open succeeded.
    EXPECT_EQ(p.s.Config.RecentProjects[0], c.opened ? saver.dialogs.saveName : u"");
    if (c.opened) {
      EXPECT_FALSE(p.f.view.Enabled(TMainControl::IBitmapButton7));
    }
  }
}

// A damaged project opens with what could be read and says what it lost;
// its Save asks for a new name until it was saved.
TEST(SessionProjectFile, ADamagedProjectSaysWhatItLostAndSaveAsksForANewName) {
  // One search for "alpha" that found three documents.
  TProjectSession saver(false);
  // One step holding "alpha" at weight 1.0, and the three documents below are all in step 1.
  saver.s.Project.StepKeys = {{{saver.AddQueryWord(u"alpha"), 1.0f}}};
  saver.s.Project.StepNumber = 1;
  for (const char* url : {"http://a.example/", "http://b.example/", "http://c.example/"}) {
    TMetaSearchList d;
    d.Url = url;
    d.Title = u"Kestrels";
    d.Step = 1;
    saver.s.Project.Documents.push_back(d);
  }
  saver.dialogs.saveName = saver.File("open.kqp");
  ASSERT_TRUE(saver.s.SaveProjectAs());
  // The whole file, from which each damaged case makes a changed copy.
  const std::string file = test::ReadFileBytes(platform::Utf16ToUtf8(saver.dialogs.saveName));
  struct Case {
    const char* name;
    std::string bytes;
    const char* told;  // lines of the box; null: no box
    size_t documents;
    std::u16string offered;
  } cases[] = {
      {"whole", file, nullptr, 3, u"open.kqp"},
      {"more documents said than held", test::WithTagInteger(file, kTagProjectDocuments, 30),
       "\ndamaged: 3 of 30 documents read", 3, u"alpha (Loopback)"},
      {"the query lost: the last step's", test::WithTagRenumbered(file, kTagProjectQuery),
       "\ndamaged: query not read", 3, u"alpha (Loopback)"},
      {"the scopes lost", test::WithTagRenumbered(file, kTagProjectScopes), "\ndamaged: scopes not read", 3,
       u"alpha (Loopback)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TProjectSession p(false);
    const std::u16string opened = p.File("open.kqp");
    test::WriteFileBytes(platform::Utf16ToUtf8(opened), c.bytes);
    ASSERT_TRUE(p.s.OpenProject(opened));
    EXPECT_EQ(p.s.Project.Documents.size(), c.documents);
    EXPECT_EQ(p.s.GetQueryText(), u"alpha");
    ASSERT_EQ(p.f.boxes.size(), c.told ? 1u : 0u);
    if (c.told) {
      const std::string box = p.f.boxes[0];
      // rfind at position 0 checks that the box starts with the damaged-opened heading and the
      // file's path.
      EXPECT_EQ(box.rfind(platform::Utf16ToUtf8(MessageStrings.smProjectDamagedOpened + u"\n" + opened), 0), 0u) << box;
      EXPECT_NE(box.find(c.told), std::string::npos) << box;
    }
    // Save: a damaged file's name is not offered; after a save, the new one.
    p.dialogs.saveName = p.File("again.kqp");
    // The first save offers the file's own name only when it opened whole. A damaged one offers
    // the name made from the query instead.
    ASSERT_TRUE(p.s.SaveProjectAs());
    EXPECT_EQ(p.dialogs.saves[0].DefaultName, c.offered);
    // After that save the project has a sound file, so its name is offered.
    ASSERT_TRUE(p.s.SaveProjectAs());
    EXPECT_EQ(p.dialogs.saves[1].DefaultName, u"again.kqp");
  }
}

// The default name is the included words, the excluded ones with a leading '-', and the engine in
// brackets. From four words only three are kept, followed by "~"; "/" and control characters
// become '_'; and a remembered project name wins over all of it.
TEST(SessionProjectFile, TheSaveDialogOffersANameFromTheQuery) {
  struct Case {
    const char* name;
    std::vector<std::u16string> included, excluded;
    std::u16string projectName, expected;
  } cases[] = {
      {"one word", {u"alpha"}, {}, u"", u"alpha (Loopback)"},
      {"excluded word", {u"alpha"}, {u"beta"}, u"", u"alpha -beta (Loopback)"},
      {"four words: three and a tilde", {u"a1", u"b2", u"c3", u"d4"}, {}, u"", u"a1 b2 c3 ~(Loopback)"},
      {"the remembered name", {u"alpha"}, {}, u"old.kqp", u"old.kqp"},
      {"slash and control characters", {u"a/b\u0001c"}, {}, u"", u"a_b_c (Loopback)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TProjectSession p(false);
    for (const auto& word : c.included) p.AddQueryWord(word);
    // Excluded words use their own kind and weight, which gives "-beta" in the name.
    for (const auto& word : c.excluded) p.AddQueryWord(word, kKindExcluded, kExcludedWeight);
    p.s.Project.ProjectName = c.projectName;
    EXPECT_EQ(p.s.ProjectDefaultName(), c.expected);
  }
}

// Panel1CanResize gives width × percent / 100 rounded: 999 × 33.3 / 100 = 332.667 gives 333, and a
// zero width gives 0.
TEST(SessionProjectFile, WindowRules) {
  struct Case {
    int32_t width;
    double percent;
    int32_t expected;
  } widths[] = {{1000, 50.0, 500}, {999, 33.3, 333}, {0, 40.0, 0}, {801, 100.0, 801}};
  for (const Case& c : widths) EXPECT_EQ(TKestruneSession::Panel1CanResize(c.width, c.percent), c.expected) << c.width;

  TProjectSession p(false);
  // Deactivating the window sets the map's inactive bit; activating it again clears the bit.
  p.s.WMActivate(false);
  EXPECT_NE(p.f.map.state & IMapViewOps::kStateInactive, 0u);
  p.s.WMActivate(true);
  EXPECT_EQ(p.f.map.state & IMapViewOps::kStateInactive, 0u);
}

// The interface language's dictionary is checked in each state, missing, inactive, active or
// damaged, against the three settings and the user's reply. The outcome is the questions asked,
// the download link opened, the Active flag and the settings afterwards.
TEST(SessionProjectFile, TheInterfaceLanguagesDictionaryIsOfferedOrActivated) {
  // kDamaged: english.dws is no dictionary; kChecksum: its header names
  // English, its checksum does not match; kOtherDamaged: a damaged file
  // whose header names another language.
  enum TDict { kNone, kInactive, kActive, kDamaged, kChecksum, kOtherDamaged };
  // questions is how many no-dictionary questions appear; opened is whether the download link went
  // to the opener. For example, "inactive: yes, always" activates it, stops asking and turns on
  // automatic activation.
  struct Case {
    const char* name;
    TDict dictionary;
    bool askDownload, askActivate, autoActivate;
    int32_t answer;
    bool dontAsk;
    int32_t questions;
    bool opened, active, askDownloadAfter, askActivateAfter, autoActivateAfter;
  } cases[] = {
      {"none: download offered, yes", kNone, true, true, false, platform::kIdYes, false, 1, true, false, true, true, false},
      {"none: no, never again", kNone, true, true, false, platform::kIdNo, true, 1, false, false, false, true, false},
      {"none, not asked for", kNone, false, true, false, platform::kIdYes, false, 0, false, false, false, true, false},
      {"inactive: yes, always", kInactive, true, true, false, platform::kIdYes, true, 1, false, true, true, false, true},
      {"inactive: no, never", kInactive, true, true, true, platform::kIdNo, true, 1, false, false, true, false, false},
      {"inactive: no, ask again", kInactive, true, true, false, platform::kIdNo, false, 1, false, false, true, true, false},
      {"inactive, activated unasked", kInactive, true, false, true, platform::kIdNo, false, 0, false, true, true, false, true},
      {"active: nothing asked", kActive, true, true, false, platform::kIdYes, false, 0, false, true, true, true, false},
      {"damaged: nothing offered", kDamaged, true, true, false, platform::kIdYes, false, 0, false, false, true, true, false},
      {"checksum: nothing offered", kChecksum, true, true, false, platform::kIdYes, false, 0, false, false, true, true, false},
      {"another language damaged: download offered", kOtherDamaged, true, true, false, platform::kIdYes, false, 1, true,
       false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs before the session starts, so the start sees the dictionary file as each case leaves
    // it.
    TSessionFixture f([&](test::TestProgram& program) {
      const std::string file = program.Program() + "dictionaries/english.dws";
      if (c.dictionary == kDamaged) {
        test::WriteFileBytes(file, "no dictionary at all, only words");
      } else if (c.dictionary == kChecksum || c.dictionary == kOtherDamaged) {
        test::WriteDictionary(file, c.dictionary == kChecksum ? 9 : 7);
        std::string bytes = test::ReadFileBytes(file);
        // An XOR with a non-zero mask always changes the last byte, so the header still reads but
        // the checksum fails.
        bytes.back() = static_cast<char>(bytes.back() ^ 0x5A);
        test::WriteFileBytes(file, bytes);
      } else if (c.dictionary != kNone) {
        test::WriteDictionary(file, 9);
      }
    });
    TKestruneSession& s = *f.session;
    test::TRecordingOpener opener;
    s.Opener = &opener;
    // The written dictionary is the list's only entry; this case switches it off.
    if (c.dictionary == kInactive) s.Config.DictionaryList.at(0).Active = false;
    TMainSettings& settings = s.Config.Settings;
    settings.AskDownloadDictForLng = c.askDownload;
    settings.AskActivateDict = c.askActivate;
    settings.AutoActivateDictForLng = c.autoActivate;
    f.view.noDictionaryAnswer = c.answer;
    f.view.noDictionaryDontAsk = c.dontAsk;
    // As the window shows: what the start found damaged, then the question.
    s.TellStartDamage();
    s.CheckLanguageDictionary();
    // Only a missing dictionary, or an inactive one with AskActivateDict on, brings the question.
    // A damaged English file brings none.
    EXPECT_EQ(f.view.noDictionaryTexts.size(), static_cast<size_t>(c.questions));
    EXPECT_EQ(opener.urls.size(), c.opened ? 1u : 0u);
    if (c.dictionary == kInactive || c.dictionary == kActive) {
      EXPECT_EQ(s.Config.DictionaryList.at(0).Active, c.active);
    } else {
      // A missing or damaged file leaves no entry in the list.
      EXPECT_TRUE(s.Config.DictionaryList.empty());
    }
    // A damaged file was told once, at the start, with its name.
    const bool damaged = c.dictionary == kDamaged || c.dictionary == kChecksum || c.dictionary == kOtherDamaged;
    EXPECT_EQ(f.boxes.size(), damaged ? 1u : 0u);
    if (damaged && !f.boxes.empty()) {
      EXPECT_NE(f.boxes[0].find("english.dws - "), std::string::npos) << f.boxes[0];
    }
    EXPECT_EQ(settings.AskDownloadDictForLng, c.askDownloadAfter);
    EXPECT_EQ(settings.AskActivateDict, c.askActivateAfter);
    EXPECT_EQ(settings.AutoActivateDictForLng, c.autoActivateAfter);
    // Activation loads its words and records its language in the saved options.
    if (c.dictionary == kInactive && c.active) {
      EXPECT_GT(s.WordDictionary.Count(), 0);
      EXPECT_EQ(s.Config.SavedOptions.ActiveDictionaries, s.Config.DictionaryList.at(0).Language);
    }
  }
}

// Both Set as stop word and Delete word take a marked word out of the query and the network. Only
// the stop-word path lists it and sets the dictionary's mark flag.
TEST(SessionProjectFile, MarkedWordsLeaveTheNetworkAndTheQuery) {
  for (const bool stopWords : {true, false}) {
    SCOPED_TRACE(stopWords);
    TProjectSession p;
    const int32_t beta = p.AddQueryWord(u"beta");
    // The word must be in the network so that its element index can be checked after the removal.
    p.s.IContextMS1.AddWord(beta);
    const int32_t element = p.s.IContextMS1.FindWordElement(beta);
    ASSERT_GE(element, 0);
    // The commands act on the map's marked group, here only "beta".
    p.s.Map.MarkedGroup = {{beta, 1.0f}};
    if (stopWords) {
      p.s.setasstopword1Click();
    } else {
      p.s.deleteword1Click();
    }
    EXPECT_EQ(p.s.GetQueryText(), u"alpha");
    // A deleted element keeps its place, marked with the anchor -1.
    const TASNElement* e = p.s.IContextMS1.Network().GetElement({TIContextMS::kWordLayer, element});
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetAnchor(), -1.0f);
    EXPECT_EQ(p.s.Project.IsStopWordListed(u"beta"), stopWords);
    EXPECT_EQ((p.s.WordDictionary.GetWord(beta)->GetFlags() & TWDWord::kFlagMark) != 0, stopWords);
    // Either command leaves the project modified, with Save enabled.
    EXPECT_TRUE(p.s.ProjectFile.Modified);
    EXPECT_TRUE(p.f.view.Enabled(TMainControl::IBitmapButton7));
  }
}

// Clear history deletes the query file in the bases folder and empties the in-memory query list,
// the recent queries and projects, and the start page's query block.
TEST(SessionProjectFile, ClearHistoryForgetsQueriesAndProjects) {
  TProjectSession p(false);
  const std::string history = platform::Utf16ToUtf8(p.s.Config.BasesFolder) + "query.dat";
  // The bases folder may not exist in a fresh fixture, so it is made before the file is written.
  std::filesystem::create_directories(std::filesystem::path(history).parent_path());
  test::WriteFileBytes(history, test::Utf16Bytes(u"alpha\r\n", true));
  p.s.Entry.QueryItems = {u"alpha"};
  p.s.Config.RecentQueries[0] = u"alpha";
  p.s.Config.RecentProjects[1] = u"/tmp/a.kqp";
  p.s.Results.PageResults.LastQueryHtml = u"<a>alpha</a>";
  p.s.ClearHistory();
  EXPECT_TRUE(p.s.Entry.QueryItems.empty());
  EXPECT_TRUE(p.f.view.queryItems.empty());
  EXPECT_FALSE(std::filesystem::exists(history));
  EXPECT_EQ(p.s.Config.RecentQueries[0], u"");
  EXPECT_EQ(p.s.Config.RecentProjects[1], u"");
  EXPECT_TRUE(p.s.Results.PageResults.LastQueryHtml.empty());
}

}  // namespace
}  // namespace kestrune
