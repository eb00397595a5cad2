// Two parsers with ParallelWorking share one dictionary (no engine) and parse
// the same texts at once, adding the words they do not know: both get the
// same words, and neither writes the other's counters. One parser reads a
// text on four threads over a dictionary with a morphology engine, in both
// index kinds, as one pass reads it.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "language/morphology_engine_full.h"
#include "language/text_parsing.h"
#include "language/word_dictionary.h"
#include "tests/language/morphology_test_support.h"

namespace kestrune {
namespace {

// Writes n in base 26, least significant digit first, with letters a to z: 0 gives "a" and 27
// gives "bb" (27 % 26 = 1, then 27 / 26 = 1). Different numbers give different texts, so each text
// brings made-up words.
std::u16string Number(int32_t n) {
  std::u16string text;
  do {
    text.push_back(static_cast<char16_t>(u'a' + n % 26));
    n /= 26;
  } while (n != 0);
  return text;
}

// Either parser may be the first to add a new word. The other then finds that same entry, so a
// word's id does not depend on which thread added it, and both result lists must match.
TEST(TextParsingThreads, ParsersSharingADictionaryAgree) {
  TIWordDictionary dictionary;
  for (const char16_t* word : {u"the", u"common", u"words", u"walk", u"here"}) dictionary.AddWord(word, 0, -1);
  // The mark shows up in the Flags that both parsers record for "the".
  dictionary.MarkWord(u"the");
  std::vector<std::u16string> texts;
  for (int32_t i = 0; i < 400; ++i) {
    texts.push_back(u"The common words walk here. New " + Number(i * 7) + u" and " + Number(i * 13) +
                    u", more " + Number(i) + u"!\n\nSecond paragraph " + Number(i * 3) + u" here.");
  }
  auto run = [&](std::vector<int32_t>& out, bool reversed) {
    TITextParsing parser;
    parser.SetWordDictionary(&dictionary);
    parser.SetParallelWorking(true);
    parser.SetAllWords(true);
    parser.SetPunctuation(true);
    std::vector<std::vector<int32_t>> perText(texts.size());
    for (size_t k = 0; k < texts.size(); ++k) {
      // With reversed set, the parse order runs backward (k = 0 parses text 399), so the two
      // threads add the new words in different orders.
      const size_t i = reversed ? texts.size() - 1 - k : k;
      ASSERT_EQ(parser.Parse(texts[i]), 0);
      const TParsingText& r = parser.ParsingText();
      for (int32_t w = 0; w < r.WordCount; ++w) {
        perText[i].push_back(r.Word(w).WordId);
        perText[i].push_back(r.Word(w).Flags);
      }
    }
    // Results are joined in text order rather than parse order, so the forward run and the
    // reversed run line up entry by entry.
    for (const auto& ids : perText) out.insert(out.end(), ids.begin(), ids.end());
  };
  std::vector<int32_t> a;
  std::vector<int32_t> b;
  // std::ref makes the lambda fill a and b themselves and not copies of them.
  std::thread first(run, std::ref(a), false);
  std::thread second(run, std::ref(b), true);
  first.join();
  second.join();
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, b);
}

// The words of a parse: id, form, flags and readings, with the dictionary's
// count after it.
std::vector<int32_t> ParseOnThreads(bool fastSpeed, int32_t threads, const std::u16string& text) {
  TIMorphologyEngineFull engine;
  const int32_t verb = test::AddParadigm(engine, {{u"", u""}, {u"", u"s"}, {u"", u"ed"}, {u"", u"ing"}});
  const int32_t noun = test::AddParadigm(engine, {{u"", u""}, {u"", u"s"}});
  const int32_t go = test::AddParadigm(engine, {{u"", u"go"}, {u"", u"went"}, {u"", u"gone"}, {u"", u"goes"}});
  TIWordDictionary dictionary;
  dictionary.SetFastSpeed(fastSpeed);
  dictionary.SetMorphologyEngine(&engine);
  for (const char16_t* stem : {u"walk", u"talk", u"jump", u"paint"}) dictionary.AddWord(stem, 1, verb);
  for (const char16_t* stem : {u"house", u"walk", u"paint", u"tree"}) dictionary.AddWord(stem, 3, noun);
  // A word with no stem text whose forms are the whole words "go", "went", "gone" and "goes".
  dictionary.AddWord(u"", 1, go);
  dictionary.AddWord(u"the", 0, -1);
  TITextParsing parser;
  parser.SetWordDictionary(&dictionary);
  parser.SetAllWords(true);
  parser.SetParallelWorking(true);
  parser.SetThreads(threads);
  // A threshold of 0 sends even a short text to the threads, so the range count equals threads, as
  // the next check requires.
  parser.SetParallelThreshold(0);
  EXPECT_EQ(parser.Parse(text), 0);
  EXPECT_EQ(parser.RangesRead(), threads);
  const TParsingText& r = parser.ParsingText();
  // The dictionary count comes first, so any words the parse added must match too. Then come one
  // block per word and one index per reading.
  std::vector<int32_t> out{dictionary.Count(), r.WordCount, r.VariantCount};
  for (int32_t w = 0; w < r.WordCount; ++w) {
    const TParsingWord& word = r.Word(w);
    out.insert(out.end(), {word.WordId, word.Form, word.Flags, word.Start, word.Length, word.VariantCount});
  }
  for (int32_t v = 0; v < r.VariantCount; ++v) out.push_back(r.Variant(v).WordIndex);
  dictionary.SetMorphologyEngine(nullptr);
  return out;
}

TEST(TextParsingThreads, FourThreadsReadAsOnePass) {
  std::u16string text;
  for (int32_t i = 0; i < 200; ++i) {
    text += u"The walkers walked; trees went walking, house-painting and " + Number(i * 7) + u" talks.\n\n" +
            u"Paints go, " + Number(i % 13) + u" jumps and the " + Number(i) + u"-tree gone.\n\n";
  }
  // false builds the tree index and true builds the ternary one, as the failure message names
  // them. Each mode needs its own one-thread baseline.
  for (const bool fastSpeed : {false, true}) {
    const std::vector<int32_t> one = ParseOnThreads(fastSpeed, 1, text);
    const std::vector<int32_t> four = ParseOnThreads(fastSpeed, 4, text);
    EXPECT_GT(one.size(), 2000u);
    EXPECT_EQ(one, four) << (fastSpeed ? "ternary index" : "tree index");
  }
}

}  // namespace
}  // namespace kestrune
