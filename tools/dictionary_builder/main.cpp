// kestrune_dictionary_builder: makes the word dictionary, lexicon and
// stop-word list of one language from a Hunspell dictionary, WordNet's word
// classes (English) or the classes of the dictionary's affix flags, and a
// Lingua::StopWords list.
//
//   kestrune_dictionary_builder --aff en_US.aff --dic en_US.dic --language 9
//       --name english --out data/dictionaries --author TEXT
//       [--wordnet /usr/share/wordnet] [--flag-classes "noun:KJ verb:L ..."]
//       [--stopwords EN.pm] [--description TEXT] [--proper-names yes]
//       [--affix-roles "derive:AU plural-of-derived:X ..."]
//       [--stem-rules "мя>мени,менем ..."]
//       [--stopwords-iso stopwords-iso.json --iso-language en
//        --iso-version 1.1.0 --iso-crc 664873af]
//       [--general-words general_english.txt] [--never-stop "word word"]
//       [--own-nouns "goods данные,данных,данным,данными"] [--german-forms yes]
//
// --affix-roles: which affix flags inflect and which derive words of their
// own (tools/dictionary_builder/word_families.h); without it every flag
// inflects. --stem-rules: words whose forms the source writes as entries of
// their own. --own-nouns: nouns of a subject that the source makes forms of
// another word, each with its forms after commas. --german-forms yes: the
// German forms de_DE writes as entries of their own are forms of their word
// (word_families.h, step 8), an entry without forms of its own that another
// word's inflecting affixes make is that word's form, and a word whose entries
// all hold capitals (a noun) is shown with one (TWDWord::kAttr1Capital).
//
// --iso-version, --iso-crc: the stopwords-iso collection must be that version
// with that CRC-32 (hexadecimal), or the build stops.
//
// --proper-names yes: a word whose entries all hold capitals is a proper name
// (TWDWord::kAttr1ProperName). Not for lists that write common nouns with a
// capital (German).
//
// The author text goes into the headers of both files: it names the authors
// and the licences of the sources, so it is required.
//
// Writes <name>.dws, <name>.drmp and stop_<name>.txt into the output folder,
// loads them back to check them, and prints what it made. Exits with 1 (and a
// message) when a source is missing or a file cannot be written.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "language/morphology_engine_full.h"
#include "language/word_dictionary.h"
#include "platform/text.h"
#include "tools/dictionary_builder/compound_parts.h"
#include "tools/dictionary_builder/dictionary_builder.h"
#include "tools/dictionary_builder/hunspell_expander.h"
#include "tools/dictionary_builder/stop_words.h"
#include "tools/dictionary_builder/word_classes.h"
#include "tools/dictionary_builder/word_families.h"

using namespace kestrune;

namespace {

// The command line: "--key value" pairs.
class TArguments {
 public:
  // False, with the reason in `error`, for an argument that is no "--key".
  bool Parse(int argc, char** argv, std::string& error) {
    for (int i = 1; i + 1 < argc; i += 2) {
      const std::string key = argv[i];
      if (key.rfind("--", 0) != 0) {
        error = "unexpected argument " + key;
        return false;
      }
      values_[key.substr(2)] = argv[i + 1];
    }
    return true;
  }
  bool Has(const std::string& key) const { return values_.count(key) != 0; }
  // The value, empty when the key is not given.
  const std::string& Get(const std::string& key) const {
    static const std::string kNone;
    const auto it = values_.find(key);
    return it == values_.end() ? kNone : it->second;
  }

 private:
  std::map<std::string, std::string> values_;
};

// What the builder reads before it makes a word: the affix file, the word
// list, WordNet and the classes of the affix flags.
struct TSources {
  THunspellAffixes Affixes;
  std::vector<THunspellEntry> Entries;
  TWordNetClasses WordNet;
  bool HaveWordNet = false;
  THunspellFlagClasses FlagClasses;
};

// A failure's message; empty when every step went well.
using TError = std::string;

TError ReadSources(const TArguments& args, TSources& sources) {
  TError error;
  // The stop-word collection is checked before anything takes time.
  if (args.Has("stopwords-iso")) {
    uint32_t crc = 0;
    const std::string& crcText = args.Get("iso-crc");
    const char* end = crcText.data() + crcText.size();
    if (crcText.empty() || args.Get("iso-version").empty() || std::from_chars(crcText.data(), end, crc, 16).ptr != end) {
      return "--stopwords-iso needs --iso-version and --iso-crc (hexadecimal)";
    }
    if (!CheckIsoCollection(args.Get("stopwords-iso"), args.Get("iso-version"), crc, error)) return error;
  }
  if (sources.Affixes.LoadFromFile(args.Get("aff")) != 0) return sources.Affixes.Error();
  if (const int32_t read = ReadHunspellDictionary(args.Get("dic"), sources.Affixes, sources.Entries); read != 0) {
    return (read == -2 ? "fewer entries than announced (cut?) in " : "cannot read ") + args.Get("dic");
  }
  if (sources.Entries.empty()) return args.Get("dic") + " holds no word";
  sources.HaveWordNet = args.Has("wordnet");
  if (sources.HaveWordNet && !sources.WordNet.Load(args.Get("wordnet"))) {
    return "cannot read WordNet in " + args.Get("wordnet");
  }
  if (args.Has("flag-classes") && !sources.FlagClasses.Parse(args.Get("flag-classes"), sources.Affixes, error)) {
    return error;
  }
  return {};
}

// What WordNet tells the planner of English words.
TWordKnowledge KnowledgeOf(const TWordNetClasses& wordNet) {
  const TWordNetClasses* w = &wordNet;
  TWordKnowledge knowledge;
  knowledge.ClassOf = [w](const std::u16string& word) { return w->Find(word); };
  knowledge.MayBe = [w](const std::u16string& word, uint8_t pos) { return !w->Knows(word) || w->Has(word, pos); };
  knowledge.Has = [w](const std::u16string& word, uint8_t pos) { return w->Has(word, pos); };
  knowledge.Knows = [w](const std::u16string& word) { return w->Knows(word); };
  knowledge.StandsAlone = [w](const std::u16string& word) {
    return w->Has(word, posNoun) || w->Has(word, posVerb) || w->Has(word, posAdverb);
  };
  knowledge.Bases = [w](const std::u16string& word) { return w->Bases(word); };
  knowledge.Irregular = [w](const std::u16string& form, const std::u16string& base) {
    return w->Irregular(form, base);
  };
  knowledge.Joins = true;
  return knowledge;
}

// The words of the dictionary: the entries grouped into words, each word's
// inflections and derivations, and the entries that are another word's forms.
TError PlanDictionaryWords(const TArguments& args, const TSources& sources, std::vector<TPlannedWord>& planned,
                           TPlanCounts& plan) {
  THunspellExpander expander(sources.Affixes);
  std::unordered_set<std::u16string> forbidden;
  std::vector<TWordSource> words;
  GroupWordSources(
      sources.Entries, expander,
      [&](const THunspellEntry& entry, const std::u16string& root) -> uint8_t {
        return sources.HaveWordNet            ? sources.WordNet.Find(root)
               : !sources.FlagClasses.Empty() ? sources.FlagClasses.Find(entry.Flags)
                                              : PartOfSpeechOfMorphology(entry.Morphology);
      },
      words, forbidden);
  TAffixRoles roles;
  TError error;
  if (!roles.Parse(args.Get("affix-roles"), sources.Affixes, error)) return error;
  std::vector<TStemRule> stemRules;
  if (!ParseStemRules(args.Get("stem-rules"), stemRules, error)) return error;
  std::vector<std::vector<std::u16string>> ownNouns;
  for (std::string_view field : SplitFields(args.Get("own-nouns"))) {
    std::vector<std::u16string>& noun = ownNouns.emplace_back();
    for (size_t start = 0; start <= field.size();) {
      const size_t comma = std::min(field.find(',', start), field.size());
      const std::string_view text = field.substr(start, comma - start);
      if (!text.empty()) noun.push_back(platform::WideLowerCase(platform::Utf8ToUtf16(text)));
      start = comma + 1;
    }
  }
  TWordKnowledge knowledge = sources.HaveWordNet ? KnowledgeOf(sources.WordNet) : TWordKnowledge{};
  if (args.Get("german-forms") == "yes") knowledge.Joins = knowledge.GermanForms = true;
  planned = PlanWords(sources.Entries, words, expander, sources.Affixes, roles, knowledge, stemRules, forbidden, plan,
                      ownNouns);
  return {};
}

struct TWordCounts {
  int64_t WithoutForms = 0;
  int64_t WithClass = 0;
};

// Adds the planned words to the builder.
TError AddWords(const TArguments& args, const std::vector<TPlannedWord>& planned, TDictionaryBuilder& builder,
                TWordCounts& counts) {
  const bool markProperNames = args.Get("proper-names") == "yes";
  const bool markCapitals = args.Get("german-forms") == "yes";
  if (markCapitals) builder.SetCapitalsMark(TWDWord::kAttr1Capital);
  for (const TPlannedWord& word : planned) {
    if (word.JoinedInto >= 0) continue;
    const bool properName = (markProperNames || markCapitals) && word.ProperName;
    const int32_t result = word.Forms.size() == 1
                               ? (IsTokenText(word.Lemma) ? builder.AddPlainWord(word.Lemma, word.PartOfSpeech, properName)
                                                          : TDictionaryBuilder::kNoForms)
                               : builder.AddWord(word.Root, word.PartOfSpeech, word.Forms, properName);
    if (result == TDictionaryBuilder::kLexiconFull) {
      return "more than " + std::to_string(TDictionaryBuilder::kMaxLexemes) + " paradigms in " + args.Get("dic");
    }
    if (result == TDictionaryBuilder::kNoForms) {
      ++counts.WithoutForms;
    } else if (word.PartOfSpeech != posUndefined) {
      ++counts.WithClass;
    }
  }
  return {};
}

// The stop words' sources (tools/dictionary_builder/stop_words.h).
TError ReadStopSources(const TArguments& args, const TSources& sources, TStopSources& stop) {
  if (args.Has("stopwords") && !ReadPerlStopWords(args.Get("stopwords"), stop.Lingua)) {
    return "cannot read the stop words of " + args.Get("stopwords");
  }
  if (args.Has("stopwords-iso") &&
      !ReadIsoStopWords(args.Get("stopwords-iso"), args.Get("iso-language"), stop.Collection)) {
    return "cannot read the stop words of \"" + args.Get("iso-language") + "\" in " + args.Get("stopwords-iso");
  }
  if (args.Has("general-words") && !ReadWordList(args.Get("general-words"), stop.General)) {
    return "cannot read " + args.Get("general-words");
  }
  for (std::string_view word : SplitFields(args.Get("never-stop"))) {
    stop.Never.insert(platform::WideLowerCase(platform::Utf8ToUtf16(word)));
  }
  if (sources.HaveWordNet) {
    const TWordNetClasses* w = &sources.WordNet;
    stop.OpenClass = [w](const std::u16string& word) {
      return w->Has(word, posNoun) || w->Has(word, posVerb) || w->Has(word, posAdjective);
    };
  }
  return {};
}

// Loads the written dictionary back as the program does and compares it with
// what was built; counts its proper names.
TError CheckWritten(const std::string& out, const std::string& name, TDictionaryBuilder& builder,
                    int32_t& properNames) {
  TIMorphologyEngineFull engine;
  TIWordDictionary dictionary;
  dictionary.SetMorphologyEngine(&engine);
  const int32_t loaded = dictionary.LoadFromFile(platform::Utf8ToUtf16(out + "/" + name + ".dws"));
  TError error;
  if (loaded != 0) {
    error = "the written " + name + ".dws does not load (" + std::to_string(loaded) + ")";
  } else if (dictionary.Count() != builder.Dictionary().Count() ||
             engine.LexemeCount() != builder.Engine().LexemeCount()) {
    error = "the written " + name + ".dws loads " + std::to_string(dictionary.Count()) + " words and " +
            std::to_string(engine.LexemeCount()) + " lexemes";
  }
  properNames = 0;
  for (int32_t i = 0; error.empty() && i < dictionary.Count(); ++i) {
    const TWDWord* word = dictionary.GetWord(i);
    if (word->GetAttr1() != builder.Dictionary().GetWord(i)->GetAttr1()) {
      error = "the written " + name + ".dws loads other word marks";
    }
    if (word->IsProperName()) ++properNames;
  }
  dictionary.SetMorphologyEngine(nullptr);
  return error;
}

void PrintSummary(const std::string& name, size_t entries, size_t stopWords, const TStopSources& stopSources,
                  const TStopCounts& stop, const TWordCounts& words, const TPlanCounts& plan,
                  TDictionaryBuilder& builder, int32_t properNames, double seconds) {
  using Long = long long;
  std::printf(
      "%s: %zu stop words (Lingua %d, collection %d of %zu, %d left out as words of a subject, general %d, "
      "%d initial forms of the words they name, %d words of their own, %d left out as spelled like other words); "
      "%s: %zu entries -> %d words (%lld with a part of speech, %d proper names, %d stop words added; %lld derived "
      "words, %lld words one word's text, %lld entries another word's forms: %lld by WordNet's lemmas, %lld by stem "
      "rules, %lld forms in -ся, %lld spellings with ё; %lld nouns of their own), %d lexemes, %d rules, %d endings, "
      "%d prefixes, %lld forms (%lld left out as no token), %lld entries without a form; %.1f s\n",
      name.c_str(), stopWords, stop.Lingua, stop.Collection, stopSources.Collection.size(), stop.CollectionLeft,
      stop.General, stop.Lemmas, stop.OwnWords, stop.SpelledAlike, name.c_str(), entries,
      builder.Dictionary().Count(), static_cast<Long>(words.WithClass), properNames, stop.Added,
      static_cast<Long>(plan.Derived), static_cast<Long>(plan.Merged), static_cast<Long>(plan.Joined),
      static_cast<Long>(plan.JoinedIrregular), static_cast<Long>(plan.JoinedByStem),
      static_cast<Long>(plan.JoinedReflexive), static_cast<Long>(plan.JoinedSpelling),
      static_cast<Long>(plan.Separated), builder.Engine().LexemeCount(), builder.Engine().RuleCount(),
      builder.Engine().EndingCount(), builder.Engine().PrefixCount(), static_cast<Long>(builder.FormCount()),
      static_cast<Long>(builder.DroppedForms() + plan.NoToken), static_cast<Long>(words.WithoutForms), seconds);
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "kestrune_dictionary_builder: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  TArguments args;
  TError error;
  if (!args.Parse(argc, argv, error)) return Fail(error);
  for (const char* required : {"aff", "dic", "language", "name", "out", "author"}) {
    if (!args.Has(required)) return Fail(std::string("missing --") + required);
  }
  if (args.Get("author").empty()) return Fail("the author text is empty");
  if (args.Has("proper-names") && args.Get("proper-names") != "yes" && args.Get("proper-names") != "no") {
    return Fail("--proper-names takes yes or no");
  }
  const auto started = std::chrono::steady_clock::now();
  const std::string name = args.Get("name");
  const std::string out = args.Get("out");

  TSources sources;
  if (!(error = ReadSources(args, sources)).empty()) return Fail(error);
  std::vector<TPlannedWord> planned;
  TPlanCounts plan;
  if (!(error = PlanDictionaryWords(args, sources, planned, plan)).empty()) return Fail(error);
  TDictionaryBuilder builder(static_cast<int16_t>(std::stoi(args.Get("language"))));
  TWordCounts wordCounts;
  if (!(error = AddWords(args, planned, builder, wordCounts)).empty()) return Fail(error);

  TStopSources stopSources;
  if (!(error = ReadStopSources(args, sources, stopSources)).empty()) return Fail(error);
  TStopCounts stopCounts;
  const std::vector<std::u16string> stopWords = AssembleStopWords(builder, stopSources, stopCounts);
  const TCompoundCounts compounds =
      AddCompoundParts(sources.Entries, sources.Affixes, THunspellExpander(sources.Affixes), builder);

  const std::u16string author = platform::Utf8ToUtf16(args.Get("author"));
  const std::u16string description =
      platform::Utf8ToUtf16(args.Has("description") ? args.Get("description") : name + " word dictionary");
  if (builder.Save(out, name, author, description, error) != 0) return Fail(error);
  if (!stopWords.empty() && WriteStopWordFile(out + "/stop_" + name + ".txt", stopWords) != 0) {
    return Fail("cannot write stop_" + name + ".txt");
  }
  int32_t properNames = 0;
  if (!(error = CheckWritten(out, name, builder, properNames)).empty()) return Fail(error);

  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  PrintSummary(name, sources.Entries.size(), stopWords.size(), stopSources, stopCounts, wordCounts, plan, builder,
               properNames, seconds);
  if (compounds.Begin + compounds.Middle + compounds.End > 0) {
    std::printf("%s: compound parts: %d beginnings, %d middles, %d last words\n", name.c_str(), compounds.Begin,
                compounds.Middle, compounds.End);
  }
  return 0;
}
