// The word map for the words people type, over the dictionaries the program
// ships: a noun asked in its singular and in its plural brings the same pages
// and a map of about the same size, in English and in Russian; a word text
// takes one place on the map, also where two dictionaries read it
// differently; and a name that is also a common word reads as the pages read
// it, typed as they write it or in lower case.
//
// The dictionaries are the build's (KESTRUNE_DICTIONARIES or the program
// folder of the build), copied into the session's program folder and loaded
// as the program loads them; the tests are skipped where they are absent.
// The loopback engine answers with the corpus's pages that hold either form
// of the pair asked, as a search engine matches a word in its forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "network/context_ms.h"
#include "tests/app/loopback_search.h"
#include "tests/app/name_pages_corpus.h"
#include "tests/app/session_fixture.h"
#include "tests/app/shipped_program.h"
#include "tests/app/word_forms_corpus.h"

namespace kestrune {
namespace {

using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;

using test::CopyShippedDictionaries;
using test::ShippedFolder;
using test::ShippedPresent;

// The corpus's topics: the word forms' and the names'.
enum TTopic : unsigned {
  kBees = 1,
  kSailing = 2,
  kRussian = 4,
  kBrest = 8,
  kWindowsRu = 1u << 4,
  kWindowsEn = 1u << 5,
  kQueens = 1u << 6,
  kWells = 1u << 7,
  kGates = 1u << 8,
  kBrooks = 1u << 9,
  kBanks = 1u << 10,
  kLincoln = 1u << 11,
  kNice = 1u << 12,
  kReading = 1u << 13,
  kApple = 1u << 14,
  kLinuxRu = 1u << 15,
  kAngara = 1u << 16,
  kOka = 1u << 17,
};

// The loopback engine over the corpus: the items of the topics set with Match
// that hold one of its words, as many a page as "n=" asks from "start=".
class TCorpusEngine {
 public:
  TCorpusEngine(test::LoopbackHttpServer& server, const std::string& base) {
    const auto add = [&](const auto& items, TTopic topic, const std::string& name) {
      int n = 0;
      for (const test::TCorpusItem& item : items) {
        items_.push_back({topic, {base + "/" + name + std::to_string(++n) + ".html", item.title, item.snippet},
                          test::CorpusTokens(std::string(item.title) + " " + item.snippet)});
      }
    };
    add(test::kBeekeepingItems, kBees, "bees");
    add(test::kSailingItems, kSailing, "sailing");
    add(test::kRussianItems, kRussian, "russian");
    add(test::kBrestItems, kBrest, "brest");
    // The names' pages have numbered addresses (names1-3.html): no address
    // writes their name in lower case.
    add(test::kWindowsRussianItems, kWindowsRu, "names1-");
    add(test::kWindowsEnglishItems, kWindowsEn, "names2-");
    add(test::kQueensItems, kQueens, "names3-");
    add(test::kWellsItems, kWells, "names4-");
    add(test::kGatesItems, kGates, "names5-");
    add(test::kBrooksItems, kBrooks, "names6-");
    add(test::kBanksItems, kBanks, "names7-");
    add(test::kLincolnItems, kLincoln, "names8-");
    add(test::kNiceItems, kNice, "names9-");
    add(test::kReadingItems, kReading, "names10-");
    add(test::kAppleItems, kApple, "names11-");
    add(test::kLinuxRussianItems, kLinuxRu, "names12-");
    add(test::kAngaraItems, kAngara, "names13-");
    add(test::kOkaItems, kOka, "names14-");
    server.Route("/search", [this](const test::HttpRequestRecord& r) { return Answer(r.query); });
  }
  // The topics and the words (lower case) whose items the next searches bring.
  void Match(unsigned topics, std::vector<std::u16string> words) {
    std::lock_guard lock(mutex_);
    topics_ = topics;
    words_ = std::move(words);
  }

 private:
  struct TItem {
    TTopic topic;
    test::ResultItem item;
    std::set<std::u16string> tokens;
  };

  test::HttpReply Answer(const std::string& query) {
    std::vector<test::ResultItem> matched;
    {
      std::lock_guard lock(mutex_);
      for (const TItem& item : items_) {
        if ((item.topic & topics_) == 0) continue;
        if (std::any_of(words_.begin(), words_.end(),
                        [&](const std::u16string& w) { return item.tokens.count(w) != 0; })) {
          matched.push_back(item.item);
        }
      }
    }
    return test::ResultPageOf(matched, query);
  }

  std::mutex mutex_;
  unsigned topics_ = 0;
  std::vector<std::u16string> words_;
  std::vector<TItem> items_;
};

const char* LanguageOf(int16_t dictionaryId) {
  switch (dictionaryId) {
    case 7: return "de";
    case 9: return "en";
    case 12: return "fr";
    case 16: return "it";
    case 25: return "ru";
    default: return "?";
  }
}

// What one query brought: the pages, the map's words besides the query's,
// and the readings of the query's text (the query's own and the pages').
struct TFormRun {
  std::u16string query;
  size_t documents = 0;
  size_t mapWords = 0;
  std::string readings;
  bool readAsInPages = false;  // the query took a reading that tokens of the pages took
};

// One session over the shipped dictionaries and the corpus engine, reused
// for every query (New query between them).
class TWordFormSession {
 public:
  TWordFormSession()
      : t(std::chrono::milliseconds(0), CopyShippedDictionaries),
        engine(t.server, t.server.Url("")) {
    t.session->Config.LinksToDownload = 100;
    t.session->Config.Settings.askforsave = false;
  }

  // Asks the query anew, the engine bringing the pages that hold a word of
  // `match`.
  void Ask(std::u16string_view query, unsigned topics, std::vector<std::u16string> match) {
    if (asked_++ > 0) {
      t.session->IBitmapButtonNewClick();
      t.view.RunPosted();
    }
    engine.Match(topics, std::move(match));
    t.Search(query);
  }

  // The map's words that are no query words (the hidden ones left out).
  std::vector<const TKey*> MapWords() const {
    std::vector<const TKey*> words;
    for (const TKey& key : t.session->ContentMap.Keys()) {
      if ((key.Flags & (KF_QUERY | KF_HIDDEN)) == 0) words.push_back(&key);
    }
    return words;
  }
  // The keys of the map, query words and hidden ones included, named `text`.
  size_t KeysNamed(std::u16string_view text) const {
    const TKeys& keys = t.session->ContentMap.Keys();
    return static_cast<size_t>(
        std::count_if(keys.begin(), keys.end(), [&](const TKey& key) { return key.Name == text; }));
  }

  // The tokens of the pages per reading (word, form) in the search's joint
  // parse, read before anything else parses; empty when the last parse is
  // no joint parse.
  std::map<std::pair<int32_t, int32_t>, int32_t> PageTokens() const {
    TKestruneSession& s = *t.session;
    std::map<std::pair<int32_t, int32_t>, int32_t> tokens;
    const TParsingText& parse = s.TextParsing.ParsingText();
    const int32_t documents = static_cast<int32_t>(s.Project.Documents.size());
    if (parse.ParagraphCount != 3 * documents + 1) return tokens;
    for (int32_t p = 0; p < 3 * documents; ++p) {
      const TParsingParagraph& paragraph = parse.Paragraph(p);
      for (int32_t i = 0; i < paragraph.SentenceCount; ++i) {
        const TParsingSentence& sentence = parse.Sentence(paragraph.FirstSentence + i);
        for (int32_t w = 0; w < sentence.WordCount; ++w) {
          const TParsingWord& word = parse.Word(sentence.FirstWord + w);
          ++tokens[{word.WordId, word.Form}];
        }
      }
    }
    return tokens;
  }
  // The dictionary's readings of a text.
  std::vector<TWordVariant> TextReadings(std::u16string_view text) const {
    std::vector<TWordVariant> variants;
    TWordVariant hit;
    if (t.session->WordDictionary.FindFirst(platform::WideLowerCase(text), hit, 0) > 0) {
      do variants.push_back(hit);
      while (t.session->WordDictionary.FindNext(hit) >= 0);
    }
    return variants;
  }
  // The word that most of the pages' tokens of the text read as; -1 when
  // the pages hold none.
  int32_t PagesReading(std::u16string_view text) const {
    const auto tokens = PageTokens();
    std::map<int32_t, int32_t> byWord;
    for (const TWordVariant& v : TextReadings(text)) {
      const auto found = tokens.find({v.WordIndex, v.Form});
      if (found != tokens.end()) byWord[v.WordIndex] += found->second;
    }
    const auto most = std::max_element(byWord.begin(), byWord.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return most == byWord.end() ? -1 : most->first;
  }

  // Every reading of the text: "id lang pos 'lemma' form", with "query" when
  // the step's query holds it and "pages xN" for the tokens of the pages the
  // parse gave that reading. readAsInPages: a reading of the query is one of
  // the pages'.
  std::string Readings(std::u16string_view text, bool* readAsInPages = nullptr) {
    TKestruneSession& s = *t.session;
    const auto pageTokens = PageTokens();
    const bool joint = !pageTokens.empty();
    std::set<int32_t> query;
    for (const TControlKeyCell& cell : s.ContentMap.Steps().GetCurrent()[kKindQuery]) query.insert(cell.Key.Id);
    std::string out;
    const std::vector<TWordVariant> variants = TextReadings(text);
    for (const TWordVariant& v : variants) {
      const TWDWord* word = s.WordDictionary.GetWord(v.WordIndex);
      if (word == nullptr) continue;
      char head[160];
      std::snprintf(head, sizeof head, "%s[%d %s pos%d '%s' f%d", out.empty() ? "" : " ", v.WordIndex,
                    LanguageOf(word->GetDictionaryID()), word->GetPartOfSpeech(),
                    Utf16ToUtf8(word->GetText()).c_str(), v.Form);
      out += head;
      if (query.count(v.WordIndex) != 0) out += " query";
      const auto tokens = pageTokens.find({v.WordIndex, v.Form});
      if (tokens != pageTokens.end()) out += " pages x" + std::to_string(tokens->second);
      if (readAsInPages && query.count(v.WordIndex) != 0 && tokens != pageTokens.end()) *readAsInPages = true;
      out += "]";
    }
    if (!joint) out += " (no joint parse)";
    // Query words that are no reading of the text (a phrase, another word).
    for (int32_t id : query) {
      if (std::none_of(variants.begin(), variants.end(), [id](const TWordVariant& v) { return v.WordIndex == id; })) {
        out += " [query " + std::to_string(id) + " '" + Utf16ToUtf8(s.ContentMapGetKeyName(id)) + "']";
      }
    }
    return out;
  }

  TFormRun Run(std::u16string_view query, unsigned topics, const std::vector<std::u16string>& match) {
    Ask(query, topics, match);
    TFormRun run;
    run.query = query;
    run.documents = t.session->Project.Documents.size();
    run.mapWords = MapWords().size();
    run.readings = Readings(query, &run.readAsInPages);
    return run;
  }

  test::TLoopbackSearch t;
  TCorpusEngine engine;

 private:
  int asked_ = 0;
};

// A pair of forms of one noun; a note names the known cause when one form's
// map is less than half of the other's.
struct TPair {
  const char* singular;
  const char* plural;
  const char* knownCause = nullptr;
};

const TPair kEnglishPairs[] = {
    // beekeeping
    {"mite", "mites"},
    {"queen", "queens"},
    {"hive", "hives"},
    {"bee", "bees"},
    {"frame", "frames"},
    {"comb", "combs"},
    {"cell", "cells"},
    {"drone", "drones"},
    {"worker", "workers"},
    {"swarm", "swarms"},
    {"colony", "colonies"},
    {"flower", "flowers"},
    {"egg", "eggs"},
    {"jar", "jars"},
    {"beekeeper", "beekeepers"},
    {"sting", "stings"},
    {"feeder", "feeders"},
    {"box", "boxes"},
    // sailing
    {"table", "tables"},
    {"tide", "tides"},
    {"boat", "boats"},
    {"sail", "sails"},
    {"knot", "knots"},
    {"rope", "ropes"},
    {"mast", "masts"},
    {"wave", "waves"},
    {"harbor", "harbors"},
    {"anchor", "anchors"},
    {"deck", "decks"},
    {"chart", "charts"},
    {"crew", "crews"},
    {"buoy", "buoys"},
    {"hull", "hulls"},
    {"cabin", "cabins"},
    {"yacht", "yachts"},
    {"sailor", "sailors"},
    {"island", "islands"},
    {"storm", "storms"},
    {"current", "currents"},
};

const TPair kRussianPairs[] = {
    {"улей", "ульи"},      {"пчела", "пчелы"}, {"матка", "матки"},        {"рамка", "рамки"},    {"клещ", "клещи"},
    {"трутень", "трутни"}, {"рой", "рои"},     {"пасечник", "пасечники"}, {"лодка", "лодки"},    {"парус", "паруса"},
    {"волна", "волны"},    {"якорь", "якоря"}, {"мачта", "мачты"},        {"остров", "острова"},
};

// The text padded with blanks to `width` characters.
std::string Padded(const char* text, size_t width) {
  const size_t length = Utf8ToUtf16(text).size();
  return text + std::string(length < width ? width - length : 0, ' ');
}

// Runs both forms of every pair of the topics' pages and prints the table of
// the runs, a line a pair with the readings under it; a pair that breaks the
// rule (or keeps to it despite its note) is a failure, with the table.
void CheckPairs(TWordFormSession& w, unsigned topics, const TPair* pairs, size_t count) {
  std::ostringstream table;
  std::vector<std::string> failed;
  for (size_t i = 0; i < count; ++i) {
    const TPair& pair = pairs[i];
    const std::u16string singular = Utf8ToUtf16(pair.singular), plural = Utf8ToUtf16(pair.plural);
    const TFormRun one = w.Run(singular, topics, {singular, plural});
    const TFormRun many = w.Run(plural, topics, {singular, plural});
    const size_t smaller = std::min(one.mapWords, many.mapWords), larger = std::max(one.mapWords, many.mapWords);
    const bool kept = larger > 0 && 2 * smaller >= larger && one.documents == many.documents && one.documents > 0;
    char counts[80];
    std::snprintf(counts, sizeof counts, "pages %2zu/%2zu  map %2zu/%2zu", one.documents, many.documents, one.mapWords,
                  many.mapWords);
    // Whether each typed form took a reading that the pages' tokens took.
    const std::string read = std::string(one.readAsInPages ? "same" : "other") + "/" +
                             (many.readAsInPages ? "same" : "other");
    table << Padded(pair.singular, 10) << " " << Padded(pair.plural, 11) << " " << counts << "  read as in pages "
          << (kept ? read : Padded(read.c_str(), 10) + (pair.knownCause ? "  (known)" : "  FAILS")) << "\n    "
          << pair.singular << ": "
          << one.readings << "\n    " << pair.plural << ": " << many.readings << "\n";
    if (pair.knownCause) table << "    known cause: " << pair.knownCause << "\n";
    const std::string name = std::string(pair.singular) + "/" + pair.plural;
    if (!kept && !pair.knownCause) failed.push_back(name);
    if (kept && pair.knownCause) failed.push_back(name + " (its known cause no longer holds: drop the note)");
  }
  std::printf("%s", table.str().c_str());
  if (!failed.empty()) {
    std::string names;
    for (const std::string& name : failed) names += "\n  " + name;
    ADD_FAILURE() << "pairs whose smaller map has less than half the words of the larger:" << names << "\n"
                  << table.str();
  }
}

class SessionWordForms : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ShippedPresent()) GTEST_SKIP() << "no built dictionaries in " << ShippedFolder();
  }
};

TEST_F(SessionWordForms, BothFormsOfANounGiveMapsOfAboutOneSize) {
  TWordFormSession w;
  ASSERT_TRUE(w.t.created);
  CheckPairs(w, kBees | kSailing, kEnglishPairs, std::size(kEnglishPairs));
  CheckPairs(w, kRussian, kRussianPairs, std::size(kRussianPairs));
}

// A word text takes one place on the map: the query's reading is shown, and a
// click on another reading of a query word's text adds nothing. Over pages in
// English and in French the query word and the pages read "tables" alike;
// with the query key another record of the same text (the key a project of
// an earlier version of the reading choice holds), both readings would reach
// the map, the English one through every "tide tables" of the pages.
TEST_F(SessionWordForms, AWordTextTakesOnePlaceOnTheMap) {
  TWordFormSession w;
  ASSERT_TRUE(w.t.created);
  TKestruneSession& s = *w.t.session;
  const struct {
    const char16_t* query;
    unsigned topics;
    const char16_t* text;  // on the map once
    bool olderKey;         // the query key of the text swapped for another record
  } cases[] = {
      {u"tide tables", kSailing, u"tables", false},
      {u"tide tables", kSailing | kBrest, u"tables", false},
      {u"tide tables", kSailing | kBrest, u"tables", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.query) + (c.olderKey ? " (older key)" : ""));
    w.Ask(c.query, c.topics, {u"tide", u"tides", u"table", u"tables"});
    ASSERT_GT(s.Project.Documents.size(), 0u);
    const auto queryKeys = [&] {
      TNNKeys keys;
      for (const TControlKeyCell& cell : s.ContentMap.Steps().GetCurrent()[kKindQuery]) keys.push_back(cell.Key);
      return keys;
    };
    const auto named = [&](const TNNKeys& keys) {
      std::set<int32_t> ids;
      for (const TNNKey& key : keys) {
        if (s.ContentMapGetKeyName(key.Id) == c.text) ids.insert(key.Id);
      }
      return ids;
    };
    // The records whose form reads as the text.
    std::set<int32_t> records;
    TWordVariant hit;
    if (s.WordDictionary.FindFirst(c.text, hit, 0) > 0) {
      do {
        s.FormsStore.SetForm(hit.WordIndex, hit.Form, true);
        if (s.ContentMapGetKeyName(hit.WordIndex) == c.text) records.insert(hit.WordIndex);
      } while (s.WordDictionary.FindNext(hit) >= 0);
    }
    ASSERT_EQ(named(queryKeys()).size(), 1u);
    const int32_t parsed = *named(queryKeys()).begin();
    int32_t shown = parsed;
    if (c.olderKey) {
      const auto other = std::find_if(records.begin(), records.end(), [&](int32_t id) { return id != parsed; });
      ASSERT_NE(other, records.end()) << w.Readings(c.text);
      TNNKeys keys = queryKeys();
      for (TNNKey& key : keys) {
        if (key.Id == parsed) key.Id = *other;
      }
      s.ContentMap.Steps().ClearKind(kKindQuery, true);
      for (const TNNKey& key : keys) s.ContentMap.Steps().SetKey(kKindQuery, key, true);
      s.ContentMapReGenerate();
      w.t.view.RunPosted();
      shown = *other;
      // The pages' reading answers the query as strongly as before: without
      // the one place it would stand beside the query's.
      bool answered = false;
      for (int32_t inhibition : {-2, 0}) {
        for (const TNNKey& word : test::AskAsTheMap(s, queryKeys(), inhibition)) answered |= word.Id == parsed;
      }
      EXPECT_TRUE(answered) << w.Readings(c.text);
    }
    const std::string readings = w.Readings(c.text);
    EXPECT_EQ(w.KeysNamed(c.text), 1u) << readings;
    for (const TKey& key : s.ContentMap.Keys()) {
      if (key.Name == c.text) {
        EXPECT_EQ(key.Id, shown) << readings;
      }
    }

    // A click on every other record of the text: nothing changes, nothing is
    // searched.
    const std::u16string queryText = s.GetQueryText();
    const size_t requests = w.t.server.Requests().size();
    const bool canBack = s.ContentMap.Steps().CanBack();
    s.ProjectFile.Modified = false;
    for (int32_t id : records) {
      if (id == shown) continue;
      s.DrawAndEventMap1GroupSelect(1, kGroupAddToQuery, true, {{id, 1.0f}});
      w.t.view.RunPosted();
      EXPECT_EQ(s.GetQueryText(), queryText) << id;
    }
    EXPECT_EQ(s.ContentMap.Steps().CanBack(), canBack);
    EXPECT_FALSE(s.ProjectFile.Modified);
    EXPECT_EQ(w.t.server.Requests().size(), requests);
    EXPECT_EQ(w.KeysNamed(c.text), 1u);
  }
}

// A project saved with another reading of its query word than the one the
// pages and the query's parse give (a project of an earlier version of the
// dictionaries' reading choice) opens with the keys set anew from the joint
// parse; the step keys the file stored stay, and the map shows the word once.
TEST_F(SessionWordForms, AReopenedProjectTakesTheReadingOfTheJointParse) {
  TWordFormSession saved;
  ASSERT_TRUE(saved.t.created);
  TKestruneSession& s = *saved.t.session;
  saved.Ask(u"mites", kBees, {u"mite", u"mites"});
  const TControlKeyList& query = s.ContentMap.Steps().GetCurrent()[kKindQuery];
  ASSERT_EQ(query.size(), 1u);
  const int32_t parsed = query[0].Key.Id;
  // Another record whose form reads "mites": the key an older file holds.
  TWordVariant hit;
  int32_t other = -1, otherForm = 0;
  if (s.WordDictionary.FindFirst(u"mites", hit, 0) > 0) {
    do {
      if (hit.WordIndex != parsed && other < 0) other = hit.WordIndex, otherForm = hit.Form;
    } while (s.WordDictionary.FindNext(hit) >= 0);
  }
  ASSERT_GE(other, 0) << saved.Readings(u"mites");
  s.ContentMap.Steps().ClearKind(kKindQuery, true);
  s.ContentMap.Steps().SetKey(kKindQuery, {other, 1.0f}, true);
  s.FormsStore.SetForm(other, otherForm, true);
  s.Project.StepKeys.back() = {{other, 1.0f}};
  ASSERT_EQ(s.GetQueryText(), u"mites");
  const std::u16string file = saved.t.program.Dir().WFile("mites.kqp");
  ASSERT_EQ(s.SaveProjectFile(file, false, u""), 0);

  TWordFormSession opened;
  TKestruneSession& o = *opened.t.session;
  ASSERT_TRUE(o.OpenProject(file));
  opened.t.view.RunPosted();
  EXPECT_EQ(o.GetQueryText(), u"mites");
  const TControlKeyList& reopened = o.ContentMap.Steps().GetCurrent()[kKindQuery];
  ASSERT_EQ(reopened.size(), 1u);
  EXPECT_EQ(reopened[0].Key.Id, parsed) << opened.Readings(u"mites");
  ASSERT_EQ(o.Project.StepKeys.size(), 1u);
  EXPECT_EQ(o.Project.StepKeys[0], (TNNKeys{{other, 1.0f}}));
  EXPECT_EQ(opened.KeysNamed(u"mites"), 1u);
}

// A name that is also a common word, or a word of another dictionary, reads in
// the query as most of the pages' tokens of its text read, typed as the pages
// write it and in lower case; both typings bring the same pages and the same
// map.
TEST_F(SessionWordForms, ANameReadsAsThePagesReadItInEitherCase) {
  TWordFormSession w;
  ASSERT_TRUE(w.t.created);
  TKestruneSession& s = *w.t.session;
  const struct {
    const char16_t* name;
    unsigned topic;
  } cases[] = {
      {u"Windows", kWindowsRu}, {u"Windows", kWindowsEn}, {u"Queens", kQueens},   {u"Flushing", kQueens},
      {u"Wells", kWells},       {u"Gates", kGates},       {u"Brooks", kBrooks},   {u"Banks", kBanks},
      {u"Lincoln", kLincoln},   {u"Nice", kNice},         {u"Reading", kReading}, {u"Apple", kApple},
      {u"Linux", kLinuxRu},     {u"Ангара", kAngara},     {u"Ока", kOka},
  };
  struct TTyped {
    size_t documents = 0;
    int32_t key = -1;
    std::vector<std::u16string> map;
    std::string readings;
  };
  std::ostringstream table;
  for (const auto& c : cases) {
    const std::u16string lower = platform::WideLowerCase(c.name);
    SCOPED_TRACE(Utf16ToUtf8(c.name) + " over pages " + std::to_string(c.topic));
    TTyped typed[2];
    for (int i = 0; i < 2; ++i) {
      TTyped& run = typed[i];
      w.Ask(i == 0 ? std::u16string(c.name) : lower, c.topic, {lower});
      run.documents = s.Project.Documents.size();
      run.readings = w.Readings(lower);
      const TControlKeyList& query = s.ContentMap.Steps().GetCurrent()[kKindQuery];
      ASSERT_EQ(query.size(), 1u) << run.readings;
      run.key = query[0].Key.Id;
      EXPECT_EQ(run.key, w.PagesReading(lower)) << (i == 0 ? "as written: " : "in lower case: ") << run.readings;
      for (const TKey* key : w.MapWords()) run.map.push_back(key->Name);
      std::sort(run.map.begin(), run.map.end());
    }
    EXPECT_GT(typed[0].documents, 0u);
    EXPECT_EQ(typed[0].documents, typed[1].documents);
    EXPECT_EQ(typed[0].key, typed[1].key);
    EXPECT_EQ(typed[0].map, typed[1].map);
    char counts[80];
    std::snprintf(counts, sizeof counts, "pages %2zu/%2zu  map %2zu/%2zu", typed[0].documents, typed[1].documents,
                  typed[0].map.size(), typed[1].map.size());
    table << Padded(Utf16ToUtf8(c.name).c_str(), 9) << " " << counts << "\n    " << typed[1].readings << "\n";
  }
  std::printf("%s", table.str().c_str());
}

}  // namespace
}  // namespace kestrune
