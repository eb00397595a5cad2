// The German and French dictionaries the program ships, as the build made
// them, read as the parser reads a text: German compounds that no entry lists
// read as words of their own whose forms are their last part's, from the parts
// de_DE's compounding flags define (a part that only begins compounds is no
// word alone), and forms read as their word.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "language/morphology_engine_full.h"
#include "language/word_dictionary.h"
#include "platform/text.h"
#include "tests/support/shipped_folder.h"

namespace kestrune {
namespace {

using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;

class ShippedGermanFrench : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string folder = test::ShippedFolder();
    if (!std::ifstream(folder + "/german.dws").good()) {
#if KESTRUNE_SHIPPED_REQUIRED
      FAIL() << "the built dictionaries are missing in " << folder;
#else
      GTEST_SKIP() << "no built dictionaries in " << folder << " (the normal build makes them)";
#endif
    }
    dict_.SetMorphologyEngine(&engine_);
    for (const char* name : {"german", "french"}) {
      ASSERT_EQ(dict_.LoadFromFile(Utf8ToUtf16(folder + "/" + name + ".dws")), 0) << name;
    }
    dict_.SetDictID(0);  // words added from now on are the text's, as the parser has it
  }
  void TearDown() override { dict_.SetMorphologyEngine(nullptr); }

  // The reading the parser gives a token (adding it when nothing reads it):
  // its word, or null.
  TWDWord* Read(std::u16string_view text, int32_t* form = nullptr) {
    TWordVariants list;
    TAffixIndexes scratch;
    if (dict_.Search(text, list, TIWordDictionary::kSearchAdd, scratch) <= 0) return nullptr;
    if (form) *form = list[0].Form;
    return dict_.GetWord(list[0].WordIndex);
  }
  int32_t Found(std::u16string_view text) {
    TWordVariants list;
    TAffixIndexes scratch;
    return dict_.Search(text, list, 0, scratch);
  }

  TIMorphologyEngineFull engine_;
  TIWordDictionary dict_;
};

TEST_F(ShippedGermanFrench, GermanCompoundsReadAsWordsWhoseFormsAreTheirLastParts) {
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
  EXPECT_EQ(Found(u"arbeits"), 0);
  // A project keeps a compound as its text and reads it again from its parts.
  TWordVariants list;
  TAffixIndexes scratch;
  ASSERT_GT(dict_.Search(u"arbeitsplätze", list, 0, scratch), 0);
  TWDWord* place = dict_.GetWord(list[0].WordIndex);
  TIWordDictionary own;
  ASSERT_EQ(own.AddWordsFrom(&dict_, list[0].WordIndex, list[0].WordIndex), 0);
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
TEST_F(ShippedGermanFrench, FormsReadAsTheirWord) {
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
    const int32_t n = dict_.Search(c.text, list, 0, scratch);
    ASSERT_GT(n, 0) << Utf16ToUtf8(c.text);
    std::set<std::u16string> words;
    for (int32_t i = 0; i < n; ++i) words.insert(dict_.GetWord(list[i].WordIndex)->GetText());
    EXPECT_TRUE(words.count(c.word)) << Utf16ToUtf8(c.text) << " should read as " << Utf16ToUtf8(c.word);
    EXPECT_FALSE(words.count(c.text) && std::u16string(c.text) != c.word) << Utf16ToUtf8(c.text) << " is a word apart";
  }
  TWordVariants list;
  TAffixIndexes scratch;
  const int32_t n = dict_.Search(u"vide", list, 0, scratch);
  int32_t heads = 0;
  for (int32_t i = 0; i < n; ++i) heads += list[i].Form == 0 ? 1 : 0;
  EXPECT_EQ(heads, 1) << "vide: the adjective and the noun are one word";
}

}  // namespace
}  // namespace kestrune
