/*
 * Exercises the session's start, settings and list-building code, each test on a throwaway program
 * folder made by test::TestProgram. The settings tests follow one call order: ReadLanguageTable,
 * ReadStartupSettings, LoadSettings, then SaveSettings. Each save is checked by reading the hive
 * back through SettingsStore on kSettingsKey. Message boxes are caught with
 * platform::SetMessageBoxHandler and the log with LogFile opened on a file in the program folder.
 * Both are reset afterwards, so that a later case does not write into a closed test's vectors or
 * folder. The last tests cover the browser opener's filters, the command line and the first show
 * of the window.
 */
#include "app/kestrune_session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <sstream>

#include "app/browser_opener.h"
#include "core/log_file.h"
#include "core/message.h"
#include "core/message_strings.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "tests/app/page_session.h"
#include "tests/app/program_folder.h"
#include "tests/app/recording_main_view.h"
#include "tests/app/session_fixture.h"

namespace kestrune {
namespace {

using platform::SettingsStore;

// A document's part of the fed text keeps its length (a CR or LF is a blank)
// and ends as one paragraph; a part of one blank only is empty.
TEST(KestruneSession, FeedPartTurnsLineBreaksIntoBlanks) {
  // Each raw part and the exact text FeedPart returns for it. In "a\r\nb" the CR and the LF each
  // become a blank, so the four characters stay four ("a  b"), and ". \r\n\r\n" closes the
  // paragraph. A lone "\n" counts as a part of one blank only, so it comes out empty, but "\r\n"
  // keeps its two blanks.
  const struct {
    std::u16string part, fed;
  } cases[] = {
      {u"a b", u"a b. \r\n\r\n"},
      {u"a\r\nb", u"a  b. \r\n\r\n"},
      {u"a\rb\nc\n\rd", u"a b c  d. \r\n\r\n"},
      {u"", u". \r\n\r\n"},
      {u"\n", u". \r\n\r\n"},
      {u"\r\n", u"  . \r\n\r\n"},
  };
  // FeedPart is static and is called without a session.
  for (const auto& c : cases) EXPECT_EQ(TKestruneSession::FeedPart(c.part), c.fed);
}

// CheckDataFolders reports through its out parameter only the first folder it misses, in the order
// dictionaries, templates/en, update.
TEST(KestruneSession, CheckDataFolders) {
  struct Case {
    std::vector<const char*> folders;
    // When set, a plain file of this name is written where a folder is looked for; the "update"
    // case expects it reported as missing, just like an absent folder.
    const char* file;  // a file where a folder should be
    bool ok;
    std::u16string missing;
  } cases[] = {
      {{"dictionaries", "templates/en", "update"}, nullptr, true, u""},
      {{"templates/en", "update"}, nullptr, false, u"dictionaries"},
      {{"dictionaries", "templates", "update"}, nullptr, false, u"templates/en"},
      {{"dictionaries", "templates/en"}, nullptr, false, u"update"},
      {{"dictionaries", "templates/en"}, "update", false, u"update"},
      {{"dictionaries", "templates/en", "Update"}, nullptr, true, u""},
      {{"Dictionaries", "Templates/EN", "UPDATE"}, nullptr, true, u""},
      {{}, nullptr, false, u"dictionaries"},  // the first missing one only
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    // create_directories makes "templates/en" with its parent in one call, while "templates" alone
    // leaves "templates/en" missing.
    for (const char* folder : c.folders) std::filesystem::create_directories(dir.Path() + folder);
    if (c.file) test::WriteFileBytes(dir.File(c.file), "x");
    std::u16string missing;
    // The cases spelt "Update" or "Templates/EN" pass, so folder names are matched without regard
    // to case. The folder count labels a failing case.
    EXPECT_EQ(TKestruneSession::CheckDataFolders(dir.WPath(), &missing), c.ok) << c.folders.size();
    EXPECT_EQ(missing, c.missing);
  }
}

TEST(KestruneSession, AProgramFolderWithCapitalsFindsItsLanguageFiles) {
  // The program folder's path has capitals and a blank, and the language folder and the file's
  // extension are in capitals, yet the files are still found.
  test::TestProgram program("Kestrune Search/Program");
  test::WriteFileBytes(program.Program() + "Language/Russian.LNG", "[Header]\nlanguage=Russian\nlangID=1049\n");
  TKestruneSession session(program.WProgram());
  session.ReadLanguageTable();
  EXPECT_EQ(session.Start.LanguageFolder, program.WProgram() + u"Language/");
  ASSERT_EQ(session.Start.LngHeaders.size(), 2u);
  // 1049 is the langID written in the file's header, so the startup messages are loaded for that
  // language.
  session.Config.InterfaceLang = 1049;
  session.LoadStartupMessages();
  EXPECT_EQ(session.Start.LanguageList.size(), 1u);  // the options list wants Language, LangID and CodePage
}

// What a case looks at, as "name=value" words: dictionary flags (the files
// list as d25, d5, d9), map words, match, links, parts of speech, news date,
// language, a flag, the engine, the folders ("user": the user's data folder).
std::string Summary(const TKestruneSession& s) {
  std::string dicts;
  // One letter per entry, in DictionaryList order: T for active, F for inactive.
  for (const TDictionaryEntry& e : s.Config.DictionaryList) dicts += e.Active ? 'T' : 'F';
  const std::u16string user = platform::UserDataFolder();
  // A folder equal to its default under the user data folder prints as "user", so the expected
  // words do not depend on the machine's home folder.
  auto folder = [&](const std::u16string& f, const std::u16string& fallback) {
    return f == fallback ? std::string("user") : platform::Utf16ToUtf8(f);
  };
  // The buffer has room for the eight formatted numbers. snprintf cuts the text at the buffer's
  // end rather than writing past it.
  char numbers[160];
  std::snprintf(numbers, sizeof numbers, " ctx=%d exact=%d links=%d pos=%X news=%g lang=%04X ask=%d adv=%d ",
                s.Config.Settings.TrackPosContext, s.Config.MatchSetting, s.Config.Settings.TPCountFromSite, s.Config.Settings.PartsOfSpeech,
                s.Config.Settings.NewsInReg, s.Config.InterfaceLang, s.Config.Settings.askforsave, s.Config.Settings.AdvanceMode);
  // Every word is framed by blanks, so a search for " lang=0009 " cannot also match a longer value
  // that merely begins the same way.
  return " dicts=" + dicts + numbers + "web=" + s.Config.Settings.website +
         " proj=" + folder(s.Config.ProjectFolder, user + u"Projects/") + " bases=" + folder(s.Config.BasesFolder, user) + " ";
}

TEST(KestruneSession, SettingsAsReadAtStartAndWrittenAtTheEnd) {
  struct Case {
    // A null text means no hive file at all, which is not the same as an empty key.
    const char* values;  // lines of the settings key in the hive file; null: no key at all
    int32_t systemLang;
    bool russianFile;
    const char* expected;  // words of the summary
    bool warns;
  } cases[] = {
      {"", 0x0419, false,
       "dicts=TTT ctx=30 exact=2 links=100 pos=804B news=0 lang=0109 ask=1 adv=0 web=Loopback proj=user bases=user", false},
      {"\"Dictionaries\"=sz:\"\"", 0x0409, false, "dicts=FFF", false},
      {"\"Dictionaries\"=sz:\"9, 25\"", 0x0409, false, "dicts=TFT", false},
      {"\"TrackPosContext\"=dword:00000004\n\"TrackPosExact\"=dword:00000007\n\"TPCountFromSite\"=dword:00000000\n"
       "\"PartsOfSpeech\"=dword:00000000\n\"NewsInReg\"=hex:000000000000f87f",
       0x0409, false, "ctx=10 exact=2 links=50 pos=804B news=0", false},
      {"\"TrackPosContext\"=dword:000001f4\n\"TrackPosExact\"=dword:fffffffd\n\"TPCountFromSite\"=dword:fffffffb\n"
       "\"PartsOfSpeech\"=dword:ffffffff\n\"NewsInReg\"=hex:000000007008e640",
       0x0409, false, "ctx=30 exact=2 links=50 pos=804B news=45123.5", false},
      {"\"AdvanceMode\"=dword:00000001", 0x0409, false, "adv=0", false},
      {"", 0x0419, true, "lang=0419", false},  // the system's language has a file
      {"\"InterfaceLang\"=dword:00000009", 0x0419, true, "lang=0009", false},
      {nullptr, 0x0419, true, "dicts=TTT ctx=30 lang=0419 ask=1 proj=user bases=user", false},
      {"\"ProjectFolder\"=sz:\"relative\"\n\"BasesFolder\"=sz:\"/tmp\"", 0x0409, false, "proj=user bases=/tmp/", false},
      {"\"ProjectFolder\"=sz:\"\"\n\"BasesFolder\"=sz:\"/\"", 0x0409, false, "proj=user bases=/", false},
      {"\"TrackPosContext\"=sz:\"40\"\n\"Dictionaries\"=dword:00000009\n\"website\"=dword:00000001\n"
       "\"askforsave\"=sz:\"no\"\n\"InterfaceLang\"=sz:\"9\"\n\"NewsInReg\"=hex:00",
       0x0409, false, "ctx=30 dicts=TTT web=Loopback ask=1 lang=0109 news=0", true},
      {"\"website\"=sz:\"One\"\n\"Lwebsite\"=sz:\"One,Two,\"", 0x0409, false, "web=One", false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    test::TestProgram program;
    // With the list order d25, d5, d9, the stored "9, 25" reads as TFT: 25 on, 5 off, 9 on.
    for (int16_t id : {9, 25, 5}) {
      test::WriteDictionary(program.Program() + "dictionaries/d" + std::to_string(id) + ".dws", id);
    }
    // The file's langID 1049 is 0x0419, the systemLang of these cases, so with no InterfaceLang
    // stored the load picks lang=0419.
    if (c.russianFile) test::WriteFileBytes(program.Program() + "Language/russian.lng", "[Header]\nlangID=1049\n");
    if (c.values) {
      std::filesystem::create_directories(std::filesystem::path(program.Hive()).parent_path());
      // "Other" is a value the session does not own; the check further down shows that a save
      // leaves it in place.
      test::WriteFileBytes(program.Hive(), std::string("KESTRUNE HIVE 1\n[SOFTWARE\\Kestrune Inc\\Kestrune Search]\n") +
                                               "\"Other\"=sz:\"kept\"\n" + c.values + "\n");
    }
    // The log is opened before the session is built, so that warnings from the load land in the
    // file read after the save.
    LogFile.Open(program.Dir().WFile("kestrune.log"));
    TKestruneSession session(program.WProgram());
    // Set before ReadLanguageTable and the load, which choose the interface language from it when
    // nothing is stored.
    session.Config.SystemLangId = c.systemLang;
    session.ReadLanguageTable();
    session.Config.ReadStartupSettings();
    session.Config.LoadSettings();
    const std::string summary = Summary(session);
    std::istringstream words(c.expected);
    // Only the words a case lists are checked, so each case names just what it changes. For
    // example, a stored TrackPosContext of 4 is expected to read as ctx=10.
    for (std::string word; words >> word;) EXPECT_NE(summary.find(" " + word + " "), std::string::npos) << summary;
    // Even a stored "relative" ProjectFolder leaves an existing folder: that case expects the user
    // default.
    EXPECT_TRUE(platform::FolderExists(session.Config.ProjectFolder));
    // Written back: every value in its own type, the advanced mode off,
    // another program's value untouched.
    ASSERT_TRUE(session.Config.SaveSettings());
    // An empty name switches the log off before the file is read.
    LogFile.Open(std::u16string());
    const std::string log = test::ReadFileBytes(program.Dir().File("kestrune.log"));
    // Only the case that stores values in the wrong types (sz for a number, dword for a text)
    // expects this warning.
    EXPECT_EQ(log.find("[Warning] Settings: Invalid data type for") != std::string::npos, c.warns) << log;
    SettingsStore store;
    ASSERT_TRUE(store.OpenKeyReadOnly(kSettingsKey));
    // StoredSetting reads back what the save wrote for each value, so equality proves each value
    // was written with its own type and content.
    for (const TSettingValue& value : session.Config.SettingsValues()) {
      EXPECT_EQ(TSessionSettings::StoredSetting(store, value), value) << value.Name;
    }
    // A stored AdvanceMode of 1 loads as adv=0 and is written back as 0.
    EXPECT_EQ(store.ReadInteger("AdvanceMode"), 0);
    // BasesFolder is expected in the hive only when the summary shows it as an absolute path
    // rather than the user default.
    EXPECT_EQ(store.ValueExists("BasesFolder"), summary.find("bases=/") != std::string::npos);
    EXPECT_EQ(store.ValueExists("Other"), c.values != nullptr);
  }
}

TEST(KestruneSession, LoadSaveLoadKeepsEveryValue) {
  test::TestProgram program;
  test::WriteDictionary(program.Program() + "dictionaries/english.dws", 9);
  test::WriteDictionary(program.Program() + "dictionaries/russian.dws", 25);
  TKestruneSession first(program.WProgram());
  first.Config.ReadStartupSettings();
  first.Config.LoadSettings();
  first.Config.InterfaceLang = 1049;
  // Entry 0 is english.dws (id 9), so after the save only 25 is left in Dictionaries.
  first.Config.DictionaryList[0].Active = false;
  TMainSettings& s = first.Config.Settings;
  // Every field changed: the date, numbers, engines, flags, UTF-8 texts, parts of speech, nets, clusters, block.
  s = {45123.75, 55, 1, 250, "Engine One", "Engine One,Engine Two,", true, true, true, false, false, false, true,
       false, false, u"\u0418\u0432\u0430\u043d \"\u041f\u0435\u0442\u0440\u043e\u0432\"", u"\u6771\u4eac 100%",
       0x1234, true, true, true};
  // Without these, the saved option set would not carry the changed values through the save.
  first.Config.SavedOptions.LinksToDownload = 250;  // these four are written from the saved set
  first.Config.SavedOptions.AutoRefresh = first.Config.SavedOptions.ExcludeWithContext = first.Config.SavedOptions.WordForms = true;
  // Each slot gets a different length and a non-ASCII letter, so slots cannot be confused and
  // UTF-8 must survive the round trip.
  for (size_t i = 0; i < kRecentSlots; ++i) first.Config.RecentQueries[i] = u"caf\u00e9 " + std::u16string(i + 1, u'q');
  first.Config.RecentProjects[2] = u"/home/\u044e\u0437\u0435\u0440/p.kqp";
  ASSERT_TRUE(first.Config.SaveSettings());

  TKestruneSession second(program.WProgram());
  second.Config.ReadStartupSettings();
  second.Config.LoadSettings();
  // The whole struct is compared, so any field that is dropped or written in the wrong type fails
  // here.
  EXPECT_EQ(second.Config.Settings, first.Config.Settings);
  EXPECT_EQ(second.Config.InterfaceLang, 1049);
  EXPECT_EQ(second.Config.Dictionaries, "25");
  EXPECT_EQ(second.Config.RecentQueries, first.Config.RecentQueries);
  EXPECT_EQ(second.Config.RecentProjects, first.Config.RecentProjects);
  const TDefaultOptions saved{s.Lwebsite, u"Engine One", 250, 55, 1, true, "Russian", true, true, false};
  EXPECT_EQ(second.Config.SavedOptions, saved);
  // The factory options stay default-constructed: a save does not touch them.
  EXPECT_EQ(second.Config.FactoryOptions, TDefaultOptions());
}

TEST(KestruneSession, AFailedSaveKeepsTheOldHiveAndNothingIsWrittenBeforeTheLoad) {
  test::TestProgram program;
  TKestruneSession session(program.WProgram());
  // A session that was never loaded returns true without writing, so a run that failed before its
  // load cannot overwrite the user's hive.
  EXPECT_TRUE(session.Config.SaveSettings());  // never loaded: nothing written
  EXPECT_FALSE(std::filesystem::exists(program.Hive()));
  session.Config.LoadSettings();
  ASSERT_TRUE(session.Config.SaveSettings());
  const std::string before = test::ReadFileBytes(program.Hive());
  // A text of kMaxHiveSize characters alone makes the file's text at least that long, so the save
  // must refuse.
  session.Config.Settings.Author = std::u16string(platform::kMaxHiveSize, u'a');  // the hive would pass its limit
  session.Config.Settings.TrackPosContext = 77;
  EXPECT_FALSE(session.Config.SaveSettings());
  // The failed save leaves the file byte for byte as before, so TrackPosContext 77 is not written
  // either.
  EXPECT_EQ(test::ReadFileBytes(program.Hive()), before);
}

// Two runs at once: the one closed last keeps what the other changed (a
// setting both changed is the last one's), over an earlier hive or none.
TEST(KestruneSession, TwoRunsKeepEachOthersChanges) {
  const struct {
    const char* name;
    bool earlierRun;
    bool sameSetting;
  } cases[] = {
      {"over an earlier run's hive", true, false},
      {"over no hive", false, false},
      {"both change one setting", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestProgram program;
    test::WriteDictionary(program.Program() + "dictionaries/english.dws", 9);
    // Each run is a new session on the same program folder, loading whatever hive is there at that
    // moment.
    auto run = [&] {
      auto session = std::make_unique<TKestruneSession>(program.WProgram());
      session->Config.ReadStartupSettings();
      session->Config.LoadSettings();
      return session;
    };
    if (c.earlierRun) {
      auto earlier = run();
      earlier->Config.Settings.Org = u"Earlier";  // so that the hive holds every value
      ASSERT_TRUE(earlier->Config.SaveSettings());
    }
    // Both runs load before either one saves, so neither saw the other's changes at its load.
    auto first = run();
    auto second = run();
    first->Config.Settings.TrackPosContext = 55;
    first->Config.RecentQueries[0] = u"first";
    if (c.sameSetting) {
      second->Config.Settings.TrackPosContext = 70;
    } else {
      second->Config.Settings.Author = u"Second";
      second->Config.InterfaceLang = 1049;
    }
    ASSERT_TRUE(first->Config.SaveSettings());
    // The second run saves last. It loaded TrackPosContext 30, yet the first run's 55 is expected
    // to survive unless the second run also changed that setting.
    ASSERT_TRUE(second->Config.SaveSettings());

    auto third = run();
    EXPECT_EQ(third->Config.Settings.TrackPosContext, c.sameSetting ? 70 : 55);
    EXPECT_EQ(third->Config.RecentQueries[0], u"first");
    EXPECT_EQ(third->Config.Settings.Author, c.sameSetting ? u"" : u"Second");
    // In the same-setting case neither run set InterfaceLang, so the default is expected.
    EXPECT_EQ(third->Config.InterfaceLang, c.sameSetting ? kDefaultInterfaceLang : 1049);
    EXPECT_EQ(third->Config.Settings.Org, c.earlierRun ? u"Earlier" : u"");
  }
}

// A file that is no hive is told once, moved aside and written anew; one that
// cannot be read refuses every save; a later version is told and left alone.
TEST(KestruneSession, ADamagedSettingsFileIsToldMovedAsideAndRewritten) {
  std::string noise(4000, '\0');
  uint32_t seed = 1;
  // Pseudo-random bytes from a linear congruential step, taking the high byte of each state.
  for (char& c : noise) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
  const std::string key = "KESTRUNE HIVE 1\n[SOFTWARE\\Kestrune Inc\\Kestrune Search]\n";
  struct Case {
    const char* name;
    std::string bytes;
    bool folder;  // a folder where the hive goes
    bool told;
    int32_t trackPos;  // TrackPosContext as read
    bool rewritten;
    bool laterVersion = false;
  } cases[] = {
      {"not a hive", noise, false, true, 30, true},
      {"empty", "", false, false, 30, true},
      {"unreadable", "", true, false, 30, false},
      {"a later version", "KESTRUNE HIVE 2\n" + key.substr(key.find('\n') + 1) + "\"TrackPosContext\"=dword:00000028\n",
       false, true, 30, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestProgram program;
    std::filesystem::create_directories(std::filesystem::path(program.Hive()).parent_path());
    // A folder at the hive's path makes the hive unreadable.
    if (c.folder) {
      std::filesystem::create_directories(program.Hive());
    } else {
      test::WriteFileBytes(program.Hive(), c.bytes);
    }
    std::vector<std::u16string> shown;
    platform::SetMessageBoxHandler([&](std::u16string_view text, std::u16string_view, uint32_t) {
      shown.emplace_back(text);
      return platform::kIdOk;
    });
    LogFile.Open(program.Dir().WFile("kestrune.log"));
    {
      // The block ends the session before the log is closed and the handler is reset, so anything
      // the session does at its end is still caught.
      TKestruneSession session(program.WProgram());
      session.ReadLanguageTable();
      session.Config.ReadStartupSettings();
      session.Config.LoadSettings();
      EXPECT_EQ(session.Config.Settings.TrackPosContext, c.trackPos);
      session.TellStartDamage();
      // Called twice to prove the damage is told only once.
      session.TellStartDamage();
      const std::string copy = program.Hive() + ".damaged";
      ASSERT_EQ(shown.size(), c.told ? 1u : 0u);
      if (c.laterVersion) {
        EXPECT_EQ(shown[0], MessageStrings.smSettingsLaterVersion);
      } else if (c.told) {
        // The box ends with the copy's path, and the copy holds the file's original bytes.
        EXPECT_EQ(shown[0], MessageStrings.smSettingsDamaged + u"\n" + platform::Utf8ToUtf16(copy));
        EXPECT_EQ(test::ReadFileBytes(copy), c.bytes);
      }
      EXPECT_EQ(std::filesystem::exists(copy), c.told && !c.laterVersion);
      session.Config.Settings.Org = u"Org";
      // An unreadable hive and a later version refuse the save; the others write a new hive.
      EXPECT_EQ(session.Config.SaveSettings(), c.rewritten);
    }
    LogFile.Open(std::u16string());
    platform::SetMessageBoxHandler({});
    const std::string log = test::ReadFileBytes(program.Dir().File("kestrune.log"));
    EXPECT_EQ(log.find("is no settings file; it is moved to") != std::string::npos, c.told && !c.laterVersion) << log;
    if (!c.rewritten) continue;
    platform::HiveReadState state;
    // Parsing the written file back with state kRead shows it is a readable hive again.
    platform::RewriteHiveText(test::ReadFileBytes(program.Hive()), &state);
    EXPECT_EQ(state, platform::HiveReadState::kRead);
    SettingsStore store;
    ASSERT_TRUE(store.OpenKeyReadOnly(kSettingsKey));
    EXPECT_EQ(store.ReadString("Org"), "Org");
    // The default 30 read at the start is what the new hive holds.
    EXPECT_EQ(store.ReadInteger("TrackPosContext"), c.trackPos);
  }
}

// The settings the box names as not read (its "Not read: ..." line).
std::vector<std::string> NamedAsNotRead(const std::u16string& box) {
  const std::u16string& form = MessageStrings.smSettingsNotRead;
  // The prefix is the form's text up to its %S placeholder, preceded by a line break, so it is
  // found only at the start of a line.
  const std::u16string prefix = u"\n" + form.substr(0, form.find(u"%S"));
  const size_t at = box.find(prefix);
  std::vector<std::string> names;
  if (at == std::u16string::npos) return names;
  const size_t begin = at + prefix.size();
  // When no line break follows, the length becomes larger than what is left, and substr takes the
  // rest of the box.
  const std::string line = platform::Utf16ToUtf8(box.substr(begin, box.find(u'\n', begin) - begin));
  for (size_t from = 0; from <= line.size();) {
    // min caps npos at the line's end, so the last name runs to the end of the line. For "A, B"
    // this gives "A" (comma at 1, next start 3), then "B" (capped at 4, next start 6), and the
    // loop stops.
    const size_t comma = std::min(line.find(", ", from), line.size());
    names.push_back(line.substr(from, comma - from));
    from = comma + 2;
  }
  return names;
}

// A hive of ours damaged in one place (hand-made rows, then every line cut or
// a byte damaged): told once with the settings not read, the file kept as it
// was, every setting whose line is whole kept.
TEST(KestruneSession, ADamagedSettingsLineIsToldOnceAndTheOtherSettingsStay) {
  auto start = [](test::TestProgram& program) {
    auto session = std::make_unique<TKestruneSession>(program.WProgram());
    session->ReadLanguageTable();
    session->Config.ReadStartupSettings();
    session->Config.LoadSettings();
    return session;
  };
  // A person's settings, twelve of them changed.
  std::string whole;
  std::vector<TSettingValue> saved;
  {
    test::TestProgram program;
    auto session = start(program);
    // Twelve settings moved off their defaults, so a lost value differs from what is saved.
    TMainSettings& s = session->Config.Settings;
    s.TrackPosContext = 40;
    s.TrackPosExact = 1;
    s.AutoRefresh = true;
    s.ExcludeWithContext = true;
    s.DistinguishWordForms = true;
    s.askforsave = false;
    s.AskActivateDict = false;
    s.ClustersResult = true;
    s.Author = u"Ann";
    s.Org = u"Birds";
    session->Config.RecentQueries[0] = u"kestrel";
    session->Config.RecentProjects[0] = u"/home/ann/birds.kqp";
    ASSERT_TRUE(session->Config.SaveSettings());
    saved = session->Config.SettingsValues();
    // The file exactly as the save wrote it: the base that every damaged case below is cut from.
    whole = test::ReadFileBytes(program.Hive());
  }
  // The line of a value, with its end.
  auto lineOf = [&whole](const std::string& name) {
    // The search includes the line break before the name and the quote after it, so "LastQuery1"
    // does not match a "LastQuery10" line. The result keeps its own line break and is empty when
    // the name is absent.
    const size_t at = whole.find("\n\"" + name + "\"=");
    return at == std::string::npos ? std::string() : whole.substr(at + 1, whole.find('\n', at + 1) - at);
  };
  // Only the first match is replaced; a pattern that is not found fails the test and returns the
  // file unchanged.
  auto replaced = [&whole](const std::string& from, const std::string& to) {
    std::string bytes = whole;
    const size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? bytes : bytes.replace(at, from.size(), to);
  };
  // The settings whose lines begin at or after `name`'s, in the program's order.
  auto from = [&](const std::string& name) {
    std::vector<std::string> names;
    for (const TSettingValue& value : saved) {
      if (whole.find(lineOf(value.Name)) >= whole.find(lineOf(name))) names.push_back(value.Name);
    }
    return names;
  };
  const std::string orgLine = lineOf("Org");
  // The cut and missing-value cases below depend on this line existing.
  ASSERT_FALSE(orgLine.empty());
  struct Case {
    std::string name;
    std::string bytes;
    bool told = true, cut = false;
    std::optional<std::vector<std::string>> unread;  // named in the box; unset: a swept copy
    bool whole = false;  // a value missing from a whole file: not told
  };
  // An engaged empty list means the box is expected to say that every setting was read.
  std::vector<Case> cases = {
      {"key line: its bracket", replaced("[SOFTWARE\\Kestrune", "{SOFTWARE\\Kestrune"), true, false, {{}}},
      {"key line: its closing bracket", replaced("Kestrune Search]", "Kestrune Search)"), true, false, {{}}},
      {"key line: a letter", replaced("Kestrune Search]", "Kestrune Seerch]"), true, false, {{}}},
      {"key line: a backslash", replaced("Inc\\Kestrune Search]", "Inc|Kestrune Search]"), true, false, {{}}},
      {"key line: a control byte", replaced("Kestrune Search]", "Kestrune\x01Search]"), true, false, {{}}},
      {"a value line: a hex digit", replaced("\"TrackPosContext\"=dword:00000028", "\"TrackPosContext\"=dword:0000002g"),
       true, false, {{"TrackPosContext"}}},
      {"a value line: its name's quote", replaced("\"Author\"=", "\"Author=\""), true, false, {{"Author"}}},
      {"a value of another type", replaced("\"TrackPosContext\"=dword:00000028", "\"TrackPosContext\"=sz:\"40\""),
       true, false, {{"TrackPosContext"}}},
      {"a date that is no number", replaced("\"NewsInReg\"=hex:0000000000000000", "\"NewsInReg\"=hex:000000000000f87f"),
       true, false, {{"NewsInReg"}}},
      {"a yes/no that is neither", replaced("\"ClustersResult\"=dword:00000001", "\"ClustersResult\"=dword:00000091"),
       true, false, {{"ClustersResult"}}},
      {"a yes/no that is neither, its default yes",
       replaced("\"SetAsDefault\"=dword:00000001", "\"SetAsDefault\"=dword:00000011"), true, false, {{"SetAsDefault"}}},
      {"a number out of its range", replaced("\"TrackPosExact\"=dword:00000001", "\"TrackPosExact\"=dword:00000011"),
       true, false, {{"TrackPosExact"}}},
      {"a text that is not UTF-8", replaced("\"Author\"=sz:\"Ann\"", "\"Author\"=sz:\"A\x91n\""), true, false,
       {{"Author"}}},
      {"a damaged name", replaced("\"LastQuery0\"", "\"LastQuerz0\""), true, false, {{}}},
      {"a damaged name, two settings it could be", replaced("\"LastQuery0\"", "\"LastQuery7\"").replace(
           whole.find("\"LastQuery1\"") - 1, lineOf("LastQuery1").size(), ""), true, false,
       {{"LastQuery0", "LastQuery1"}}},
      {"cut in a line", whole.substr(0, whole.find(orgLine) + 7), true, true, from("Org")},
      {"cut in a recent slot", whole.substr(0, whole.find(lineOf("LastProject0")) + 22), true, true,
       from("LastProject0")},
      {"cut before its end line", whole.substr(0, whole.rfind('[')), true, true, {{}}},
      {"cut before its last line's end", whole.substr(0, whole.size() - 1), true, true, {{}}},
      {"a value missing from a whole file", replaced(orgLine, ""), false, false, {{}}, true},
  };
  // Swept copies leave unread unset, so only the looser checks below apply to them.
  const auto copyOf = [&cases](std::string name, std::string bytes) {
    Case c;
    c.name = std::move(name);
    c.bytes = std::move(bytes);
    cases.push_back(std::move(c));
  };
  // The swept copies: each line cut at its start and in its middle, and
  // damaged at its first and middle bytes and its last; a value line also in
  // its name's first and last letters, the name's closing quote, the type's
  // colon and the value's first byte.
  for (size_t begin = 0, end = 0; begin < whole.size(); begin = end + 1) {
    end = whole.find('\n', begin);
    const std::string line = whole.substr(begin, end - begin);
    // The line's number, from 1, found by counting line breaks before it.
    const std::string where = "line " + std::to_string(std::count(whole.begin(), whole.begin() + begin, '\n') + 1);
    // The first line is not cut at its start, since that would leave an empty file.
    if (begin > 0) copyOf(where + " cut at its start", whole.substr(0, begin));
    copyOf(where + " cut in its middle", whole.substr(0, begin + line.size() / 2));
    // A set, so a short line does not test the same byte twice; a line of two bytes gives offsets
    // 0 and 1.
    std::set<size_t> at = {0, line.size() / 2, line.size() - 1};
    // A value's own text or number: after "=type:" and its opening quote.
    size_t dataBegin = line.size();
    if (const size_t quote = line.find("\"="); line[0] == '"' && quote != std::string::npos) {
      const size_t colon = line.find(':', quote);
      // For an sz line such as "Org"=sz:"x", the colon is at 8 and the opening quote at 9, so the
      // data starts at 10.
      dataBegin = colon + 1 + (line[colon + 1] == '"');
      at.insert({1, quote - 1, quote, colon, dataBegin});
    }
    const size_t dataEnd = line.back() == '"' ? line.size() - 1 : line.size();
    for (const size_t i : at) {
      if (i >= line.size()) continue;
      std::string bytes = whole;
      // 0x91 is a UTF-8 continuation byte and cannot stand alone, so every position gets a byte no
      // valid text has there.
      bytes[begin + i] = '\x91';
      copyOf(where + " byte " + std::to_string(i) + " 0x91", bytes);
      // Inside a value's own data, a flipped bit can turn one valid value into another that no
      // check could tell from a saved one, so only the 0x91 damage is tried there.
      if (i >= dataBegin && i < dataEnd) continue;
      // XOR 1 flips the lowest bit: '0' becomes '1', and '"' becomes '#'.
      bytes[begin + i] = static_cast<char>(whole[begin + i] ^ 1);
      copyOf(where + " byte " + std::to_string(i) + " bit 0", bytes);
    }
  }
  // Counted over the swept copies only and printed at the end as a summary of what the damage did.
  int32_t swept = 0, untouched = 0, toldWhole = 0, named = 0, movedAside = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestProgram program;
    std::filesystem::create_directories(std::filesystem::path(program.Hive()).parent_path());
    test::WriteFileBytes(program.Hive(), c.bytes);
    std::vector<std::u16string> shown;
    platform::SetMessageBoxHandler([&](std::u16string_view text, std::u16string_view, uint32_t) {
      shown.emplace_back(text);
      return platform::kIdOk;
    });
    auto session = start(program);
    session->TellStartDamage();
    session->TellStartDamage();
    platform::SetMessageBoxHandler({});
    // Every setting read otherwise than saved is named (but one whose line a
    // whole file lacks), and no setting whose line is whole; a file moved
    // aside starts every setting from its default, as its box says.
    const std::vector<TSettingValue> read = session->Config.SettingsValues();
    ASSERT_EQ(read.size(), saved.size());
    const std::u16string box = shown.empty() ? std::u16string() : shown[0];
    // A file that is no hive is moved aside, and every setting starts from its default, so a lost
    // value there needs no name.
    const bool notAHive = box.starts_with(MessageStrings.smSettingsDamaged);
    const std::vector<std::string> notRead = NamedAsNotRead(box);
    bool lost = false;
    for (size_t i = 0; i < saved.size(); ++i) {
      const std::string& name = saved[i].Name;
      const bool isNamed = std::find(notRead.begin(), notRead.end(), name) != notRead.end();
      // Only for the whole-file case is a missing line accepted as the reason a value is lost.
      const bool gone = c.whole && c.bytes.find("\n" + lineOf(name)) == std::string::npos;
      lost = lost || read[i] != saved[i];
      // Each setting is either read as saved, named in the box, lost with a file moved aside, or
      // missing from a whole file.
      EXPECT_TRUE(read[i] == saved[i] || isNamed || notAHive || gone) << name;
      // A setting is never named while its saved line stands whole in the damaged bytes.
      EXPECT_TRUE(!isNamed || c.bytes.find("\n" + lineOf(name)) == std::string::npos) << name;
    }
    // Told once; the file as it was kept beside it before anything was written.
    const std::string copy = program.Hive() + ".damaged";
    ASSERT_LE(shown.size(), 1u);
    // The copy exists exactly when a box was shown, and it is written before anything else is.
    EXPECT_EQ(std::filesystem::exists(copy), !shown.empty());
    if (!shown.empty()) {
      EXPECT_EQ(test::ReadFileBytes(copy), c.bytes);
    }
    if (!c.unread) {
      // A swept copy may go untold only when nothing was lost.
      EXPECT_TRUE(!lost || !shown.empty());
      ++swept;
      untouched += !lost && shown.empty();
      toldWhole += !lost && !shown.empty();
      named += lost && !notAHive;
      movedAside += notAHive;
      continue;
    }
    ASSERT_EQ(shown.size(), c.told ? 1u : 0u);
    if (c.told) {
      EXPECT_EQ(box.rfind(MessageStrings.smSettingsPartlyRead, 0), 0u) << platform::Utf16ToUtf8(box);
      EXPECT_EQ(box.find(MessageStrings.smSettingsCut) != std::u16string::npos, c.cut);
      EXPECT_EQ(notRead, *c.unread) << platform::Utf16ToUtf8(box);
      // The all-read line appears exactly when the expected list of unread settings is empty.
      EXPECT_EQ(box.find(u"\n" + MessageStrings.smSettingsAllRead + u"\n") != std::u16string::npos, c.unread->empty());
      EXPECT_TRUE(box.ends_with(MessageStrings.smSettingsKeptAs + u"\n" + platform::Utf8ToUtf16(copy)));
    }
    // The close keeps them: what was read is saved again, the lost ones
    // from their defaults, and the next start finds nothing to tell.
    ASSERT_TRUE(session->Config.SaveSettings());
    session.reset();
    auto again = start(program);
    // The rewritten file has nothing left to tell at the next start.
    EXPECT_EQ(again->Config.StartDamageText(), u"");
    const std::vector<TSettingValue> reread = again->Config.SettingsValues();
    for (size_t i = 0; i < saved.size(); ++i) {
      if (read[i].Name != "NewsInReg") {
        EXPECT_EQ(reread[i], read[i]) << saved[i].Name;
      }
    }
  }
  std::printf("Damaged copies of a settings file: %d; nothing lost, untold: %d; nothing lost, told: %d; "
              "lost and named: %d; no settings file, moved aside: %d\n",
              swept, untouched, toldWhole, named, movedAside);
}

// While the window exists the session's message boxes are the window's
// (IMainView::MessageBox); without it they are the platform's. A failed save
// at the end names the settings file.
TEST(KestruneSession, MessageBoxesGoThroughTheWindowWhileItExists) {
  const struct {
    const char* name;
    std::function<void(test::TSessionFixture&)> act;
    const std::u16string* text;  // the start of the box's text
  } cases[] = {
      {"IncorrectQuery",
       [](test::TSessionFixture& f) {
         // Parsing "?!" and indexing its words gives the incorrect-query box.
         f.session->TextParsing.Parse(std::u16string_view(u"?!"));
         TParsingText parse = f.session->TextParsing.ParsingText();
         std::u16string error;
         f.session->Entry.wordsToIndex(parse, false, error);
       },
       &MessageStrings.smIncorrect},
      {"UnderConstruction", [](test::TSessionFixture& f) { f.session->N3Click(); },
       &MessageStrings.smUnderconstruction},
      {"NoEngineTemplate",
       [](test::TSessionFixture& f) {
         // With the loopback template gone, the engine list has no template and the program is
         // reported corrupted.
         std::filesystem::remove(f.program.Program() + "templates/web/loopback.ini");
         f.session->Config.BuildEngineList();
       },
       &MessageStrings.smProgramCorrupted},
      {"SettingsNotSaved",
       [](test::TSessionFixture& f) {
         f.session->Config.Settings.Author = std::u16string(platform::kMaxHiveSize, u'a');  // past the hive's limit
         // Destroy saves the settings; the oversized Author makes that save fail, and the box
         // names the hive's path.
         f.session->Destroy();
       },
       &MessageStrings.smSettingsNotSaved},
  };
  for (const auto& c : cases) {
    for (const bool window : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (window ? " with the window" : " without"));
      test::TSessionFixture f;
      // With both view pointers null, the session has no window and falls back to the platform's
      // box.
      if (!window) f.session->View = f.session->Config.View = nullptr;
      c.act(f);
      ASSERT_EQ(f.boxes.size(), 1u);  // the window's box is the platform's
      EXPECT_EQ(f.boxes[0].find(platform::Utf16ToUtf8(*c.text)), 0u) << f.boxes[0];
      if (c.text == &MessageStrings.smSettingsNotSaved) {
        EXPECT_NE(f.boxes[0].find(f.program.Hive()), std::string::npos);
      }
      // The window records a message only in the case where it exists.
      ASSERT_EQ(f.view.messages.size(), window ? 1u : 0u);
      if (window) {
        EXPECT_EQ(f.view.messages[0].find(*c.text), 0u);
      }
    }
  }
}

TEST(KestruneSession, DictionaryListFromTheFolder) {
  test::TestProgram program;
  const std::string folder = program.Program() + "dictionaries/";
  test::WriteDictionary(folder + "english.dws", 9, u"\u0410\u0432\u0442\u043e\u0440");
  // The test expects this entry to be left out: the extension does not match ".dws" exactly, in
  // that case.
  test::WriteDictionary(folder + "upper.DWS", 25);                       // not exactly ".dws"
  test::WriteFileBytes(folder + "broken.dws", "DRWS not a dictionary");  // no readable header
  test::WriteFileBytes(folder + "notes.txt", "x");
  std::filesystem::create_directories(folder + "folder.dws");
  TKestruneSession session(program.WProgram());
  // With AllDictionariesActive off, only the ids in Dictionaries are active; english.dws is id 9,
  // so it stays inactive.
  session.Config.AllDictionariesActive = false;
  session.Config.Dictionaries = "25";
  session.Config.BuildDictionaryList();
  ASSERT_EQ(session.Config.DictionaryList.size(), 1u);
  const TDictionaryEntry& entry = session.Config.DictionaryList[0];
  EXPECT_EQ(entry.FileName, "english.dws");
  EXPECT_EQ(entry.Language, "English");
  EXPECT_EQ(entry.Header.DictID, 9);
  EXPECT_EQ(entry.Author, u"\u0410\u0432\u0442\u043e\u0440");
  EXPECT_EQ(entry.Description, u"Description");
  EXPECT_FALSE(entry.Active);
}

TEST(KestruneSession, IndexListFromTheBasesFolder) {
  test::TestProgram program;
  const std::string bases = program.Dir().Path() + "bases folder/";
  std::filesystem::create_directories(bases + "bases");
  const std::string a = program.Dir().File("index a.idx"), b = program.Dir().File("b.idx");
  test::WriteFileBytes(a, "x");
  test::WriteFileBytes(b, "x");
  // One path followed by 33 values, a line the list is expected to skip.
  std::string many = "\"" + b + "\"=1";
  for (int i = 0; i < 32; ++i) many += ",1";
  // Only the [Indexes] section counts: a's line under [Other] is ignored. The folder's path and
  // the missing file are left out, and b's second line gives x as 0.
  test::WriteFileBytes(bases + "bases/Indexes.txt", "[Other]\n\"" + a + "\"=9,9\n[Indexes]\n\"" + a + "\"=3,4\n" +
                                                        many + "\n\"" + b + "\"=x,-2\n\"" + program.Dir().Path() +
                                                        "\"=1,1\n\"/no/such.idx\"=1,1\n");
  TKestruneSession session(program.WProgram());
  session.Config.BasesFolder = platform::Utf8ToUtf16(bases);
  // Only b is active, so a is expected off and b on.
  session.Config.ActiveIndexPaths = {platform::Utf8ToUtf16(b)};
  session.Config.BuildIndexList();
  std::string list;
  for (const TIndexEntry& e : session.Config.IndexList) {
    list += platform::Utf16ToUtf8(e.Path) + (e.Active ? " on " : " off ") + std::to_string(e.Value1) + "," +
            std::to_string(e.Value2) + "\n";
  }
  // b appears once, because its line of 33 values was skipped.
  EXPECT_EQ(list, a + " off 3,4\n" + b + " on 0,-2\n");  // a line of 33 values skipped, x read as 0
}

using test::TRecordingOpener;

TEST(BrowserOpener, OnlyWebAddressesReachTheBrowser) {
  TRecordingOpener opener;
  for (const char16_t* url :
       {u"http://a.example/", u"HTTPS://a.example/x?y", u"ftp://f.example/file", u"file:///etc/passwd",
        u"javascript:alert(1)", u"http:", u"mailto:a@b", u" http://a.example/", u"kestrune://x"}) {
    opener.OpenInBrowser(url);
  }
  // Only http, https and ftp pass, with the scheme in any case. A bare "http:" and an address with
  // a leading blank do not.
  EXPECT_EQ(opener.urls,
            (std::vector<std::u16string>{u"http://a.example/", u"HTTPS://a.example/x?y", u"ftp://f.example/file"}));
}

TEST(BrowserOpener, DocumentsAreTheTypesTheDesktopShowsAndNeverRuns) {
  const struct {
    const char* type;
    bool document;
  } cases[] = {
      {"text/plain", true},
      {"application/pdf", true},
      {"application/msword", true},
      {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", true},
      {"application/vnd.oasis.opendocument.spreadsheet", true},
      {"image/png", true},
      {"audio/ogg", true},
      {"video/mp4", true},
      {"text/html", false},  // subtypes of text/plain: a browser or an interpreter runs them
      {"application/x-shellscript", false},
      {"text/x-python", false},
      {"image/svg+xml", false},
      {"application/vnd.ms-word.document.macroEnabled.12", false},
      {"application/x-java-archive", false},
      {"application/x-ms-dos-executable", false},
      {"application/x-desktop", false},
      {"application/octet-stream", false},
      {"image/", false},
      {"", false},
  };
  // IsDocumentType is static and needs no opener.
  for (const auto& c : cases) EXPECT_EQ(IBrowserOpener::IsDocumentType(c.type), c.document) << c.type;
}

TEST(KestruneSession, CommandLineNamesAProjectOnlyByItsExactExtension) {
  TKestruneSession session(u"/nowhere/");
  using TArgs = std::vector<std::u16string>;
  for (auto [args, project] : std::vector<std::pair<TArgs, std::u16string>>{
           {{u"/ie"}, u""}, {{u"/p/a b.kqp"}, u"/p/a b.kqp"}, {{u"/p/a.KQP"}, u""}, {{u"/ie", u"x.kqp"}, u""}, {{}, u""}}) {
    // The same session is reused, so the empty result after "/p/a b.kqp" shows that each call
    // resets CommandLineProject.
    session.SetArguments(args);
    EXPECT_EQ(session.Start.CommandLineProject, project);
  }
}

// The first show loads the blank page after the track bars are set and before
// the start page; the query box stands centred on the map, with the focus.
TEST(KestruneSession, FirstShowLoadsTheBlankPageBeforeTheStartPageAndCentresTheQueryBox) {
  struct Case {
    int32_t mapWidth, mapHeight;
    int32_t context, exact;
    bool blankPage;  // the window loads a blank page
    int32_t left, top;
  } cases[] = {
      {800, 600, 23, 4, true, 300, 288},
      {801, 601, 5, 0, true, 300, 288},   // 300.5 and 288.5 go down to the even neighbour
      {803, 603, 40, 9, false, 302, 290},  // 301.5 and 289.5 go up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mapWidth);
    test::TPageSession f;
    TKestruneSession& s = f.S();
    f.view.mapWidth = c.mapWidth;
    f.view.mapHeight = c.mapHeight;
    // Hidden first, so the test shows that the show is what makes the query box visible.
    f.view.Control(TMainControl::IComboBox1).Visible = false;
    s.Config.Settings.TrackPosContext = c.context;
    s.Config.Settings.TrackPosExact = c.exact;
    const int32_t pagesBefore = f.view.pagesWritten;
    std::vector<std::string> seen;  // what the blank page's load saw
    std::function<void()> blank;
    if (c.blankPage) {
      // Records what the window looked like at the moment the blank page loaded: no page written
      // yet, the track bars already set, the box still hidden.
      blank = [&] {
        seen.push_back("pages+" + std::to_string(f.view.pagesWritten - pagesBefore));
        seen.push_back("bars=" + std::to_string(f.view.trackBars.first) + "," + std::to_string(f.view.trackBars.second));
        seen.push_back("box=" + std::to_string(f.view.Visible(TMainControl::IComboBox1)));
      };
    }
    // The case without a blank page passes an empty function.
    s.FormShow(blank);
    const std::vector<std::string> expectedSeen =
        c.blankPage ? std::vector<std::string>{"pages+0", "bars=" + std::to_string(c.context) + "," + std::to_string(c.exact), "box=0"}
                    : std::vector<std::string>{};
    EXPECT_EQ(seen, expectedSeen);
    EXPECT_EQ(f.view.trackBars, std::make_pair(c.context, c.exact));
    // Exactly one page is written during the show: the start page, after the blank one.
    EXPECT_EQ(f.view.pagesWritten - pagesBefore, 1);
    EXPECT_NE(f.view.page.find(u"<"), std::u16string::npos);
    const TViewRect box = f.view.Control(TMainControl::IComboBox1).Bounds;
    EXPECT_EQ(box.Left, c.left);
    EXPECT_EQ(box.Top, c.top);
    EXPECT_TRUE(f.view.Visible(TMainControl::IComboBox1));
    EXPECT_TRUE(f.view.Visible(TMainControl::querybitmap));
    EXPECT_EQ(f.view.focus, TMainControl::IComboBox1);
    EXPECT_FALSE(f.view.engineItems.empty());
    EXPECT_EQ(f.view.caption, s.Config.MainCaption());
  }
}

}  // namespace
}  // namespace kestrune
