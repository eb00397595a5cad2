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
//       [--stopwords-iso stopwords-iso.json --iso-language en]
//       [--general-words general_english.txt] [--never-stop "word word"]
//       [--german-forms yes]
//
// --affix-roles: which affix flags inflect and which derive words of their
// own (tools/dictionary_builder/word_families.h); without it every flag
// inflects. --stem-rules: words whose forms the source writes as entries of
// their own. --german-forms yes: the German forms de_DE writes as entries of
// their own are forms of their word (word_families.h, step 5), an entry
// without forms of its own that another word's inflecting affixes make is
// that word's form, and a word whose entries all hold capitals (a noun) is
// shown with one (TWDWord::kAttr1Capital).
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
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>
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

int Fail(const std::string& message) {
  std::fprintf(stderr, "kestrune_dictionary_builder: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> args;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key.rfind("--", 0) != 0) return Fail("unexpected argument " + key);
    args[key.substr(2)] = argv[i + 1];
  }
  for (const char* required : {"aff", "dic", "language", "name", "out", "author"}) {
    if (!args.count(required)) return Fail(std::string("missing --") + required);
  }
  if (args["author"].empty()) return Fail("the author text is empty");
  const auto started = std::chrono::steady_clock::now();
  const int16_t language = static_cast<int16_t>(std::stoi(args["language"]));
  const std::string name = args["name"];
  const std::string out = args["out"];
  const bool markProperNames = args.count("proper-names") > 0 && args["proper-names"] == "yes";
  if (args.count("proper-names") > 0 && !markProperNames && args["proper-names"] != "no") {
    return Fail("--proper-names takes yes or no");
  }

  THunspellAffixes affixes;
  if (affixes.LoadFromFile(args["aff"]) != 0) return Fail(affixes.Error());
  std::vector<THunspellEntry> entries;
  const int32_t read = ReadHunspellDictionary(args["dic"], affixes, entries);
  if (read != 0) return Fail((read == -2 ? "fewer entries than announced (cut?) in " : "cannot read ") + args["dic"]);
  if (entries.empty()) return Fail(args["dic"] + " holds no word");

  TWordNetClasses wordNet;
  const bool haveWordNet = args.count("wordnet") > 0;
  if (haveWordNet && !wordNet.Load(args["wordnet"])) return Fail("cannot read WordNet in " + args["wordnet"]);
  THunspellFlagClasses flagClasses;
  std::string classError;
  if (args.count("flag-classes") && !flagClasses.Parse(args["flag-classes"], affixes, classError)) {
    return Fail(classError);
  }

  // Forbidden words and the output words in the order of their first entry.
  THunspellExpander expander(affixes);
  std::unordered_set<std::u16string> forbidden;
  std::vector<TWordSource> words;
  GroupWordSources(
      entries, expander,
      [&](const THunspellEntry& entry, const std::u16string& root) -> uint8_t {
        return haveWordNet              ? wordNet.Find(root)
               : !flagClasses.Empty() ? flagClasses.Find(entry.Flags)
                                      : PartOfSpeechOfMorphology(entry.Morphology);
      },
      words, forbidden);

  // Which affixes inflect and which derive, and the words the source writes
  // apart that are forms of one word.
  TAffixRoles roles;
  std::string roleError;
  if (!roles.Parse(args.count("affix-roles") ? args["affix-roles"] : "", affixes, roleError)) return Fail(roleError);
  std::vector<TStemRule> stemRules;
  if (!ParseStemRules(args.count("stem-rules") ? args["stem-rules"] : "", stemRules, roleError)) {
    return Fail(roleError);
  }
  TWordKnowledge knowledge;
  if (haveWordNet) {
    knowledge.ClassOf = [&](const std::u16string& word) { return wordNet.Find(word); };
    knowledge.MayBe = [&](const std::u16string& word, uint8_t pos) {
      return !wordNet.Knows(word) || wordNet.Has(word, pos);
    };
    knowledge.Has = [&](const std::u16string& word, uint8_t pos) { return wordNet.Has(word, pos); };
    knowledge.Knows = [&](const std::u16string& word) { return wordNet.Knows(word); };
    knowledge.StandsAlone = [&](const std::u16string& word) {
      return wordNet.Has(word, posNoun) || wordNet.Has(word, posVerb) || wordNet.Has(word, posAdverb);
    };
    knowledge.Bases = [&](const std::u16string& word) { return wordNet.Bases(word); };
    knowledge.Irregular = [&](const std::u16string& form, const std::u16string& base) {
      return wordNet.Irregular(form, base);
    };
    knowledge.Joins = true;
  }
  if (args.count("german-forms")) knowledge.Joins = knowledge.GermanForms = args["german-forms"] == "yes";
  TPlanCounts plan;
  const std::vector<TPlannedWord> planned =
      PlanWords(entries, words, expander, affixes, roles, knowledge, stemRules, forbidden, plan);

  TDictionaryBuilder builder(language);
  if (knowledge.GermanForms) builder.SetCapitalsMark(TWDWord::kAttr1Capital);
  int64_t withoutForms = 0;
  int64_t withClass = 0;
  for (const TPlannedWord& word : planned) {
    if (word.JoinedInto >= 0) continue;
    const bool properName = (markProperNames || knowledge.GermanForms) && word.ProperName;
    const int32_t result = word.Forms.size() == 1
                               ? (IsTokenText(word.Lemma) ? builder.AddPlainWord(word.Lemma, word.PartOfSpeech, properName)
                                                          : TDictionaryBuilder::kNoForms)
                               : builder.AddWord(word.Root, word.PartOfSpeech, word.Forms, properName);
    if (result == TDictionaryBuilder::kLexiconFull) {
      return Fail("more than " + std::to_string(TDictionaryBuilder::kMaxLexemes) + " paradigms in " + args["dic"]);
    }
    if (result == TDictionaryBuilder::kNoForms) {
      ++withoutForms;
    } else if (word.PartOfSpeech != posUndefined) {
      ++withClass;
    }
  }

  // Stop words from their sources (tools/dictionary_builder/stop_words.h).
  TStopSources stopSources;
  if (args.count("stopwords") && !ReadPerlStopWords(args["stopwords"], stopSources.Lingua)) {
    return Fail("cannot read the stop words of " + args["stopwords"]);
  }
  if (args.count("stopwords-iso") &&
      !ReadIsoStopWords(args["stopwords-iso"], args["iso-language"], stopSources.Collection)) {
    return Fail("cannot read the stop words of \"" + args["iso-language"] + "\" in " + args["stopwords-iso"]);
  }
  if (args.count("general-words") && !ReadWordList(args["general-words"], stopSources.General)) {
    return Fail("cannot read " + args["general-words"]);
  }
  if (args.count("never-stop")) {
    for (std::string_view word : SplitFields(args["never-stop"])) {
      stopSources.Never.insert(platform::WideLowerCase(platform::Utf8ToUtf16(word)));
    }
  }
  if (haveWordNet) {
    stopSources.OpenClass = [&](const std::u16string& word) {
      return wordNet.Has(word, posNoun) || wordNet.Has(word, posVerb) || wordNet.Has(word, posAdjective);
    };
  }
  TStopCounts stopCounts;
  const std::vector<std::u16string> stopWords = AssembleStopWords(builder, stopSources, stopCounts);
  const int32_t stopAdded = stopCounts.Added;

  const TCompoundCounts compounds = AddCompoundParts(entries, affixes, expander, builder);

  std::string error;
  const std::u16string author = platform::Utf8ToUtf16(args["author"]);
  const std::u16string description =
      platform::Utf8ToUtf16(args.count("description") ? args["description"] : name + " word dictionary");
  if (builder.Save(out, name, author, description, error) != 0) return Fail(error);
  if (!stopWords.empty() && WriteStopWordFile(out + "/stop_" + name + ".txt", stopWords) != 0) {
    return Fail("cannot write stop_" + name + ".txt");
  }

  // Load the files back as the program does.
  TIMorphologyEngineFull engine;
  TIWordDictionary dictionary;
  dictionary.SetMorphologyEngine(&engine);
  const int32_t loaded = dictionary.LoadFromFile(platform::Utf8ToUtf16(out + "/" + name + ".dws"));
  if (loaded != 0) return Fail("the written " + name + ".dws does not load (" + std::to_string(loaded) + ")");
  if (dictionary.Count() != builder.Dictionary().Count() || engine.LexemeCount() != builder.Engine().LexemeCount()) {
    return Fail("the written " + name + ".dws loads " + std::to_string(dictionary.Count()) + " words and " +
                std::to_string(engine.LexemeCount()) + " lexemes");
  }
  int32_t properNames = 0;
  for (int32_t i = 0; i < dictionary.Count(); ++i) {
    const TWDWord* word = dictionary.GetWord(i);
    if (word->GetAttr1() != builder.Dictionary().GetWord(i)->GetAttr1()) {
      return Fail("the written " + name + ".dws loads other word marks");
    }
    if (word->IsProperName()) ++properNames;
  }
  dictionary.SetMorphologyEngine(nullptr);

  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf(
      "%s: %zu stop words (Lingua %d, collection %d of %zu, %d left out as words of a subject, general %d); "
      "%s: %zu entries -> %d words (%lld with a part of speech, %d proper names, %d stop words added; %lld derived "
      "words, %lld words one word's text, %lld entries another word's forms: %lld by WordNet's lemmas, %lld by stem rules), "
      "%d lexemes, %d rules, %d endings, %d prefixes, %lld forms (%lld left out as no token), %lld entries without "
      "a form; compound parts: %d beginnings, %d middles, %d last words; %.1f s\n",
      name.c_str(), stopWords.size(), stopCounts.Lingua, stopCounts.Collection, stopSources.Collection.size(),
      stopCounts.CollectionLeft, stopCounts.General,
      name.c_str(), entries.size(), builder.Dictionary().Count(), static_cast<long long>(withClass), properNames,
      stopAdded, static_cast<long long>(plan.Derived), static_cast<long long>(plan.Merged),
      static_cast<long long>(plan.Joined), static_cast<long long>(plan.JoinedIrregular),
      static_cast<long long>(plan.JoinedByStem),
      builder.Engine().LexemeCount(), builder.Engine().RuleCount(), builder.Engine().EndingCount(),
      builder.Engine().PrefixCount(), static_cast<long long>(builder.FormCount()),
      static_cast<long long>(builder.DroppedForms() + plan.NoToken), static_cast<long long>(withoutForms),
      compounds.Begin, compounds.Middle, compounds.End, seconds);
  return 0;
}
