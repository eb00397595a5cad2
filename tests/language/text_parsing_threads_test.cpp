// A text read on several threads parses as one pass parses it: every field of
// the result, the statistics, the readings kept for a query, and the words the
// dictionary gains (their number, ids, texts and flags) and the counters the
// weighting writes into its words.
//
// Each thread count starts from fresh dictionaries, the shipped English and
// Russian ones loaded as the program loads them, and parses the whole table in
// order, so that words added by one text are there for the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "language/morphology_engine_full.h"
#include "language/phrase_word_dictionary.h"
#include "language/stop_list.h"
#include "language/text_parsing.h"
#include "platform/text.h"
#include "tests/support/shipped_folder.h"
#include "tests/support/temp_dir.h"

namespace kestrune {
namespace {

using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;

// A part of the network's feed: one line ended as every part is.
std::u16string FeedPart(std::u16string_view text) { return std::u16string(text) + u". \r\n\r\n"; }

// The entries of a fortune file ("%" lines between them), at most `most`.
std::vector<std::string> Fortunes(const std::string& path, size_t most) {
  std::vector<std::string> entries;
  std::istringstream in(test::ReadFileBytes(path));
  std::string line;
  std::string entry;
  while (std::getline(in, line) && entries.size() < most) {
    if (line == "%") {
      if (!entry.empty()) entries.push_back(entry);
      entry.clear();
    } else {
      entry += line + "\n";
    }
  }
  return entries;
}

// The feed of a search: per fortune a title (its first line), an annotation
// (the rest) and an address, then the query. queryStart: where it begins.
std::u16string FeedOf(const std::vector<std::string>& fortunes, std::u16string_view query, size_t& queryStart) {
  std::u16string text;
  for (size_t i = 0; i < fortunes.size(); ++i) {
    const std::u16string fortune = Utf8ToUtf16(fortunes[i]);
    const size_t cut = fortune.find(u'\n');
    std::u16string annotation = fortune.substr(cut + 1);
    std::replace(annotation.begin(), annotation.end(), u'\n', u' ');
    std::replace(annotation.begin(), annotation.end(), u'\t', u' ');
    text += FeedPart(fortune.substr(0, cut));
    text += FeedPart(annotation);
    text += FeedPart(u"http://example.org/page-" + Utf8ToUtf16(std::to_string(i)) + u".html");
  }
  queryStart = text.size();
  text += FeedPart(query);
  return text;
}

// Paragraphs that repeat a few made-up words in changing case and company, so
// that a word the first range adds is met again in every later range.
std::u16string Repeating(std::u16string_view sentence, int32_t times) {
  std::u16string text;
  const char16_t* const extra[] = {u"Zorblax", u"quendor", u"FROBOZZ", u"grue", u"Zork-mid", u"Flathead"};
  for (int32_t i = 0; i < times; ++i) {
    text += sentence;
    text += u" ";
    text += extra[i % 6];
    text += u" and ";
    text += extra[(i * 5 + 1) % 6];
    text += u".\n\n";
  }
  return text;
}

enum class TSettings { Session, Plain, Forms, Numerals };

void Apply(TSettings settings, TITextParsing& parser) {
  switch (settings) {
    case TSettings::Session:
    case TSettings::Forms:
      parser.SetAllWords(true);
      parser.SetDeleteWordWithNumber(true);
      parser.SetParallelWorking(true);
      parser.SetPunctuation(true);
      parser.ProcessedParts().SetInvariant(true);
      parser.SetianwWord(settings == TSettings::Forms);
      break;
    case TSettings::Plain:
      parser.SetProcessNewWords(true);
      break;
    case TSettings::Numerals:
      parser.SetDeleteLastNumeral(true);
      parser.SetNumeralMacro(true);
      parser.SetRecognizeFormula(true);
      parser.SetRecognizePathes(true);
      parser.ProcessedParts().SetNumeral(true);
      break;
  }
}

struct TCase {
  const char* Name;
  std::function<std::u16string(size_t& queryStart)> Text;  // queryStart npos: no query
  TSettings Settings;
};

const std::string& FortunesDir() {
  static const std::string dir = KESTRUNE_FORTUNES_DIR;
  return dir;
}

const std::vector<TCase>& Cases() {
  static const std::vector<TCase> cases = {
      {"English fortunes with a query",
       [](size_t& q) { return FeedOf(Fortunes(FortunesDir() + "/fortunes", 400), u"love and money", q); },
       TSettings::Session},
      {"English literature, plain settings",
       [](size_t& q) {
         q = std::u16string::npos;
         return FeedOf(Fortunes(FortunesDir() + "/literature", 200), u"", q);
       },
       TSettings::Plain},
      {"English riddles, word forms told apart",
       [](size_t& q) { return FeedOf(Fortunes(FortunesDir() + "/riddles", 200), u"Riddles of the well-known", q); },
       TSettings::Forms},
      {"Russian fortunes with a query",
       [](size_t& q) { return FeedOf(Fortunes(FortunesDir() + "/ru/2001.03", 300), u"любовь и деньги", q); },
       TSettings::Session},
      {"unknown words repeated across ranges",
       [](size_t& q) {
         q = std::u16string::npos;
         return Repeating(u"The Quendor of Zorblax met a grue in Frobozz", 120);
       },
       TSettings::Session},
      {"unknown words repeated, plain settings",
       [](size_t& q) {
         q = std::u16string::npos;
         return Repeating(u"Zorblaxes QUENDORS grues", 120);
       },
       TSettings::Plain},
      {"hyphenated words",
       [](size_t& q) {
         std::u16string text;
         for (int32_t i = 0; i < 80; ++i) {
           text += u"A well-known zork-mid fellow, a so-called blorf-ish mid-air Grue-Eater: self-made and "
                   u"re-read.\r\nIt is a state-of-the-art x-ray of well-\nknown things, a Grue-eater-\nfellow "
                   u"and blorf-ish-\nthings.\n\n";
         }
         q = text.size();
         return text + FeedPart(u"well-known zork-mid");
       },
       TSettings::Forms},
      {"numerals and addresses",
       [](size_t& q) {
         std::u16string text;
         for (int32_t i = 0; i < 80; ++i) {
           text += u"In 1990s the 3.14 of x86-64 rose 42 times, COVID-19 and B52s at www.zork-mid.org/a-b, "
                   u"10:30 or 2*3^4 and mp3 files; C:\\games\\zork1.exe ran in 1980.\n\n";
         }
         q = std::u16string::npos;
         return text;
       },
       TSettings::Numerals},
      {"capitalised names with a query",
       [](size_t& q) {
         std::u16string text;
         for (int32_t i = 0; i < 80; ++i) {
           text += FeedPart(u"Paris and London met Moscow in Rome; paris is no rome, said Zorblax of Quendor");
           text += FeedPart(u"The TURNER painted Bath, and a turner made a bath for Mr. Smith in Reading");
         }
         q = text.size();
         return text + FeedPart(u"paris turner Reading zorblax");
       },
       TSettings::Session},
  };
  return cases;
}

// Fresh dictionaries as the program loads them: the English and Russian word
// files into one phrase dictionary, their stop lists marked.
struct TDictionaries {
  std::unique_ptr<TIMorphologyEngineFull> Engine = std::make_unique<TIMorphologyEngineFull>();
  std::unique_ptr<TPhraseWordDictionary> Words = std::make_unique<TPhraseWordDictionary>();
  bool Loaded = false;
  TDictionaries() {
    Words->SetMorphologyEngine(Engine.get());
    for (const char* name : {"english", "russian"}) {
      if (Words->LoadFromFile(Utf8ToUtf16(test::ShippedFolder() + "/" + name + ".dws")) != 0) return;
    }
    for (const char* name : {"english", "russian"}) {
      MarkStopList(*Words, Utf8ToUtf16(test::ShippedFolder() + "/stop_" + name + ".txt"));
    }
    Loaded = true;
  }
  ~TDictionaries() { Words->SetMorphologyEngine(nullptr); }
};

// Everything a parse leaves, one fact a line.
std::vector<std::string> Dump(TITextParsing& parser, const TITextParsing::TTextReadings& kept, bool withKept) {
  std::vector<std::string> out;
  auto line = [&out](const std::string& name, std::initializer_list<int64_t> values) {
    std::string text = name;
    for (const int64_t value : values) text += " " + std::to_string(value);
    out.push_back(text);
  };
  const TParsingText& r = parser.ParsingText();
  line("counts", {r.ParagraphCount, r.SentenceCount, r.WordCount, r.VariantCount});
  for (int32_t i = 0; i < r.ParagraphCount; ++i) {
    const TParsingParagraph& p = r.Paragraph(i);
    line("paragraph " + std::to_string(i), {p.Reserved1, p.SentenceCount, p.FirstSentence, p.Reserved2});
  }
  for (int32_t i = 0; i < r.SentenceCount; ++i) {
    const TParsingSentence& s = r.Sentence(i);
    line("sentence " + std::to_string(i), {s.Start, s.Length, s.Empty, s.WordCount, s.FirstWord, s.Reserved});
  }
  for (int32_t i = 0; i < r.WordCount; ++i) {
    const TParsingWord& w = r.Word(i);
    line("word " + std::to_string(i),
         {w.Start, w.Length, w.Flags, w.Form, w.VariantCount, w.FirstVariant, w.Reserved, w.WordId});
  }
  for (int32_t i = 0; i < r.VariantCount; ++i) {
    const TWordVariant& v = r.Variant(i);
    line("variant " + std::to_string(i), {v.WordIndex, v.Form, v.Weight});
  }
  for (const TLanguage& language : parser.Languages()) {
    line("language", {language.ID, language.Count, static_cast<int64_t>(language.Percent * 1e6)});
  }
  line("statistics", {parser.LanguagesCount(), parser.SentencesCount(), parser.CountedWords(), parser.DistinctWords(),
                      parser.ParagraphsCount(), parser.LinesCount(), parser.DominantLanguage(),
                      parser.NewWordsCount(), parser.UnknownWordsCount()});
  if (!withKept) return out;
  line("kept", {kept.Valid, kept.Language});
  for (const int32_t weight : kept.LanguageWeights) line("kept weight", {weight});
  std::vector<std::pair<int32_t, int32_t>> counters(kept.Counters.begin(), kept.Counters.end());
  std::sort(counters.begin(), counters.end());
  for (const auto& [word, counter] : counters) line("kept counter", {word, counter});
  std::vector<std::pair<int32_t, TITextParsing::TNameCases>> names(kept.NameCases.begin(), kept.NameCases.end());
  std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [word, cases] : names) line("kept name", {word, cases.LowerCase, cases.Capitals});
  for (const auto& [readings, taken] : kept.Readings) {
    std::string key = "kept readings";
    for (const int32_t value : readings) key += " " + std::to_string(value);
    for (const auto& [index, tokens] : taken) line(key, {index, tokens});
  }
  return out;
}

// The dictionary after the parses: its count, the words it gained and the
// counters and flags of all its words.
std::vector<std::string> DumpDictionary(TIWordDictionary& words, int32_t loaded) {
  std::vector<std::string> out{"count " + std::to_string(words.Count())};
  for (int32_t i = 0; i < words.Count(); ++i) {
    const TWDWord* word = words.GetWord(i);
    std::string text = "word " + std::to_string(i) + " " + std::to_string(word->GetFlags()) + " " +
                       std::to_string(word->GetWeight());
    if (i >= loaded) {
      text += " " + Utf16ToUtf8(word->GetStoredText()) + " " + std::to_string(word->GetPartOfSpeech()) + " " +
              std::to_string(word->GetGroup()) + " " + std::to_string(word->GetDictionaryID()) + " " +
              std::to_string(word->GetAttr1()) + " " + std::to_string(word->GetAttr2());
    }
    out.push_back(text);
  }
  return out;
}

// The first line where two dumps differ, or empty when they are equal.
std::string FirstDifference(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
  const size_t n = std::min(expected.size(), actual.size());
  for (size_t i = 0; i < n; ++i) {
    if (expected[i] != actual[i]) return "expected \"" + expected[i] + "\", got \"" + actual[i] + "\"";
  }
  if (expected.size() != actual.size()) {
    return std::to_string(expected.size()) + " lines expected, " + std::to_string(actual.size()) + " got";
  }
  return std::string();
}

struct TRun {
  std::vector<std::vector<std::string>> PerCase;
  std::vector<std::string> Dictionary;
};

// Parses every case in order on fresh dictionaries with `threads` threads
// (from 2 on, every text takes the threads whatever its size).
bool ParseAll(int32_t threads, TRun& run) {
  TDictionaries dictionaries;
  if (!dictionaries.Loaded) return false;
  const int32_t loaded = dictionaries.Words->Count();
  for (const TCase& entry : Cases()) {
    TITextParsing parser;
    Apply(entry.Settings, parser);
    parser.SetWordDictionary(dictionaries.Words.get());
    parser.SetThreads(threads);
    if (threads > 1) parser.SetParallelThreshold(0);
    size_t queryStart = std::u16string::npos;
    const std::u16string text = entry.Text(queryStart);
    TITextParsing::TTextReadings kept;
    const bool query = queryStart != std::u16string::npos;
    EXPECT_EQ(query ? parser.ParseWithQuery(text, queryStart, &kept) : parser.Parse(text), 0) << entry.Name;
    EXPECT_EQ(parser.RangesRead(), std::min(threads, parser.ParsingText().ParagraphCount)) << entry.Name;
    run.PerCase.push_back(Dump(parser, kept, query));
  }
  EXPECT_GT(dictionaries.Words->Count(), loaded + 20) << "the texts add words";
  run.Dictionary = DumpDictionary(*dictionaries.Words, loaded);
  return true;
}

TEST(TextParsingInThreads, EveryTextParsesAsInOnePass) {
  if (!std::ifstream(FortunesDir() + "/fortunes").good() || !std::ifstream(FortunesDir() + "/ru/2001.03").good()) {
    GTEST_SKIP() << "no fortunes in " << FortunesDir();
  }
  TRun single;
  if (!ParseAll(1, single)) {
#if KESTRUNE_SHIPPED_REQUIRED
    FAIL() << "the built dictionaries are missing in " << test::ShippedFolder();
#else
    GTEST_SKIP() << "no built dictionaries in " << test::ShippedFolder();
#endif
  }
  // The table reads real text and the made-up words enough to matter.
  for (size_t c = 0; c < Cases().size(); ++c) {
    EXPECT_GT(single.PerCase[c].size(), 500u) << Cases()[c].Name;
  }
  EXPECT_GT(single.Dictionary.size(), static_cast<size_t>(0));
  for (const int32_t threads : {2, 3, 8}) {
    TRun parallel;
    ASSERT_TRUE(ParseAll(threads, parallel));
    for (size_t c = 0; c < Cases().size(); ++c) {
      EXPECT_EQ(FirstDifference(single.PerCase[c], parallel.PerCase[c]), "")
          << Cases()[c].Name << ", " << threads << " threads";
    }
    EXPECT_EQ(FirstDifference(single.Dictionary, parallel.Dictionary), "") << "the dictionary, " << threads << " threads";
  }
}

}  // namespace
}  // namespace kestrune
