// The project file: a scripted project saved and opened again, files laid
// out by hand in both forms, the checks against damaged input, and a save
// that cannot replace its target.
#include "app/project_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/project_note.h"
#include "core/frame.h"
#include "core/message_strings.h"
#include "core/tag_stream.h"
#include "platform/text.h"
#include "tests/app/project/hand_made_projects.h"
#include "tests/language/morphology_test_support.h"
#include "tests/support/temp_dir.h"

namespace kestrune {
namespace {

using test::HandMadeLegacy;
using test::HandMadeV4;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// A dictionary file of id 9 (or `id`) with the given words.
std::u16string DictionaryFile(const TempDir& dir, const std::string& name, const std::vector<std::u16string>& words,
                              int16_t id = 9) {
  // The id is stored in the dictionary before it is saved, so the file carries it; tests that load
  // two dictionaries tell them apart by this id.
  TIWordDictionary dict;
  dict.SetDictID(id);
  for (const std::u16string& w : words) dict.AddWord(w, 0, -1);
  const std::u16string file = dir.WFile(name);
  // EXPECT rather than ASSERT, because an ASSERT cannot stop a function that returns a value; a
  // failed save is reported and the path is still returned.
  EXPECT_EQ(test::SaveDictionaryFile(dict, file), 0);
  return file;
}

// The title is made from the URL so every document differs; "ü" in the annotation checks that
// non-ASCII text survives a save and an open. QueryNumber is one below the step, so a document of
// step 1 belongs to query 0.
TMetaSearchList Document(const std::string& url, int32_t step, int32_t flags) {
  TMetaSearchList d;
  d.Url = url;
  d.Title = u"title " + std::u16string(url.begin(), url.end());
  d.Annotation = u"about ü";
  d.Label = "1 - Mojeek";
  d.Value = 0.5f;
  d.QueryNumber = step - 1;
  d.Step = step;
  d.Flags = flags;
  return d;
}

// One project with what it needs around it.
struct TSide {
  // Every member is both written by a save and filled by an open, so a test builds one TSide to
  // save from and a fresh one to open into.
  TProject project;
  IControlKeys ring;
  // The steps share ring, so marks set through steps are read back from ring by Marks().
  TSearchSteps steps{ring, [] { return false; }};
  TPhraseWordDictionary words;
  std::vector<std::string> log;
  TProjectFileParts Parts() {
    // The Log lambda captures this, so the parts must not outlive this TSide, and the TSide must
    // not be moved while they are in use.
    TProjectFileParts parts{project, steps, words};
    parts.Log = [this](std::string_view line) { log.emplace_back(line); };
    return parts;
  }
  // Returns "?" for an id that names no word, so a lost key shows up in the compared texts.
  std::u16string Text(int32_t id) {
    TWDWord* w = words.GetWord(id);
    return w ? w->GetText() : u"?";
  }
  std::vector<std::u16string> Texts(const TNNKeys& keys) {
    std::vector<std::u16string> texts;
    // The digit after "=" is 1 for a positive weight and 0 otherwise, so {walk, 1.0} reads
    // "walk=1" and an excluding key of weight -10000 would read "...=0".
    for (const TNNKey& k : keys) texts.push_back(Text(k.Id) + u"=" + std::u16string(1, char16_t(u'0' + (k.Weight > 0))));
    return texts;
  }
  std::vector<std::pair<int32_t, float>> Marks() {
    std::vector<std::pair<int32_t, float>> marks;
    // The ring's cells come in no set order; sorting by document index and then by weight gives a
    // fixed order to compare against.
    for (const TControlKeyCell& c : ring.GetCurrent()[kKindMarks]) marks.emplace_back(c.Key.Id, c.Key.Weight);
    std::sort(marks.begin(), marks.end());
    return marks;
  }
};

// The scripted project: a dictionary of three words, an own word, a phrase,
// four documents (the last of an undone search), marks, two steps, two
// scopes, settings and stop words.
struct TScripted {
  // Both the dictionary and the project are written into this temp folder, which each TScripted
  // owns, so cases do not share files.
  TempDir dir;
  TSide side;
  // The note holds a CRLF so the tests can check that line breaks are dropped on saving.
  TProjectSettings settings{u"Mojeek,Wikipedia,", u"Mojeek", 40, 25, 1, true, u"first\r\nsecond", u"Ann"};
  // walk and house are the positions of those words in the three-word dictionary loaded below
  // (walk 0, talk 1, house 2); own and phrase stay -1 until the constructor adds them.
  int32_t walk = 0, house = 2, own = -1, phrase = -1;

  TScripted() {
    // The dictionary must be loaded before AddWord, because the own word's id follows the
    // dictionary's words.
    EXPECT_EQ(side.words.LoadFromFile(DictionaryFile(dir, "en.dws", {u"walk", u"talk", u"house"})), 0);
    own = side.words.AddWord(u"kestrel", 0, -1);
    TPhrase p;
    // The third field of each entry is 9, the id DictionaryFile gives the dictionary by default.
    p.Entries = {{walk, 0, 9}, {own, 0, 9}};
    p.Value = 7;
    // A phrase key's id is kPhraseBase plus the phrase's index, which is how readers below tell
    // phrases from words.
    phrase = TPhraseWordDictionary::kPhraseBase + side.words.AddPhrase(p);
    TProject& pr = side.project;
    pr.Documents = {Document("http://a/", 1, kFlagFavorite), Document("http://b/", 1, kFlagOld),
                    Document("http://c/", 2, kFlagNew), Document("http://d/", 3, 0)};
    // Three key lists against StepNumber 2: on opening, only two steps come back.
    pr.StepKeys = {{{walk, 1.0f}}, {{own, 1.0f}, {phrase, 1.0f}}, {{house, 1.0f}}};
    pr.StepNumber = 2;
    pr.StopWords = {u"the", u"of"};
    // Scope 0 includes walk and excludes house with weight -10000. Scope 1 includes only the own
    // word.
    pr.Scope.Add({{walk, 1.0f}}, {{house, -10000.0f}});
    pr.Scope.Add({{own, 1.0f}}, {});
    pr.Scope.SetCurrent(0);
    side.steps.SetMark(1, -1.0f);
    side.steps.SetMark(2, -2.0f);
    side.steps.SetMark(0, -3.0f);
    side.steps.SetMark(3, -1.0f);  // a document that is not saved
  }
  TProjectFileParts Parts() {
    TProjectFileParts parts = side.Parts();
    // The header values are stored and compared only as a whole, through the dictionary list
    // handed to LoadDictionaries.
    parts.Dictionaries = {{true, u"en.dws", u"English", u"Ann", u"Words", {1, 9, 0, 1252, 3, 0}}};
    parts.Settings = settings;
    parts.QueryText = u"walk kestrel";
    return parts;
  }
  // Each call writes the same p.kqp in this TScripted's folder, so a second save replaces the
  // first.
  std::u16string Save(bool skipOldLinks) {
    const std::u16string file = dir.WFile("p.kqp");
    EXPECT_EQ(SaveProject(file, skipOldLinks, Parts()), 0);
    return file;
  }
};

TEST(ProjectFile, SaveAndOpenKeepTheProject) {
  struct Case {
    const char* name;
    bool skipOldLinks;
    std::vector<std::string> urls;
    std::vector<std::pair<int32_t, float>> marks;
  };
  // With b dropped, c moves from index 2 to index 1, and its mark -2 follows it. The mark of b
  // (-1) goes with it.
  const std::vector<Case> cases = {
      {"every document of the shown steps", false, {"http://a/", "http://b/", "http://c/"},
       {{0, -3.0f}, {1, -1.0f}, {2, -2.0f}}},
      {"old links left out, the marks follow", true, {"http://a/", "http://c/"}, {{0, -3.0f}, {1, -2.0f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TScripted scripted;
    const std::u16string file = scripted.Save(c.skipOldLinks);
    TSide opened;
    // The opening side loads the same dictionary file, so saved word ids resolve to the same
    // words.
    ASSERT_EQ(opened.words.LoadFromFile(scripted.dir.WFile("en.dws")), 0);
    std::vector<TProjectDictionary> dictionaries;
    TProjectFileParts parts = opened.Parts();
    // This only records the list handed over. It leaves the verdicts untouched and returns true so
    // the open goes on.
    parts.LoadDictionaries = [&](std::vector<TProjectDictionary>& d, std::vector<TDictionaryFound>&, bool) {
      dictionaries = d;
      return true;
    };
    ASSERT_EQ(OpenProjectFile(file, parts), TProjectOpen::Loaded);

    std::vector<std::string> urls;
    for (const TMetaSearchList& d : opened.project.Documents) {
      urls.push_back(d.Url);
      EXPECT_EQ(d.Flags & (kFlagOld | kFlagNew), 0) << d.Url;
      EXPECT_EQ(d.Annotation, u"about ü");
      EXPECT_EQ(d.Label, "1 - Mojeek");
    }
    EXPECT_EQ(urls, c.urls);
    EXPECT_EQ(opened.project.Documents[0].Flags, kFlagFavorite);
    EXPECT_EQ(opened.project.DocumentOfUrl("http://c/"), static_cast<int32_t>(c.urls.size()) - 1);
    EXPECT_EQ(opened.Marks(), c.marks);
    EXPECT_EQ(dictionaries, scripted.Parts().Dictionaries);

    // Only the shown steps come back: StepNumber was 2, so the third key list is not read.
    ASSERT_EQ(opened.project.StepKeys.size(), 2u);
    EXPECT_EQ(opened.project.StepNumber, 2);
    EXPECT_EQ(opened.Texts(opened.project.StepKeys[0]), (std::vector<std::u16string>{u"walk=1"}));
    // The phrase's key is shown as its words joined by a space, because GetWord on a phrase id
    // yields that text.
    EXPECT_EQ(opened.Texts(opened.project.StepKeys[1]), (std::vector<std::u16string>{u"kestrel=1", u"walk kestrel=1"}));
    const TTScopeWords scopes = opened.project.Scope.GetScopes();
    ASSERT_EQ(scopes.size(), 2u);
    EXPECT_EQ(opened.Texts(scopes[0].Included), (std::vector<std::u16string>{u"walk=1"}));
    // The excluded key is compared raw, as id 2 (house) with its weight, because Texts would fold
    // its sign into "=0".
    EXPECT_EQ(scopes[0].Excluded, (TNNKeys{{2, -10000.0f}}));
    EXPECT_EQ(opened.Texts(scopes[1].Included), (std::vector<std::u16string>{u"kestrel=1"}));
    EXPECT_EQ(opened.project.Scope.CurrentIndex(), 0);

    TProjectSettings expected = scripted.settings;
    expected.Note = u"firstsecond";  // stored without its line breaks
    EXPECT_EQ(parts.Settings, expected);
    EXPECT_EQ(parts.QueryText, u"walk kestrel");
    EXPECT_EQ(opened.project.StopWords, (std::vector<std::u16string>{u"the", u"of"}));
    EXPECT_EQ(opened.words.PhraseCount(), 1);
    EXPECT_TRUE(opened.words.HasPhraseIndex());
    EXPECT_EQ(ReadProjectNote(file), u"firstsecond");
    EXPECT_EQ(ReadProjectAuthor(file), u"Ann");
  }
}

// A dictionary rebuilt since the save numbers its words anew: a key stored as
// a local index of it would name another word, so its keys are read again by
// their texts: those the file keeps, else (a file of an earlier build) those
// of the word table of the version it was saved with. What no text names, or
// names no word now, is told; the own words, read from their texts, stay. A
// dictionary that only grew at its end keeps the keys its words had.
TEST(ProjectFile, TheKeysOfADictionaryRebuiltSinceTheSaveAreReadByTheirTexts) {
  // The word order the WordTable callback below reports as the version the file was saved with.
  const std::vector<std::u16string> saved = {u"walk", u"talk", u"house"};
  const struct {
    const char* name;
    std::vector<std::u16string> words;  // the file opened
    TDictionaryFound found;             // the session's verdict on it
    bool earlierBuild;                  // the file has no key texts
    bool table;                         // a word table names its version
    std::vector<std::u16string> firstStep, secondStep, scope;
    TProjectWordsLost lost;
  } cases[] = {
      {"grown at its end", {u"walk", u"talk", u"house", u"stroll"}, TDictionaryFound::Same, false, false,
       {u"walk=1"}, {u"kestrel=1", u"walk kestrel=1"}, {u"walk=1"}, {}},
      {"rebuilt", {u"house", u"stroll", u"walk", u"talk"}, TDictionaryFound::Changed, false, false, {u"walk=1"},
       {u"kestrel=1", u"walk kestrel=1"}, {u"walk=1"}, {}},
      {"rebuilt, a word left out", {u"house", u"stroll", u"talk"}, TDictionaryFound::Changed, false, false, {},
       {u"kestrel=1", u"? kestrel=1"}, {}, {{u"walk"}, {}, {}}},
      {"rebuilt, the file of an earlier build", {u"house", u"stroll", u"walk", u"talk"}, TDictionaryFound::Changed,
       true, true, {u"walk=1"}, {u"kestrel=1", u"walk kestrel=1"}, {u"walk=1"}, {}},
      {"rebuilt, the file of an earlier build, no table", {u"house", u"stroll", u"walk", u"talk"},
       TDictionaryFound::Changed, true, false, {}, {u"kestrel=1", u"? kestrel=1"}, {}, {{}, {{u"en.dws", 2}}, {}}},
      {"not installed, its words in another", {u"house", u"stroll", u"walk", u"talk"}, TDictionaryFound::Missing,
       false, false, {u"walk=1"}, {u"kestrel=1", u"walk kestrel=1"}, {u"walk=1"}, {{}, {}, {{}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TScripted scripted;
    const std::u16string file = scripted.Save(false);
    // Cutting the file at the key-texts tag's header drops that tag and everything after it. The
    // result reads like a file written before key texts existed.
    if (c.earlierBuild) {
      const std::string bytes = ReadFileBytes(platform::Utf16ToUtf8(file));
      WriteFileBytes(platform::Utf16ToUtf8(file), bytes.substr(0, test::FindTag(bytes, kTagProjectKeyTexts).Header));
    }
    // This overwrites the dictionary the save used, so the session now opens the case's word list
    // under the same name.
    DictionaryFile(scripted.dir, "en.dws", c.words);
    TSide opened;
    ASSERT_EQ(opened.words.LoadFromFile(scripted.dir.WFile("en.dws")), 0);
    TProjectFileParts parts = opened.Parts();
    // Every dictionary gets the case's verdict; the verdict, not the file's contents, decides
    // whether keys are looked up again by their texts.
    parts.LoadDictionaries = [&](std::vector<TProjectDictionary>& d, std::vector<TDictionaryFound>& found, bool) {
      found.assign(d.size(), c.found);
      return true;
    };
    // The table always lists walk, talk and house in the saved order. Returning c.table says
    // whether such a table exists, which matters only when the file has no key texts.
    parts.WordTable = [&](const TProjectDictionary& d, TWordTable& table) {
      table = {d.FileName, d.Header, d.Author, d.Description, {}, {}};
      for (const std::u16string& word : saved) table.Words.push_back({word, -1});
      return c.table;
    };
    // Only the first form is looked up; a hit gives its word index, and a miss gives an empty
    // list, which marks the word as lost.
    parts.WordsOfForms = [&](const std::vector<std::u16string>& forms, std::optional<bool>) {
      TWordVariant hit;
      return opened.words.FindFirst(forms.at(0), hit, 0) > 0 ? std::vector<int32_t>{hit.WordIndex}
                                                               : std::vector<int32_t>{};
    };
    // In "rebuilt", walk now sits at index 2, not 0. A stored 0 would name house, so a passing
    // first step ("walk=1") shows that the key was read by its text.
    ASSERT_EQ(OpenProjectFile(file, parts), TProjectOpen::Loaded);
    ASSERT_EQ(opened.project.StepKeys.size(), 2u);
    EXPECT_EQ(opened.Texts(opened.project.StepKeys[0]), c.firstStep);
    std::vector<std::u16string> second;
    for (const TNNKey& key : opened.project.StepKeys[1]) {
      const TWDWord* word = opened.words.GetWord(key.Id);
      std::u16string text = word ? word->GetText() : u"?";
      // A phrase's word that names none reads as "?".
      if (key.Id >= TPhraseWordDictionary::kPhraseBase) {
        const TPhrase& phrase = opened.words.Phrases()[static_cast<size_t>(key.Id - TPhraseWordDictionary::kPhraseBase)];
        text.clear();
        for (const TPhraseEntry& entry : phrase.Entries) {
          const TWDWord* w = opened.words.GetWord(entry.WordIndex);
          text += (text.empty() ? u"" : u" ") + (w ? w->GetText() : std::u16string(u"?"));
        }
      }
      second.push_back(text + u"=1");
    }
    EXPECT_EQ(second, c.secondStep);
    const TTScopeWords scopes = opened.project.Scope.GetScopes();
    ASSERT_EQ(scopes.size(), 2u);
    EXPECT_EQ(opened.Texts(scopes[0].Included), c.scope);
    // A query word no dictionary holds now goes from the query.
    EXPECT_EQ(parts.QueryText, c.lost.Texts.empty() ? u"walk kestrel" : u"kestrel");
    EXPECT_EQ(parts.WordsLost.Texts, c.lost.Texts);
    EXPECT_EQ(parts.WordsLost.Unnamed, c.lost.Unnamed);
    // Only the count of missing dictionaries is compared; the "not installed" case expects exactly
    // one.
    EXPECT_EQ(parts.WordsLost.Missing.size(), c.lost.Missing.size());
  }
}

TEST(ProjectFile, TheWriterLaysOutTheTagsInTheirOrder) {
  TempDir dir;
  TSide side;
  // The new flag is written here and dropped on reading, which is why opening the hand-made file
  // expects only kFlagFavorite.
  side.project.Documents = {Document("http://a/", 1, kFlagFavorite | kFlagNew)};
  TMetaSearchList& d = side.project.Documents[0];
  d.Annotation = u"about";
  d.Title = u"title";
  // Query 7 with only one step, as HandMadeV4 lays it out.
  d.QueryNumber = 7;
  d.Position = 0;
  // One step with no keys still takes a place in the steps tag.
  side.project.StepKeys = {{}};
  side.project.StepNumber = 1;
  side.project.StopWords = {u"the"};
  side.steps.SetMark(0, -1.0f);
  TProjectFileParts parts = side.Parts();
  // These values reproduce the header bytes HandMadeV4(24, …) writes: bytes 1, 2, 3, 4 read
  // little-endian as 0x04030201, and every later byte is 0xEE, so each later field is 0xEEEEEEEE,
  // which is -286331154 when read as a signed 32-bit value.
  TWDFileHeader header{0x04030201, -286331154, 0xEEEEEEEE, 0xEEEEEEEE, -286331154, -286331154};
  parts.Dictionaries = {{true, u"en.dws", u"English", u"Ann", u"Words", header}};
  // The note "no\r\nte" is saved as "note", the text HandMadeV4 writes, because its line breaks
  // are dropped.
  parts.Settings = {u"Mojeek,", u"Mojeek", 40, 25, 1, true, u"no\r\nte", u"Ann"};
  parts.QueryText = u"walk";
  ASSERT_EQ(SaveProject(dir.WFile("p.kqp"), false, parts), 0);
  // Byte-for-byte equality pins down the order of the tags and of every field inside them.
  EXPECT_EQ(ReadFileBytes(dir.File("p.kqp")), HandMadeV4(24, 0));
}

TEST(ProjectFile, AHandMadeFileOpensWithItsFieldsInPlace) {
  struct Case {
    const char* name;
    int32_t headerLength;
    int32_t mark;
    int32_t documents;
    std::vector<TProjectLoss> losses;
  };
  // In a loss, the second value counts records read and the third the count the tag gave: "more
  // documents" reads 1 of 1000000.
  const std::vector<Case> cases = {
      {"as written", 24, 0, 1, {}},
      {"a longer header keeps its first 24 bytes", 30, 0, 1, {}},
      {"a shorter header", 4, 0, 1, {}},
      {"a negative header length", -1, 0, 1, {{kTagProjectDictionaries, 0, 1}}},
      {"a mark beyond the documents", 24, 1, 1, {{kTagProjectMarks, 0, -1}}},
      {"a negative mark", 24, -1, 1, {{kTagProjectMarks, 0, -1}}},
      {"more documents than the tag holds", 24, 0, 1000000, {{kTagProjectDocuments, 1, 1000000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFileBytes(dir.File("p.kqp"), HandMadeV4(c.headerLength, c.mark, c.documents));
    TSide side;
    TProjectFileParts parts = side.Parts();
    // Every case still opens as Loaded; damage shows only in Losses and in what was left out.
    ASSERT_EQ(OpenProjectFile(dir.WFile("p.kqp"), parts), TProjectOpen::Loaded);
    EXPECT_EQ(parts.Losses, c.losses);
    // A dictionary list read in part is not handed on.
    ASSERT_EQ(parts.Dictionaries.size(), c.headerLength < 0 ? 0u : 1u);
    if (c.headerLength >= 0) {
      EXPECT_EQ(parts.Dictionaries[0].Author, u"Ann");
      EXPECT_EQ(parts.Dictionaries[0].Description, u"Words");
      EXPECT_EQ(parts.Dictionaries[0].Header.Version, 0x04030201);
      // DictID comes from the header's bytes 4 to 7; a 4-byte header never reaches them, so DictID
      // stays 0 while Version still reads 0x04030201.
      EXPECT_EQ(parts.Dictionaries[0].Header.DictID, c.headerLength >= 8 ? -286331154 : 0);
    }
    ASSERT_EQ(side.project.Documents.size(), 1u);
    // A document of a damaged block whose search was not read belongs to the
    // last search read.
    const bool documentsDamaged = c.documents > 1;
    // When the documents are damaged, query 7 is not trusted and the document goes to the last
    // search read, StepNumber - 1, floored at 0.
    EXPECT_EQ(side.project.Documents[0].QueryNumber,
              documentsDamaged ? std::max(side.project.StepNumber - 1, 0) : 7);
    EXPECT_EQ(side.project.Documents[0].Flags, kFlagFavorite);
    EXPECT_EQ(side.project.StopWords, (std::vector<std::u16string>{u"the"}));
    const bool marked = c.mark == 0;
    using TMarks = std::vector<std::pair<int32_t, float>>;
    // A mark at 1 names a document the file does not hold, and a mark at -1 names none. Either
    // way, no mark survives.
    EXPECT_EQ(side.Marks(), marked ? TMarks({{0, -1.0f}}) : TMarks());
    // The removed-links counter follows the mark: 1 when the mark of document 0 was kept, 0 when
    // it was dropped.
    EXPECT_EQ(side.project.Counters.RemovedLinks, marked ? 1 : 0);
    // 25 is the second Integer of the settings tag, so this checks that the settings were read in
    // field order despite earlier damage.
    EXPECT_EQ(parts.Settings.TrackPosContext, 25);
  }
}

TEST(ProjectFile, AHeaderlessFileOpensThroughTheOlderReader) {
  TempDir dir;
  WriteFileBytes(dir.File("old.kqp"), HandMadeLegacy(true));
  TSide side;
  TProjectFileParts parts = side.Parts();
  // Its dictionary is not installed: the session refuses it (its words are
  // numbers across the whole set); told when the session lets it through.
  parts.LoadDictionaries = [](std::vector<TProjectDictionary>& d, std::vector<TDictionaryFound>& found, bool whole) {
    // whole is true here, so the headerless reader asks the session to judge the dictionary set as
    // a whole.
    EXPECT_TRUE(whole);
    found.assign(d.size(), TDictionaryFound::Missing);
    return true;
  };
  ASSERT_EQ(OpenProjectFile(dir.WFile("old.kqp"), parts), TProjectOpen::Loaded);
  // The Missing verdict is reported, not fatal: the open still loads.
  ASSERT_EQ(parts.WordsLost.Missing.size(), 1u);
  ASSERT_EQ(side.project.Documents.size(), 2u);
  EXPECT_EQ(side.project.Documents[1].Url, "http://b/");
  EXPECT_EQ(side.project.Documents[1].Step, 2);
  // The two nested step tags hold keys 5 and 6; ids are kept as raw numbers, with no text to check
  // them by.
  EXPECT_EQ(side.project.StepKeys, (std::vector<TNNKeys>{{{5, 1.0f}}, {{6, 1.0f}}}));
  EXPECT_EQ(side.project.Scope.Count(), 2);
  // Two scopes, and the current index comes out as 1, the last.
  EXPECT_EQ(side.project.Scope.CurrentIndex(), 1);
  EXPECT_EQ(parts.Settings.CurrentEngine, u"Wikipedia");
  // 2 is the third Integer of the legacy settings tag.
  EXPECT_EQ(parts.Settings.TrackPosExact, 2);
  EXPECT_FALSE(parts.ExcludedView);
  ASSERT_EQ(parts.Dictionaries.size(), 1u);
  EXPECT_EQ(parts.Dictionaries[0].FileName, u"en.dws");
  // The mark of a document the file does not hold went.
  EXPECT_EQ(side.Marks(), (std::vector<std::pair<int32_t, float>>{{1, -2.0f}}));
  EXPECT_EQ(side.project.Counters.HiddenSites, 1);
}

TEST(ProjectFile, TheFirstBytesChooseTheReader) {
  const std::string legacy = HandMadeLegacy();
  const std::string v4 = HandMadeV4(24, 0);
  auto framed = [&](uint32_t version) {
    std::string bytes = v4;
    // The frame is 16 bytes, and byte 8 starts the version field HandMadeV4 sets to 4. Only that
    // byte changes, so each case differs from a good file in the version alone.
    bytes[8] = static_cast<char>(version);
    return bytes;
  };
  struct Case {
    const char* name;
    std::string bytes;
    TProjectOpen result;
  };
  const std::vector<Case> cases = {
      {"version 4", v4, TProjectOpen::Loaded},
      {"version 1 has its own message", framed(1), TProjectOpen::Version1},
      {"version 2", framed(2), TProjectOpen::Failed},
      {"version 3", framed(3), TProjectOpen::Failed},
      {"version 5", framed(5), TProjectOpen::Failed},
      {"the frame alone", v4.substr(0, 16), TProjectOpen::Failed},
      {"headerless", legacy, TProjectOpen::Loaded},
      {"another kind of file", std::string(64, 'x'), TProjectOpen::Failed},
      {"under 16 bytes", legacy.substr(0, 15), TProjectOpen::Failed},
      {"empty", "", TProjectOpen::Failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFileBytes(dir.File("p.kqp"), c.bytes);
    TSide side;
    TProjectFileParts parts = side.Parts();
    EXPECT_EQ(OpenProjectFile(dir.WFile("p.kqp"), parts), c.result);
  }
}

TEST(ProjectFile, AFailedOpenTellsMissingUnreadableAndNoProjectApart) {
  enum TPlace { kNone, kFile, kFolder, kLinkToNone, kLinkLoop, kUnderAFile, kNoPermission };
  struct Case {
    const char* name;
    TPlace place;
    std::string bytes;
    bool refuseDictionaries;
    TProjectOpen result;
  } cases[] = {
      {"no such file", kNone, "", false, TProjectOpen::Missing},
      {"a link to no file", kLinkToNone, "", false, TProjectOpen::Missing},
      {"a path through a file", kUnderAFile, "", false, TProjectOpen::Missing},
      {"a loop of links", kLinkLoop, "", false, TProjectOpen::Unreadable},
      {"no permission to read", kNoPermission, HandMadeV4(24, 0), false, TProjectOpen::Unreadable},
      {"a folder", kFolder, "", false, TProjectOpen::Failed},
      {"another kind of file", kFile, "plain text, no project", false, TProjectOpen::Failed},
      {"a frame and no block", kFile, HandMadeV4(24, 0).substr(0, 16) + "\x02\x02" "ab", false, TProjectOpen::Failed},
      {"its dictionary refused", kFile, HandMadeV4(24, 0), true, TProjectOpen::DictionaryRefused},
      {"a project", kFile, HandMadeV4(24, 0), false, TProjectOpen::Loaded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("p.kqp");
    std::string name = path;
    switch (c.place) {
      case kNone: break;
      case kFile: WriteFileBytes(path, c.bytes); break;
      case kFolder: std::filesystem::create_directory(path); break;
      // A link whose target does not exist reads as Missing, like no file at all.
      case kLinkToNone: std::filesystem::create_symlink(dir.File("gone.kqp"), path); break;
      // A link to itself makes the path loop, which is reported as Unreadable rather than Missing.
      case kLinkLoop: std::filesystem::create_symlink(path, path); break;
      case kUnderAFile:
        WriteFileBytes(path, c.bytes);
        // A path that goes through a regular file as if it were a folder also reads as Missing.
        name = path + "/inner.kqp";
        break;
      case kNoPermission:
        WriteFileBytes(path, c.bytes);
        // With no permission bits, a normal user cannot open the file, which must read as
        // Unreadable.
        std::filesystem::permissions(path, std::filesystem::perms::none);
        // The superuser reads it all the same.
        if (std::ifstream(path).good()) continue;
        break;
    }
    TSide side;
    TProjectFileParts parts = side.Parts();
    parts.LoadDictionaries = [&](std::vector<TProjectDictionary>&, std::vector<TDictionaryFound>&, bool) {
      // Returning false refuses the dictionary list, which turns an otherwise good file into
      // DictionaryRefused.
      return !c.refuseDictionaries;
    };
    EXPECT_EQ(OpenProjectFile(platform::Utf8ToUtf16(name), parts), c.result);
  }
}

// The ends of the top-level tags of a body: a cut there leaves a shorter
// file that is still whole.
std::vector<size_t> TagEnds(const std::string& body) {
  TMemoryStream stream(body.data(), body.size());
  TTagStream tags(&stream);
  // Starts with 0, so a cut at an empty body is among the cuts checked.
  std::vector<size_t> ends = {0};
  // A non-positive tag ends the walk, so trailing bytes that form no tag add no end.
  while (!tags.EndOfStream() && tags.ReadTag() > 0) {
    tags.LeaveTag();
    ends.push_back(static_cast<size_t>(tags.Position()));
  }
  return ends;
}

// Every cut of a framed body is told, but one in the current scope's index
// (the scopes' last four bytes: the last scope becomes current) or in the
// key texts (the words of an unchanged dictionary need none); a body cut
// before its first block gives nothing. The headerless form is whole at its
// tags' ends.
TEST(ProjectFile, EveryCutIsTold) {
  TScripted scripted;
  scripted.Save(false);
  const std::string file = ReadFileBytes(scripted.dir.File("p.kqp"));
  const std::string body = file.substr(16);
  // The last tag ends exactly at the body's end, so the save left nothing after its tags.
  ASSERT_EQ(TagEnds(body).back(), body.size());
  // Offset of the key-texts tag inside the body, which starts after the 16-byte frame.
  const size_t keyTexts = test::FindTag(file, kTagProjectKeyTexts).Header - 16;
  const size_t firstHeader = 6;
  // Every cut length from 0 to the whole body is tried, including cuts inside headers and inside
  // fields.
  for (size_t n = 0; n <= body.size(); ++n) {
    TProjectData data;
    TMemoryStream stream(body.data(), n);
    ASSERT_EQ(ParseProjectV4(stream, data), n >= firstHeader) << "cut at " << n;
    if (n >= firstHeader) {
      // A cut loses nothing only when it falls within four bytes of the key-texts header or later.
      // For example, with key texts at 500, cuts from 496 onward leave Losses empty.
      EXPECT_EQ(data.Losses.empty(), n + 4 >= keyTexts) << "cut at " << n;
    }
  }
  const std::string legacy = HandMadeLegacy(true);
  for (const size_t n : TagEnds(legacy)) {
    TProjectData data;
    TMemoryStream stream(legacy.data(), n);
    // Only cuts at tag ends are tried here: the empty cut fails, and every other one parses with
    // no losses.
    EXPECT_EQ(ParseLegacyProject(stream, data), n > 0) << "cut at " << n;
    EXPECT_TRUE(data.Losses.empty()) << "cut at " << n;
  }
}

// A damaged file gives the whole records before the damage of a block of
// records and leaves any other damaged block out; what it lost is told.
TEST(ProjectFile, ADamagedFileGivesWhatCouldBeReadAndSaysWhatItLost) {
  TScripted scripted;
  scripted.Save(false);
  const std::string file = ReadFileBytes(scripted.dir.File("p.kqp"));
  // Copies the code units' bytes as they lie in memory, so the URL is found in the file in the
  // same byte order the save wrote.
  const auto utf16 = [](std::u16string_view text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  };
  const std::vector<std::string> abc = {"http://a/", "http://b/", "http://c/"};
  using test::CutInTag;
  using test::WithTagInteger;
  using test::WithTagRenumbered;
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<TProjectLoss> losses;
    std::vector<std::string> urls;
    size_t steps, scopes, marks;
    bool dictionaries;  // the list handed on
    std::u16string query = u"walk kestrel";
  };
  const std::vector<Case> cases = {
      {"whole", file, {}, abc, 2, 2, 3, true},
      {"more documents said than held", WithTagInteger(file, kTagProjectDocuments, 5),
       {{kTagProjectDocuments, 3, 5}}, abc, 2, 2, 3, true},
      {"cut in the second document", file.substr(0, file.find(utf16(u"http://b/"))),
       {{kTagProjectDocuments, 1, 3}, {kTagProjectQuery}, {kTagProjectStopWords}, {kTagProjectSettings},
        {kTagProjectOwnWords}, {kTagProjectPhrases}, {kTagProjectMarks}, {kTagProjectStepKeys}, {kTagProjectScopes}},
       {"http://a/"}, 0, 0, 0, true, u""},
      {"the documents' tag damaged", WithTagRenumbered(file, kTagProjectDocuments), {{kTagProjectDocuments}}, {}, 2,
       2, 0, true},
      {"more steps said than held", WithTagInteger(file, kTagProjectStepKeys, 4), {{kTagProjectStepKeys, 2, 4}}, abc,
       2, 2, 3, true},
      {"the steps' tag damaged", WithTagRenumbered(file, kTagProjectStepKeys), {{kTagProjectStepKeys}}, abc, 0, 2, 3,
       true},
      {"the scopes cut in their count", CutInTag(file, kTagProjectScopes, 2), {{kTagProjectScopes}}, abc, 2, 0, 3,
       true},
      {"a dictionary list said longer", WithTagInteger(file, kTagProjectDictionaries, 3),
       {{kTagProjectDictionaries, 1, 4}}, abc, 2, 2, 3, false},
      {"the settings' tag damaged", WithTagRenumbered(file, kTagProjectSettings), {{kTagProjectSettings}}, abc, 2, 2,
       3, true},
      {"the query's tag damaged: the last step's words", WithTagRenumbered(file, kTagProjectQuery),
       {{kTagProjectQuery}}, abc, 2, 2, 3, true, u"kestrel \"walk kestrel\""},
      {"a mark beyond the documents", WithTagInteger(file, kTagProjectMarks, 9, 4), {{kTagProjectMarks}}, abc, 2, 2,
       0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(scripted.dir.File("d.kqp"), c.bytes);
    TSide opened;
    ASSERT_EQ(opened.words.LoadFromFile(scripted.dir.WFile("en.dws")), 0);
    TProjectFileParts parts = opened.Parts();
    // This value is a sentinel: it must survive when the settings tag is lost, and be replaced by
    // "Mojeek" when the tag is read.
    parts.Settings.CurrentEngine = u"kept";
    bool handed = false;
    // Records whether LoadDictionaries was called at all. A dictionary list that was read only in
    // part is never handed on.
    parts.LoadDictionaries = [&](std::vector<TProjectDictionary>&, std::vector<TDictionaryFound>&, bool) {
      return handed = true;
    };
    ASSERT_EQ(OpenProjectFile(scripted.dir.WFile("d.kqp"), parts), TProjectOpen::Loaded);
    EXPECT_EQ(parts.Losses, c.losses);
    std::vector<std::string> urls;
    for (const TMetaSearchList& d : opened.project.Documents) {
      urls.push_back(d.Url);
      // Every document read is shown, also when its step was lost.
      EXPECT_LE(d.Step, opened.project.StepNumber) << d.Url;
    }
    EXPECT_EQ(urls, c.urls);
    EXPECT_EQ(opened.project.StepNumber, static_cast<int32_t>(c.steps));
    EXPECT_EQ(static_cast<size_t>(opened.project.Scope.Count()), c.scopes);
    EXPECT_EQ(opened.Marks().size(), c.marks);
    EXPECT_EQ(handed, c.dictionaries);
    EXPECT_EQ(parts.QueryText, c.query);
    const bool settingsLost = std::count(c.losses.begin(), c.losses.end(), TProjectLoss{kTagProjectSettings}) > 0;
    EXPECT_EQ(parts.Settings.CurrentEngine, settingsLost ? u"kept" : u"Mojeek");
  }
}

TEST(ProjectFile, OwnWordsKeepTheirTextsWhenTheDictionaryGrew) {
  TScripted scripted;
  const std::u16string file = scripted.Save(false);
  TSide opened;
  // The same language's file now holds more words before the own one.
  ASSERT_EQ(opened.words.LoadFromFile(
                DictionaryFile(scripted.dir, "big.dws", {u"walk", u"talk", u"house", u"mouse", u"fox"})),
            0);
  TProjectFileParts parts = opened.Parts();
  ASSERT_EQ(OpenProjectFile(file, parts), TProjectOpen::Loaded);
  const int32_t kestrel = opened.project.StepKeys[1][0].Id;
  // kestrel is found at 5, not at its saved id 3, which here would name "mouse"; this shows the
  // own word is read back by its text.
  EXPECT_EQ(kestrel, 5);
  EXPECT_EQ(opened.Text(kestrel), u"kestrel");
  EXPECT_EQ(opened.Text(opened.project.StepKeys[0][0].Id), u"walk");
  EXPECT_EQ(opened.Text(opened.project.Scope.GetScopes()[1].Included[0].Id), u"kestrel");
  EXPECT_EQ(opened.Text(opened.project.StepKeys[1][1].Id), u"walk kestrel");
  // The phrase's entry is remapped too, not only the keys that name the word directly.
  EXPECT_EQ(opened.Text(opened.words.Phrases()[0].Entries[1].WordIndex), u"kestrel");
}

// The id 0 names own words and also a dictionary whose header says 0: a
// key of id 0 is a dictionary's word only when the project lists such a
// dictionary as active.
TEST(ProjectFile, TheIdZeroIsAnOwnWordUnlessTheProjectListsADictionaryOfIt) {
  struct Case {
    const char* name;
    int16_t savedWith;                      // the id of the project's dictionary
    std::vector<int16_t> openedWith;        // the dictionaries loaded on opening, in order
    std::vector<std::u16string> keys;       // the step's words
    std::vector<std::u16string> expected;   // its keys on opening, the phrase last
  } cases[] = {
      {"another dictionary of id 0 is loaded", 9, {9, 0}, {u"walk", u"kestrel"}, {u"walk", u"kestrel", u"walk kestrel"}},
      {"the project's dictionary has id 0", 0, {0}, {u"walk", u"talk"}, {u"walk", u"talk", u"walk talk"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The project's dictionary holds walk, talk, house; another one of id 0
    // holds other words.
    auto file = [&](int16_t id) {
      // The project's dictionary is named after its id. The other one, always other.dws, holds no
      // word of the project.
      return id == c.savedWith ? DictionaryFile(dir, "d" + std::to_string(id) + ".dws", {u"walk", u"talk", u"house"}, id)
                               : DictionaryFile(dir, "other.dws", {u"mouse", u"fox", u"owl"}, id);
    };
    TSide saved;
    ASSERT_EQ(saved.words.LoadFromFile(file(c.savedWith)), 0);
    const int32_t kestrel = saved.words.AddWord(u"kestrel", 0, -1);
    TNNKeys keys;
    TPhrase phrase;
    for (const std::u16string& word : c.keys) {
      // Dictionary words are given by their positions (walk 0, talk 1); kestrel is the own word
      // just added.
      const int32_t id = word == u"kestrel" ? kestrel : word == u"talk" ? 1 : 0;
      keys.push_back({id, 1.0f});
      phrase.Entries.push_back({id, 0, c.savedWith});
    }
    keys.push_back({TPhraseWordDictionary::kPhraseBase + saved.words.AddPhrase(phrase), 1.0f});
    saved.project.StepKeys = {keys};
    saved.project.StepNumber = 1;
    TProjectFileParts parts = saved.Parts();
    // The header's second value is c.savedWith, so the saved dictionary list records which id the
    // project's dictionary had.
    parts.Dictionaries = {{true, u"d.dws", u"English", u"Ann", u"Words", {1, c.savedWith, 0, 1252, 3, 0}}};
    ASSERT_EQ(SaveProject(dir.WFile("p.kqp"), false, parts), 0);

    TSide opened;
    // Loaded in the case's order. In the first case, the id-0 dictionary is loaded after the
    // project's, yet must not claim the key of id 0.
    for (const int16_t id : c.openedWith) ASSERT_EQ(opened.words.LoadFromFile(file(id)), 0);
    TProjectFileParts read = opened.Parts();
    ASSERT_EQ(OpenProjectFile(dir.WFile("p.kqp"), read), TProjectOpen::Loaded);
    ASSERT_EQ(opened.project.StepKeys.size(), 1u);
    std::vector<std::u16string> texts;
    for (const TNNKey& key : opened.project.StepKeys[0]) texts.push_back(opened.Text(key.Id));
    EXPECT_EQ(texts, c.expected);
  }
}

TEST(ProjectFile, DocumentsAtCommandAddressesAreDroppedWithTheirMarks) {
  TScripted scripted;
  const std::u16string file = scripted.Save(false);
  TSide opened;
  TProjectFileParts parts = opened.Parts();
  parts.Refused = [](std::string_view url) { return url == "http://a/"; };
  ASSERT_EQ(OpenProjectFile(file, parts), TProjectOpen::Loaded);
  ASSERT_EQ(opened.project.Documents.size(), 2u);
  EXPECT_EQ(opened.project.Documents[0].Url, "http://b/");
  EXPECT_EQ(opened.Marks(), (std::vector<std::pair<int32_t, float>>{{0, -1.0f}, {1, -2.0f}}));
  ASSERT_EQ(opened.log.size(), 1u);
  // The one log line names the dropped address.
  EXPECT_NE(opened.log[0].find("http://a/"), std::string::npos);
}

TEST(ProjectFile, AFailedSaveLeavesWhatStoodThere) {
  TScripted scripted;
  const std::string folder = scripted.dir.File("taken.kqp");
  std::filesystem::create_directory(folder);
  // The target is a folder, so the save fails with kProjectSaveError and must leave the folder in
  // place.
  EXPECT_EQ(SaveProject(scripted.dir.WFile("taken.kqp"), false, scripted.Parts()), kProjectSaveError);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  // A folder that does not exist also fails instead of being created.
  EXPECT_EQ(SaveProject(scripted.dir.WFile("missing/p.kqp"), false, scripted.Parts()), kProjectSaveError);
}

TEST(ProjectFile, TheEngineIsFoundInAnyLetterCase) {
  const std::vector<std::u16string> engines = {u"Mojeek", u"Wikipedia"};
  // The index is the engine's position in the list; -1 means no engine matched in any letter case.
  EXPECT_EQ(FindProjectEngine(engines, u"wikipedia"), 1);
  EXPECT_EQ(FindProjectEngine(engines, u"MOJEEK"), 0);
  EXPECT_EQ(FindProjectEngine(engines, u"Other"), -1);
}

}  // namespace
}  // namespace kestrune

namespace kestrune {
namespace {

// ".kqp" in any letter case is the extension, written in lower case (the
// project lists show only that); any other ending gets it added.
TEST(ProjectFile, TheExtensionIsRecognisedInAnyCase) {
  const struct {
    const char16_t* typed;
    const char16_t* saved;
  } cases[] = {
      {u"Tea notes", u"Tea notes.kqp"},      {u"Tea notes.kqp", u"Tea notes.kqp"},
      {u"Tea notes.KQP", u"Tea notes.kqp"},  {u"Tea notes.Kqp", u"Tea notes.kqp"},
      {u"node.js (Loopback)", u"node.js (Loopback).kqp"},
      {u"a.kqpx", u"a.kqpx.kqp"},            {u"kqp", u"kqp.kqp"},
      {u".KQP", u".kqp"},
  };
  // The typed name is streamed with a failure so the failing case can be identified.
  for (const auto& c : cases) EXPECT_EQ(WithProjectExtension(c.typed), c.saved) << platform::Utf16ToUtf8(c.typed);
}

// Why a save failed, in the words of the message strings; a name too long
// gives the limit and the name's own length in bytes.
TEST(ProjectFile, AFailedSaveSaysWhy) {
  // The name's last part is 300 "é", 2 bytes each in UTF-8, plus ".kqp": 604 bytes against a limit
  // of 255.
  const std::u16string longName = u"/p/" + std::u16string(300, u'\u00e9') + u".kqp";
  const struct {
    int error;
    std::u16string expected;
  } cases[] = {
      {ENOENT, MessageStrings.smSaveFolderMissing},
      {ENOTDIR, MessageStrings.smSaveFolderMissing},
      {EACCES, MessageStrings.smSaveNoPermission},
      {EPERM, MessageStrings.smSaveNoPermission},
      {EROFS, MessageStrings.smSaveReadOnlyDisk},
      {ENOSPC, MessageStrings.smSaveDiskFull},
      {EDQUOT, MessageStrings.smSaveDiskFull},
      {ENAMETOOLONG, FillPlaceholders(MessageStrings.smNameTooLong, {u"255", u"604"})},
      {EIO, FillPlaceholders(MessageStrings.smSaveSystemError, {u"Input/output error"})},
      {0, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(SaveFailureText(c.error, longName), c.expected);
  }
}

}  // namespace
}  // namespace kestrune
