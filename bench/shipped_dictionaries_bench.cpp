// The shipped dictionaries and lexicons beside Hunspell (libhunspell) on the
// same sources, in the same run:
//   - load: our LoadFromFile of a language's .dws (with its .drmp) against
//     constructing Hunspell from its .aff and .dic;
//   - look-up: our Search (flag 0) of every word token of a real text in that
//     language, lower-cased as the parser looks it up, and the same as the
//     parser reads them (kSearchAdd: unknown texts added, compounds read as
//     words of their own), against Hunspell's stem() of the same tokens as
//     they stand in the text.
// The texts, from Debian's packages: English fortunes-min, Russian
// fortunes-ru, German fortunes-de, and in German, French and Italian the
// help texts and nations' legends of Freeciv (freeciv-data's catalogues) and
// the Debian project's history (debian-history); Italian also fortunes-it.
// Before the Google Benchmark runs (English) it prints the coverage: the share
// of word tokens of each language's text for which that language's loaded
// dictionary finds at least one reading, beside the share Hunspell's spell()
// accepts (a token counts as ours when the parser reads it as a word of the
// dictionary or a compound of its parts). After them each operation of each language is timed again three
// times and the fastest runs give the printed ratios (ours / Hunspell's: 1.00
// or less meets the target).
#include <benchmark/benchmark.h>
#include <hunspell/hunspell.hxx>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "language/morphology_engine_full.h"
#include "language/text_parsing_chars.h"
#include "language/word_dictionary.h"
#include "platform/text.h"
#include "tests/support/message_catalogue.h"

namespace {

using kestrune::TAffixIndexes;
using kestrune::TIMorphologyEngineFull;
using kestrune::TIWordDictionary;
using kestrune::TWordVariants;

const std::string kDictionaries = KESTRUNE_SHIPPED_DICTIONARIES;
const std::string kHunspell = KESTRUNE_HUNSPELL_DIR;
const std::string kFortunes = KESTRUNE_FORTUNES_DIR;
constexpr size_t kMaxRussianTokens = 300000;

// The parser's separators and control characters (the hyphen included:
// Hunspell checks the parts of a hyphenated word, and the parser looks the
// parts up when the whole is not a word).
bool IsSeparator(char16_t c) { return c < 32 || kestrune::parsing::IsSeparator(c); }

// The word tokens of a text: runs between separators, without those that
// hold a digit or an underscore (the parser drops them).
struct TTokens {
  std::vector<std::string> Original;     // UTF-8, as in the text (Hunspell's input)
  std::vector<std::u16string> Lower;     // as the parser looks them up
};

void AddTokens(const std::string& bytes, TTokens& tokens, size_t limit) {
  const std::u16string text = kestrune::platform::Utf8ToUtf16(bytes);
  size_t i = 0;
  while (i < text.size() && tokens.Lower.size() < limit) {
    while (i < text.size() && IsSeparator(text[i])) ++i;
    const size_t start = i;
    bool keep = true;
    while (i < text.size() && !IsSeparator(text[i])) {
      if ((text[i] >= u'0' && text[i] <= u'9') || text[i] == u'_') keep = false;
      ++i;
    }
    if (i > start && keep) {
      const std::u16string_view token(text.data() + start, i - start);
      tokens.Original.push_back(kestrune::platform::Utf16ToUtf8(token));
      tokens.Lower.push_back(kestrune::platform::WideLowerCase(token));
    }
  }
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The files of a folder, sorted, without the fortune files' indexes and
// their duplicates under .u8.
std::vector<std::string> FilesOf(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.is_regular_file() && entry.path().extension() != ".dat" && entry.path().extension() != ".u8") {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The text of an HTML page without its markup.
std::string PageText(const std::string& path) {
  static const std::regex kMarkup("<[^>]*>|&[#a-zA-Z0-9]+;");
  return std::regex_replace(ReadAll(path), kMarkup, " ");
}

struct TLanguage {
  const char* Name;
  const char* Code;       // de, fr, ...
  const char* File;       // our dictionary's file name
  const char* Hunspell;   // Hunspell's dictionary
  const char* Sources;    // the texts, for the table
};

const TLanguage kLanguages[] = {
    {"English", "en", "english", "en_US", "fortunes-min"},
    {"Russian", "ru", "russian", "ru_RU", "fortunes-ru"},
    {"German", "de", "german", "de_DE", "fortunes-de, Freeciv, debian-history"},
    {"French", "fr", "french", "fr", "Freeciv, debian-history"},
    {"Italian", "it", "italian", "it_IT", "fortunes-it, Freeciv, debian-history"},
};

TTokens ReadTokens(const std::string& code) {
  TTokens t;
  if (code == "en") {
    for (const char* name : {"fortunes", "literature", "riddles"}) AddTokens(ReadAll(kFortunes + "/" + name), t, SIZE_MAX);
    return t;
  }
  if (code == "ru") {
    for (const std::string& file : FilesOf(kFortunes + "/ru")) AddTokens(ReadAll(file), t, kMaxRussianTokens);
    return t;
  }
  if (code == "de" || code == "it") {
    for (const std::string& file : FilesOf(kFortunes + "/" + code)) AddTokens(ReadAll(file), t, SIZE_MAX);
  }
  for (const char* domain : {"core", "nations"}) {
    const std::string catalogue = "/usr/share/locale/" + code + "/LC_MESSAGES/freeciv-" + domain + ".mo";
    for (const std::string& message : kestrune::test::CatalogueMessages(catalogue, false)) {
      AddTokens(message, t, SIZE_MAX);
    }
  }
  for (const std::string& file : FilesOf("/usr/share/doc/debian-history/docs")) {
    if (file.size() > 8 && file.compare(file.size() - 8, 8, "." + code + ".html") == 0) {
      AddTokens(PageText(file), t, SIZE_MAX);
    }
  }
  return t;
}

const TTokens& TokensOf(const std::string& code) {
  static std::map<std::string, TTokens> cache;
  auto it = cache.find(code);
  if (it == cache.end()) it = cache.emplace(code, ReadTokens(code)).first;
  return it->second;
}

const TTokens& EnglishTokens() { return TokensOf("en"); }

// Our dictionaries as the program loads them.
struct TOurs {
  TIMorphologyEngineFull Engine;
  TIWordDictionary Dictionary;
  int32_t Result = -1;
  explicit TOurs(const std::vector<std::string>& names) {
    Dictionary.SetMorphologyEngine(&Engine);
    for (const std::string& name : names) {
      Result = Dictionary.LoadFromFile(kestrune::platform::Utf8ToUtf16(kDictionaries + "/" + name + ".dws"));
      if (Result != 0) break;
    }
  }
  ~TOurs() { Dictionary.SetMorphologyEngine(nullptr); }
};

std::unique_ptr<Hunspell> NewHunspell(const std::string& name) {
  return std::make_unique<Hunspell>((kHunspell + "/" + name + ".aff").c_str(),
                                    (kHunspell + "/" + name + ".dic").c_str());
}

int64_t SearchAll(TIWordDictionary& dictionary, const TTokens& tokens) {
  TWordVariants list;
  TAffixIndexes scratch;
  int64_t found = 0;
  for (const std::u16string& token : tokens.Lower) {
    if (dictionary.Search(token, list, 0, scratch) > 0) ++found;
  }
  return found;
}

// As the parser looks tokens up: a text no word reads as is added, a
// compound as a word of its own. The tokens read as a word of the dictionary
// or a compound of its parts.
int64_t ReadAll(TIWordDictionary& dictionary, const TTokens& tokens) {
  dictionary.SetDictID(0);
  TWordVariants list;
  TAffixIndexes scratch;
  int64_t found = 0;
  for (const std::u16string& token : tokens.Lower) {
    const int32_t n = dictionary.Search(token, list, TIWordDictionary::kSearchAdd, scratch);
    for (int32_t i = 0; i < n; ++i) {
      const kestrune::TWDWord* word = dictionary.GetWord(list[static_cast<size_t>(i)].WordIndex);
      if (word && (word->GetDictionaryID() != 0 || (word->GetAttr1() & kestrune::TWDWord::kAttr1Compound) != 0)) {
        ++found;
        break;
      }
    }
  }
  return found;
}

int64_t StemAll(Hunspell& hunspell, const TTokens& tokens) {
  int64_t found = 0;
  for (const std::string& token : tokens.Original) {
    if (!hunspell.stem(token).empty()) ++found;
  }
  return found;
}

int64_t SpellAll(Hunspell& hunspell, const TTokens& tokens) {
  int64_t found = 0;
  for (const std::string& token : tokens.Original) {
    if (hunspell.spell(token)) ++found;
  }
  return found;
}

bool PrintCoverage() {
  std::printf("Coverage: word tokens that the language's loaded dictionary reads as one of its words or a compound\n"
              "of its parts, as the parser looks them up, beside those Hunspell accepts (spell), on the same tokens:\n");
  for (const TLanguage& language : kLanguages) {
    TOurs ours({language.File});
    if (ours.Result != 0) {
      std::printf("the shipped dictionary %s in %s does not load (%d)\n", language.File, kDictionaries.c_str(),
                  ours.Result);
      return false;
    }
    const TTokens& tokens = TokensOf(language.Code);
    if (tokens.Lower.empty()) {
      std::printf("no %s text (%s): scripts/install-deps.sh test\n", language.Name, language.Sources);
      return false;
    }
    auto hunspell = NewHunspell(language.Hunspell);
    const double total = static_cast<double>(tokens.Lower.size());
    const double our = 100.0 * static_cast<double>(ReadAll(ours.Dictionary, tokens)) / total;
    const double their = 100.0 * static_cast<double>(SpellAll(*hunspell, tokens)) / total;
    std::printf("  %-8s (%s, %zu tokens): ours %.2f%%, Hunspell %.2f%% (difference %+.2f points; target >= 0)\n",
                language.Name, language.Sources, tokens.Lower.size(), our, their, our - their);
  }
  return true;
}

void BM_Ours_LoadEnglish(benchmark::State& state) {
  for (auto _ : state) {
    TOurs ours({"english"});
    benchmark::DoNotOptimize(ours.Dictionary.Count());
  }
}
BENCHMARK(BM_Ours_LoadEnglish)->Unit(benchmark::kMillisecond);

void BM_Hunspell_LoadEnglish(benchmark::State& state) {
  for (auto _ : state) {
    auto hunspell = NewHunspell("en_US");
    benchmark::DoNotOptimize(hunspell.get());
  }
}
BENCHMARK(BM_Hunspell_LoadEnglish)->Unit(benchmark::kMillisecond);

void BM_Ours_Search(benchmark::State& state) {
  TOurs ours({"english"});
  for (auto _ : state) benchmark::DoNotOptimize(SearchAll(ours.Dictionary, EnglishTokens()));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(EnglishTokens().Lower.size()));
}
BENCHMARK(BM_Ours_Search)->Unit(benchmark::kMillisecond);

void BM_Hunspell_Stem(benchmark::State& state) {
  auto hunspell = NewHunspell("en_US");
  for (auto _ : state) benchmark::DoNotOptimize(StemAll(*hunspell, EnglishTokens()));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(EnglishTokens().Lower.size()));
}
BENCHMARK(BM_Hunspell_Stem)->Unit(benchmark::kMillisecond);

template <typename Fn>
double Milliseconds(Fn&& fn) {
  const auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void PrintRatios() {
  std::printf("\nFastest of 3 runs (ratio = our time / Hunspell's, 1.00 or less meets the target):\n");
  for (const TLanguage& language : kLanguages) {
    const TTokens& tokens = TokensOf(language.Code);
    double ourLoad = 1e300, theirLoad = 1e300, ourSearch = 1e300, ourRead = 1e300, theirStem = 1e300;
    int64_t found = 0, read = 0, stemmed = 0;
    for (int round = 0; round < 3; ++round) {
      ourLoad = std::min(ourLoad, Milliseconds([&] {
                           TOurs ours({language.File});
                           benchmark::DoNotOptimize(ours.Result);
                         }));
      theirLoad =
          std::min(theirLoad, Milliseconds([&] { benchmark::DoNotOptimize(NewHunspell(language.Hunspell).get()); }));
      TOurs ours({language.File});
      ourSearch = std::min(ourSearch, Milliseconds([&] { found = SearchAll(ours.Dictionary, tokens); }));
      TOurs parser({language.File});
      ourRead = std::min(ourRead, Milliseconds([&] { read = ReadAll(parser.Dictionary, tokens); }));
      auto hunspell = NewHunspell(language.Hunspell);
      theirStem = std::min(theirStem, Milliseconds([&] { stemmed = StemAll(*hunspell, tokens); }));
    }
    const double count = static_cast<double>(tokens.Lower.size());
    std::printf("  %-7s load     ours %8.1f ms   Hunspell %8.1f ms   ratio %.2f\n", language.Hunspell, ourLoad,
                theirLoad, ourLoad / theirLoad);
    std::printf("  %-7s look-up  ours %8.1f ms (%.2f M words/s, %lld found)   Hunspell stem() %8.1f ms (%.2f M "
                "words/s, %lld found)   ratio %.2f\n",
                language.Hunspell, ourSearch, count / ourSearch / 1000.0, static_cast<long long>(found), theirStem,
                count / theirStem / 1000.0, static_cast<long long>(stemmed), ourSearch / theirStem);
    std::printf("  %-7s as the parser reads (adding words, compounds) %8.1f ms (%.2f M words/s, %lld read)   ratio "
                "%.2f\n",
                language.Hunspell, ourRead, count / ourRead / 1000.0, static_cast<long long>(read), ourRead / theirStem);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!PrintCoverage()) return 1;
  benchmark::RunSpecifiedBenchmarks();
  PrintRatios();
  benchmark::Shutdown();
  return 0;
}
