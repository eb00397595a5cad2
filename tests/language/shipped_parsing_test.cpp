// The readings the parser chooses over the shipped dictionaries, loaded as the
// program loads them: the five word dictionaries in file-name order into one
// phrase dictionary, every stop-word list marked, a parser with the main
// window's settings. A query's words take the readings that the documents'
// sentences give the same tokens, both forms of a noun reach one word unless
// the word lists keep them apart, proper names carry their mark, stop words
// leave alone the content words they are a stray form of, German compounds
// read as words, and forms read as their word.
//
// The files are looked for in KESTRUNE_DICTIONARIES (environment) or the
// build's data folder; a sanitizer build skips these tests without them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/base.h"
#include "language/morphology_engine_full.h"
#include "language/phrase_word_dictionary.h"
#include "language/stop_list.h"
#include "language/text_parsing.h"
#include "platform/text.h"
#include "tests/support/noun_pairs.h"
#include "tests/support/shipped_folder.h"

namespace kestrune {
namespace {

using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;

using test::ShippedFolder;

// A part of the network's feed: one line ended as every part is.
std::u16string FeedPart(std::u16string_view text) { return std::u16string(text) + u". \r\n\r\n"; }

struct TReading {
  int32_t WordId = -1;
  int32_t Form = -1;
  bool operator==(const TReading&) const = default;
};

class ShippedParsing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string folder = ShippedFolder();
    const char* const names[] = {"english", "french", "german", "italian", "russian"};
    for (const char* name : names) {
      if (!std::ifstream(folder + "/" + name + ".dws").good()) return;
    }
    engine_ = std::make_unique<TIMorphologyEngineFull>();
    dict_ = std::make_unique<TPhraseWordDictionary>();
    dict_->SetMorphologyEngine(engine_.get());
    for (const char* name : names) {
      if (dict_->LoadFromFile(Utf8ToUtf16(folder + "/" + name + ".dws")) != 0) return TearDownTestSuite();
    }
    for (const char* name : names) MarkStopList(*dict_, Utf8ToUtf16(folder + "/stop_" + name + ".txt"));
    dict_->SetDictID(0);  // words added from now on are the text's, as the parser has it
    parser_ = std::make_unique<TITextParsing>();
    parser_->SetAllWords(true);
    parser_->SetDeleteWordWithNumber(true);
    parser_->SetParallelWorking(true);
    parser_->SetPunctuation(true);
    parser_->ProcessedParts().SetInvariant(true);
    parser_->SetWordDictionary(dict_.get());
  }
  static void TearDownTestSuite() {
    parser_.reset();
    if (dict_) dict_->SetMorphologyEngine(nullptr);
    dict_.reset();
    engine_.reset();
  }
  void SetUp() override {
    if (!parser_) {
#if KESTRUNE_SHIPPED_REQUIRED
      FAIL() << "the built dictionaries are missing in " << ShippedFolder();
#else
      GTEST_SKIP() << "no built dictionaries in " << ShippedFolder() << " (the normal build makes them)";
#endif
    }
  }

  // Parses the document and the query as two parts of the feed; the readings
  // of the token in the document and in the query.
  static void ParseFeed(std::u16string_view document, std::u16string_view query, std::u16string_view token,
                        std::vector<TReading>& inDocument, std::vector<TReading>& inQuery) {
    const std::u16string text = FeedPart(document) + FeedPart(query);
    inDocument.clear();
    inQuery.clear();
    ASSERT_EQ(parser_->Parse(text), 0);
    const TParsingText& r = parser_->ParsingText();
    ASSERT_EQ(r.ParagraphCount, 2);
    const int32_t queryStart = r.Sentence(r.Paragraph(1).FirstSentence).FirstWord;
    for (int32_t w = 0; w < r.WordCount; ++w) {
      const TParsingWord& word = r.Word(w);
      const std::u16string_view span = std::u16string_view(text).substr(static_cast<size_t>(word.Start) - 1, word.Length);
      if (platform::WideLowerCase(span) != token) continue;
      (w < queryStart ? inDocument : inQuery).push_back({word.WordId, word.Form});
    }
  }
  static std::string Describe(const TReading& reading) {
    const TWDWord* word = dict_->GetWord(reading.WordId);
    if (word == nullptr) return "none";
    return Utf16ToUtf8(word->GetText()) + " [" + std::to_string(word->GetDictionaryID()) + "] /" +
           std::to_string(reading.Form);
  }
  // The word whose initial form is the text in the dictionary of a language.
  static TWDWord* HeadWord(std::u16string_view text, int32_t language) {
    TWordVariants list;
    TAffixIndexes scratch;
    const int32_t n = dict_->Search(text, list, 0, scratch);
    for (int32_t i = 0; i < n; ++i) {
      TWDWord* word = dict_->GetWord(list[static_cast<size_t>(i)].WordIndex);
      if (list[static_cast<size_t>(i)].Form == 0 && word->GetDictionaryID() == language) return word;
    }
    return nullptr;
  }

  // The reading the parser gives a token (adding it when nothing reads it):
  // its word, or null.
  static TWDWord* Read(std::u16string_view text, int32_t* form = nullptr) {
    TWordVariants list;
    TAffixIndexes scratch;
    if (dict_->Search(text, list, TIWordDictionary::kSearchAdd, scratch) <= 0) return nullptr;
    if (form) *form = list[0].Form;
    return dict_->GetWord(list[0].WordIndex);
  }

  static inline std::unique_ptr<TIMorphologyEngineFull> engine_;
  static inline std::unique_ptr<TPhraseWordDictionary> dict_;
  static inline std::unique_ptr<TITextParsing> parser_;
};

struct TTopic {
  const char* Name;
  const std::vector<test::TNounPair>* Pairs;
};

const TTopic kTopics[] = {{"English beekeeping", &test::EnglishBeekeepingPairs()},
                          {"English sailing", &test::EnglishSailingPairs()},
                          {"Russian beekeeping", &test::RussianBeekeepingPairs()},
                          {"Russian sailing", &test::RussianSailingPairs()},
                          {"French software", &test::FrenchSoftwarePairs()}};

int32_t LanguageOf(const TTopic& topic) {
  return topic.Name[0] == 'E' ? kLangEnglish : topic.Name[0] == 'F' ? kLangFrench : kLangRussian;
}

// Each form of each noun pair, typed alone and after its companion word
// below its topic's document, reads as in the document; so do French words
// spelt like English plurals below a French document.
TEST_F(ShippedParsing, QueryWordsReadAsTheDocumentsDo) {
  struct TRow {
    std::u16string Document;
    std::u16string Query;
    std::u16string Token;
    int32_t Language;
  };
  std::vector<TRow> rows;
  for (const TTopic& topic : kTopics) {
    const std::u16string document = test::DocumentText(*topic.Pairs);
    const int32_t language = LanguageOf(topic);
    for (const test::TNounPair& pair : *topic.Pairs) {
      for (std::u16string_view form : {pair.Singular, pair.Plural}) {
        rows.push_back({document, std::u16string(form), std::u16string(form), language});
        rows.push_back({document, std::u16string(pair.Companion) + u" " + std::u16string(form), std::u16string(form),
                        language});
      }
    }
  }
  const std::u16string french =
      u"Les mites mangent la laine des pulls en hiver. Les tables de la cuisine sont en bois. "
      u"Le capitaine consulte les tables des marées.";
  for (const char16_t* query : {u"mites", u"les mites", u"tables", u"des tables"}) {
    const std::u16string_view q(query);
    rows.push_back({french, std::u16string(q), std::u16string(q.substr(q.rfind(u' ') + 1)), kLangFrench});
  }
  std::vector<TReading> inDocument, inQuery;
  for (const TRow& row : rows) {
    ParseFeed(row.Document, row.Query, row.Token, inDocument, inQuery);
    ASSERT_FALSE(inDocument.empty()) << Utf16ToUtf8(row.Token);
    ASSERT_EQ(inQuery.size(), 1u) << Utf16ToUtf8(row.Query);
    for (const TReading& reading : inDocument) {
      EXPECT_EQ(Describe(inQuery[0]), Describe(reading)) << "query \"" << Utf16ToUtf8(row.Query) << "\"";
    }
    const TWDWord* word = dict_->GetWord(inQuery[0].WordId);
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(word->GetDictionaryID(), row.Language) << Utf16ToUtf8(row.Query) << ": " << Describe(inQuery[0]);
  }
}

// In the documents both forms of a noun read as one word (the plural a form
// of the singular's word), unless the pair says why the lists keep them apart.
TEST_F(ShippedParsing, BothFormsOfANounReachOneWord) {
  std::vector<TReading> singular, plural, query;
  for (const TTopic& topic : kTopics) {
    const std::u16string document = test::DocumentText(*topic.Pairs);
    for (const test::TNounPair& pair : *topic.Pairs) {
      ParseFeed(document, pair.Singular, pair.Singular, singular, query);
      ParseFeed(document, pair.Plural, pair.Plural, plural, query);
      ASSERT_FALSE(singular.empty() || plural.empty()) << Utf16ToUtf8(pair.Singular);
      const bool one = singular[0].WordId == plural[0].WordId;
      EXPECT_EQ(one, pair.Split.empty()) << topic.Name << ": " << Describe(singular[0]) << " and "
                                         << Describe(plural[0]) << (pair.Split.empty() ? "" : "; expected apart: ")
                                         << pair.Split;
      if (one) {
        EXPECT_EQ(singular[0].Form, 0) << Describe(singular[0]);
      }
    }
  }
}

// The lists mark the head words that their sources hold only with capitals,
// none in German (which writes every noun with one).
TEST_F(ShippedParsing, ProperNamesCarryTheirMark) {
  const struct {
    const char16_t* text;
    int32_t language;
    bool properName;
  } names[] = {
      {u"queens", kLangEnglish, true}, {u"combs", kLangEnglish, true},  {u"flowers", kLangEnglish, true},
      {u"paris", kLangEnglish, true},  {u"queen", kLangEnglish, false}, {u"table", kLangEnglish, false},
      {u"table", kLangFrench, false},  {u"haus", kLangGerman, false},   {u"москва", kLangRussian, true},
      {u"пчела", kLangRussian, false},
  };
  for (const auto& row : names) {
    const TWDWord* word = HeadWord(row.text, row.language);
    ASSERT_NE(word, nullptr) << Utf16ToUtf8(row.text);
    EXPECT_EQ(word->IsProperName(), row.properName) << Utf16ToUtf8(row.text);
  }
  int32_t germanNames = 0;
  for (int32_t i = 0; i < dict_->Count(); ++i) {
    const TWDWord* word = dict_->GetWord(i);
    if (word->GetDictionaryID() == kLangGerman && word->IsProperName()) ++germanNames;
  }
  EXPECT_EQ(germanNames, 0);
}

// The stop lists hold the general words of every language, their irregular
// forms included ("мог"), and no reading of a word a person searches for,
// whatever stop word it is a form of or spelled like ("goods", "being" of "bee").
TEST_F(ShippedParsing, StopListsHoldGeneralWordsAndNoWordOfASubject) {
  const struct {
    int32_t language;
    std::vector<std::u16string> subject, general;
  } rows[] = {
      {kLangEnglish,
       {u"goods", u"rights", u"means", u"case", u"cases", u"computer", u"network", u"house", u"music", u"water",
        u"bee", u"doe"},
       {u"many", u"like", u"another", u"every", u"nothing", u"can", u"make", u"being", u"be", u"the"}},
      {kLangRussian,
       {u"жизнь", u"человек", u"люди", u"вид", u"образ", u"данные", u"данных", u"мать", u"путь", u"вода", u"сеть",
        u"тема", u"мыть", u"пот"},
       {u"мог", u"хочет", u"одна", u"одному", u"теми", u"быть", u"тот"}},
      {kLangGerman, {u"weg", u"wege", u"haus", u"wasser", u"stadt"}, {u"hätte", u"gibt", u"konnte", u"bleibt"}},
      {kLangFrench,
       {u"avion", u"somme", u"suivre", u"maison", u"eau", u"ville"},
       {u"autre", u"pouvoir", u"devoir", u"permettre", u"nouveau", u"différent", u"avions", u"été"}},
      {kLangItalian,
       {u"città", u"tempo", u"uomo", u"acqua", u"fosso", u"aglio"},
       {u"altro", u"stesso", u"potere", u"può", u"fossi", u"agli"}},
  };
  for (const auto& row : rows) {
    auto marked = [&](const std::u16string& text) {
      TWordVariants list;
      TAffixIndexes scratch;
      const int32_t n = dict_->Search(text, list, 0, scratch);
      int32_t readings = 0, stopped = 0;
      for (int32_t i = 0; i < n; ++i) {
        const TWDWord* word = dict_->GetWord(list[static_cast<size_t>(i)].WordIndex);
        if (word->GetDictionaryID() != row.language) continue;
        ++readings;
        stopped += (word->GetFlags() & TWDWord::kFlagMark) != 0 ? 1 : 0;
      }
      EXPECT_GT(readings, 0) << Utf16ToUtf8(text);
      return stopped;
    };
    for (const std::u16string& text : row.subject) EXPECT_EQ(marked(text), 0) << Utf16ToUtf8(text);
    for (const std::u16string& text : row.general) EXPECT_GT(marked(text), 0) << Utf16ToUtf8(text);
  }
}

// German compounds that no entry lists read as words of their own whose
// forms are their last part's, from the parts de_DE's compounding flags
// define (a part that only begins compounds is no word alone).
TEST_F(ShippedParsing, GermanCompoundsReadAsWordsWhoseFormsAreTheirLastParts) {
  const struct {
    const char16_t* text;
    const char16_t* word;  // the compound's initial form
    const char16_t* other;  // another form of the same word
  } cases[] = {
      {u"netzwerke", u"netzwerk", u"netzwerk"},
      {u"dateisystem", u"dateisystem", u"dateisysteme"},
      {u"passwörter", u"passwort", u"passworts"},
      {u"bahnhof", u"bahnhof", u"bahnhofs"},
      {u"tankstellen", u"tankstelle", u"tankstelle"},
      {u"arbeitsplätze", u"arbeitsplatz", u"arbeitsplatz"},        // a beginning with its linking -s-
      {u"dateisystemverwaltung", u"dateisystemverwaltung", u"dateisystemverwaltungen"},  // a middle part
  };
  for (const auto& c : cases) {
    int32_t form = -1;
    TWDWord* word = Read(c.text, &form);
    ASSERT_NE(word, nullptr) << Utf16ToUtf8(c.text);
    EXPECT_NE(word->GetAttr1() & TWDWord::kAttr1Compound, 0) << Utf16ToUtf8(c.text);
    EXPECT_EQ(word->GetText(), c.word) << Utf16ToUtf8(c.text);
    EXPECT_EQ(word->GetForm(form), c.text);
    // The other form reads as the same word, found without adding one.
    EXPECT_EQ(Read(c.other), word) << Utf16ToUtf8(c.other);
  }
  // Not a compound: a beginning followed by no word that ends compounds, and
  // a part that only begins compounds, alone.
  TWDWord* plain = Read(u"netzqxw");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetAttr1() & TWDWord::kAttr1Compound, 0);
  EXPECT_EQ(plain->GetGroup(), -1);
  TWordVariants list;
  TAffixIndexes scratch;
  EXPECT_EQ(dict_->Search(u"arbeits", list, 0, scratch), 0);
  // A project keeps a compound as its text and reads it again from its parts.
  ASSERT_GT(dict_->Search(u"arbeitsplätze", list, 0, scratch), 0);
  TWDWord* place = dict_->GetWord(list[0].WordIndex);
  TIWordDictionary own;
  ASSERT_EQ(own.AddWordsFrom(dict_.get(), list[0].WordIndex, list[0].WordIndex), 0);
  ASSERT_EQ(own.Count(), 1);
  EXPECT_EQ(own.GetWord(0)->GetText(), u"arbeitsplatz");
  TIMorphologyEngineFull engine;
  TIWordDictionary reopened;
  reopened.SetMorphologyEngine(&engine);
  ASSERT_EQ(reopened.LoadFromFile(Utf8ToUtf16(test::ShippedFolder() + "/german.dws")), 0);
  TWDWord* again = reopened.GetWord(reopened.AddOwnWord(own.GetWord(0)->GetText()));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->FormCount(), place->FormCount());
  EXPECT_EQ(again->GetForm(1), place->GetForm(1));
  reopened.SetMorphologyEngine(nullptr);
  // A word the source lists stays that word.
  TWDWord* platz = Read(u"platz");
  ASSERT_NE(platz, nullptr);
  EXPECT_EQ(platz->GetAttr1() & TWDWord::kAttr1Compound, 0);
}

// One word, one lexeme: the German forms de_DE writes as entries of their own
// read as their word, a derivation stays a word of its own; a French noun and
// adjective of one text are one word.
TEST_F(ShippedParsing, FormsReadAsTheirWord) {
  const struct {
    const char16_t* text;
    const char16_t* word;  // the initial form of the word it reads as
  } cases[] = {
      {u"plätze", u"platz"},        {u"wörter", u"wort"},    {u"höfe", u"hof"},      // plurals with an umlaut
      {u"namen", u"name"},                                                            // a weak noun's plural
      {u"enthält", u"enthalten"},   {u"enthältst", u"enthalten"},                     // a strong verb's present
      {u"gelegt", u"legen"},        {u"gelegte", u"legen"},                           // a participle
      {u"neuer", u"neu"},                                                             // an entry of one form
      {u"verwaltung", u"verwaltung"}, {u"unabhängig", u"unabhängig"},                 // derivations
      {u"vides", u"vide"},
  };
  for (const auto& c : cases) {
    TWordVariants list;
    TAffixIndexes scratch;
    const int32_t n = dict_->Search(c.text, list, 0, scratch);
    ASSERT_GT(n, 0) << Utf16ToUtf8(c.text);
    std::set<std::u16string> words;
    for (int32_t i = 0; i < n; ++i) words.insert(dict_->GetWord(list[i].WordIndex)->GetText());
    EXPECT_TRUE(words.count(c.word)) << Utf16ToUtf8(c.text) << " should read as " << Utf16ToUtf8(c.word);
    EXPECT_FALSE(words.count(c.text) && std::u16string(c.text) != c.word) << Utf16ToUtf8(c.text) << " is a word apart";
  }
  TWordVariants list;
  TAffixIndexes scratch;
  const int32_t n = dict_->Search(u"vide", list, 0, scratch);
  int32_t heads = 0;
  for (int32_t i = 0; i < n; ++i) {
    heads += list[i].Form == 0 && dict_->GetWord(list[i].WordIndex)->GetDictionaryID() == kLangFrench ? 1 : 0;
  }
  EXPECT_EQ(heads, 1) << "vide: the adjective and the noun are one word";
}

}  // namespace
}  // namespace kestrune
