// The word map over real texts, as a new user meets it, measured: for the
// queries of bench/subject_maps_queries.txt, in five languages and on several
// subjects (computing manuals, history, a strategy game's help, sayings), the
// loopback engine answers with the paragraphs of the collection that hold the
// query's word (tests/app/subject_maps_corpus.h), and the session, over the
// dictionaries and stop lists the program ships, draws its map. Counted over
// each collection's maps, by the judges of bench/subject_maps_judge.h:
//   - general words: map words that are, or are forms of, a word of
//     bench/general_words.txt (pronouns, auxiliary, modal and light verbs,
//     generic adjectives, adverbs, numerals, generic nouns);
//   - forms of one word shown apart: two keys of one map whose texts share a
//     lemma, where neither is a word of its own beside that lemma (an English
//     noun WordNet lists, such as "building" beside "build"); words our
//     dictionaries do not know (the parser adds them as they stand, "nmu" and
//     "nmus") are counted apart;
//   - inflected words: keys whose dictionary word is itself an inflected form
//     (the judge's lemma differs from it) of a word our dictionaries hold;
//   - two words joined that are not one: a key that the pages' tokens of two
//     texts with no lemma in common read as (a derivation read as a form,
//     "removing" as "move").
// It prints every map and each collection's totals, and exits non-zero when a
// collection goes beyond its "holds" line. Run: scripts/bench.sh subject_maps
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/subject_maps_judge.h"
#include "tests/app/loopback_search.h"
#include "tests/app/shipped_program.h"
#include "tests/app/subject_maps_corpus.h"

namespace kestrune {
namespace {

using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;
using test::TManualEngine;

constexpr int kLinks = 50;

struct TQuery {
  std::string text;
  std::vector<std::string> prefixes;  // the words the engine matches, by their beginning
};

struct TLimits {
  double general = 0;
  size_t apart = 0, inflected = 0, joined = 0;
};

struct TSection {
  std::string language, collection;  // "de", "de history"
  TLimits holds;
  std::vector<TQuery> queries;
};

std::vector<TSection> ReadSections(const std::string& path) {
  std::vector<TSection> sections;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream fields(line);
    std::string first;
    if (!(fields >> first)) continue;
    if (first.front() == '[') {
      std::string subject;
      fields >> subject;
      if (!subject.empty() && subject.back() == ']') subject.pop_back();
      sections.push_back({first.substr(1), first.substr(1) + " " + subject, {}, {}});
    } else if (!sections.empty() && first == "holds") {
      TLimits& holds = sections.back().holds;
      std::string name;
      fields >> name >> holds.general >> name >> holds.apart >> name >> holds.inflected >> name >> holds.joined;
    } else if (!sections.empty()) {
      TQuery query{first, {}};
      std::string prefix;
      while (fields >> prefix) query.prefixes.push_back(prefix);
      if (query.prefixes.empty()) query.prefixes.push_back(first);
      sections.back().queries.push_back(query);
    }
  }
  return sections;
}

std::string Lower(const std::string& text) { return Utf16ToUtf8(platform::WideLowerCase(Utf8ToUtf16(text))); }

// The language a word is judged in: that of the dictionary that holds it (an
// English word in a French manual is English), else the collection's.
std::string LanguageOf(const TWDWord* word, const std::string& collection) {
  static const std::map<int16_t, std::string> kLanguages = {{9, "en"}, {25, "ru"}, {7, "de"}, {12, "fr"}, {16, "it"}};
  const auto it = word != nullptr ? kLanguages.find(word->GetDictionaryID()) : kLanguages.end();
  return it != kLanguages.end() ? it->second : collection;
}

// The lemmas of a word by the language's judge.
class TJudge {
 public:
  TJudge() : wordNet_(KESTRUNE_WORDNET_DIR) {
    for (const auto& [language, name] : {std::pair{"ru", "ru_RU"}, {"de", "de_DE"}, {"fr", "fr"}, {"it", "it_IT"}}) {
      stems_.emplace(language, std::make_unique<bench::THunspellStems>(KESTRUNE_HUNSPELL_DIR, name));
    }
  }
  std::set<std::string> Lemmas(const std::string& language, const std::string& word) const {
    return language == "en" ? wordNet_.Of(Lower(word)) : stems_.at(language)->Of(word);
  }
  // The lemmas of a word the judge knows as an inflected form; empty when it
  // is a lemma or unknown.
  std::set<std::string> InflectedOf(const std::string& language, const std::string& word) const {
    const std::set<std::string> lemmas =
        language == "en" ? wordNet_.Of(Lower(word)) : stems_.at(language)->Known(word);
    return lemmas.count(Lower(word)) ? std::set<std::string>() : lemmas;
  }
  bool Ready() const { return wordNet_.Loaded(); }
  // True when the text is a word of its own beside the lemma it shares with
  // another text.
  bool OwnWord(const std::string& language, const std::string& text, const std::set<std::string>& shared) const {
    return language == "en" && shared.count(text) == 0 && wordNet_.IsNoun(text);
  }

 private:
  bench::TWordNetLemmas wordNet_;
  std::map<std::string, std::unique_ptr<bench::THunspellStems>> stems_;
};

std::set<std::string> Shared(const std::set<std::string>& a, const std::set<std::string>& b) {
  std::set<std::string> out;
  for (const std::string& x : a) {
    if (b.count(x)) out.insert(x);
  }
  return out;
}

struct TTotals {
  size_t maps = 0, words = 0, general = 0, apart = 0, inflected = 0, joined = 0, unknownApart = 0;
  double GeneralShare() const { return words == 0 ? 0.0 : 100.0 * static_cast<double>(general) / words; }
  void Add(const TTotals& o) {
    for (auto [to, from] : {std::pair{&maps, o.maps}, {&words, o.words}, {&general, o.general}, {&apart, o.apart},
                            {&inflected, o.inflected}, {&joined, o.joined}, {&unknownApart, o.unknownApart}}) {
      *to += from;
    }
  }
};

// The pages' tokens per word, as the joint parse read them.
std::map<int32_t, std::set<std::string>> TokensOf(TKestruneSession& s) {
  std::map<int32_t, std::set<std::string>> tokensOf;
  const TParsingText& parse = s.TextParsing.ParsingText();
  const int32_t documents = static_cast<int32_t>(s.Project.Documents.size());
  if (parse.ParagraphCount != 3 * documents + 1) return tokensOf;
  for (int32_t p = 0; p < 3 * documents; p += 3) {
    for (int32_t part = p; part < p + 2; ++part) {  // the title and the snippet
      const TParsingParagraph& paragraph = parse.Paragraph(part);
      for (int32_t i = 0; i < paragraph.SentenceCount; ++i) {
        const TParsingSentence& sentence = parse.Sentence(paragraph.FirstSentence + i);
        for (int32_t w = 0; w < sentence.WordCount; ++w) {
          const TParsingWord& word = parse.Word(sentence.FirstWord + w);
          if (word.WordId < 0 || word.WordId >= TPhraseWordDictionary::kPhraseBase) continue;
          if (TWDWord* record = s.WordDictionary.GetWord(word.WordId)) {
            tokensOf[word.WordId].insert(Utf16ToUtf8(record->GetForm(word.Form)));
          }
        }
      }
    }
  }
  return tokensOf;
}

// True when the loaded dictionaries hold a word whose own text is the lemma.
bool DictionaryHolds(TKestruneSession& s, const std::string& lemma) {
  TWordVariants list;
  TAffixIndexes scratch;
  s.WordDictionary.Search(Utf8ToUtf16(lemma), list, 0, scratch);
  return std::any_of(list.begin(), list.end(), [&](const TWordVariant& v) {
    const TWDWord* word = s.WordDictionary.GetWord(v.WordIndex);
    return word != nullptr && word->GetDictionaryID() != 0 && Lower(Utf16ToUtf8(word->GetText())) == lemma;
  });
}

// Runs every query of every collection; false when a collection's totals
// go beyond its "holds" line.
bool MeasureSubjectMaps() {
  const TJudge judge;
  const std::vector<TSection> sections =
      ReadSections(std::string(KESTRUNE_SOURCE_DIR) + "/bench/subject_maps_queries.txt");
  if (!judge.Ready() || sections.empty() || !test::ShippedPresent()) {
    std::fprintf(stderr, "WordNet (%s), the queries or the built dictionaries (%s) are missing\n", KESTRUNE_WORDNET_DIR,
                 test::ShippedFolder().c_str());
    return false;
  }
  std::vector<std::string> collections;
  for (const TSection& section : sections) collections.push_back(section.collection);
  test::TLoopbackSearch t(std::chrono::milliseconds(0), test::CopyShippedDictionaries);
  TManualEngine engine(t.server, t.server.Url(""), collections);
  for (const std::string& collection : collections) {
    if (engine.ItemsOf(collection).size() <= 300u) {
      std::fprintf(stderr, "%s: the texts are missing (scripts/install-deps.sh test)\n", collection.c_str());
      return false;
    }
  }
  TKestruneSession& s = *t.session;
  s.Config.LinksToDownload = kLinks;
  s.Config.Settings.askforsave = false;

  std::map<std::string, std::set<std::string>> generalOf;  // per language
  for (const TSection& section : sections) {
    if (!generalOf.count(section.language)) {
      generalOf[section.language] =
          bench::GeneralWords(std::string(KESTRUNE_SOURCE_DIR) + "/bench/general_words.txt", section.language);
    }
  }
  std::map<std::string, TTotals> totals;
  int asked = 0;
  auto run = [&](const TSection& section, const TQuery& query) {
    const std::string& language = section.language;
    if (asked++ > 0) {
      s.IBitmapButtonNewClick();
      t.view.RunPosted();
    }
    std::vector<std::u16string> prefixes;
    for (const std::string& p : query.prefixes) prefixes.push_back(Utf8ToUtf16(p));
    engine.Match(section.collection, prefixes);
    t.Search(Utf8ToUtf16(query.text));
    const std::set<std::string>& general = generalOf[language];
    std::map<int32_t, std::set<std::string>> tokensOf = TokensOf(s);

    std::vector<std::pair<std::string, int32_t>> words;  // text, id
    std::vector<bool> known;  // a word of the loaded dictionaries
    std::vector<std::string> languages;
    for (const TKey& key : s.ContentMap.Keys()) {
      if ((key.Flags & (KF_QUERY | KF_HIDDEN)) != 0) continue;
      words.emplace_back(Utf16ToUtf8(key.Name), key.Id);
      const TWDWord* word = s.WordDictionary.GetWord(key.Id);
      known.push_back(word != nullptr && word->GetDictionaryID() != 0);
      languages.push_back(LanguageOf(word, language));
    }
    std::vector<std::set<std::string>> lemmas;
    for (size_t i = 0; i < words.size(); ++i) lemmas.push_back(judge.Lemmas(languages[i], words[i].first));
    TTotals map{1, words.size()};
    std::string shown, apart, inflected, joined, unknownApart;
    for (size_t i = 0; i < words.size(); ++i) {
      std::set<std::string> all = lemmas[i];
      all.insert(Lower(words[i].first));
      const bool isGeneral = std::any_of(all.begin(), all.end(), [&](const std::string& l) { return general.count(l); });
      map.general += isGeneral ? 1 : 0;
      shown += (shown.empty() ? "" : " ") + std::string(isGeneral ? "*" : "") + words[i].first;
      for (size_t j = i + 1; j < words.size(); ++j) {
        const std::set<std::string> shared = Shared(lemmas[i], lemmas[j]);
        if (shared.empty() || judge.OwnWord(languages[i], words[i].first, shared) ||
            judge.OwnWord(languages[j], words[j].first, shared)) {
          continue;
        }
        ++(known[i] && known[j] ? map.apart : map.unknownApart);
        (known[i] && known[j] ? apart : unknownApart) += " " + words[i].first + "/" + words[j].first;
      }
      // The word the key stands for, when it is a form of a dictionary word.
      if (const TWDWord* word = s.WordDictionary.GetWord(words[i].second)) {
        const std::string head = Utf16ToUtf8(word->GetText());
        for (const std::string& lemma : judge.InflectedOf(languages[i], head)) {
          if (DictionaryHolds(s, lemma)) {
            ++map.inflected;
            inflected += " " + head + "(" + lemma + ")";
            break;
          }
        }
      }
      // The texts the key stands for on the pages: two with no lemma in common.
      std::vector<std::pair<std::string, std::set<std::string>>> read;
      for (const std::string& text : tokensOf[words[i].second]) read.emplace_back(text, judge.Lemmas(languages[i], text));
      for (size_t a = 0; a < read.size(); ++a) {
        const auto other = std::find_if(read.begin() + a + 1, read.end(),
                                        [&](const auto& b) { return Shared(read[a].second, b.second).empty(); });
        if (other == read.end()) continue;
        ++map.joined;
        joined += " " + words[i].first + "(" + read[a].first + "/" + other->first + ")";
        break;
      }
    }
    totals[section.collection].Add(map);
    char head[300];
    std::snprintf(head, sizeof head, "%-12s %-16s pages %2zu  map %2zu  general %2zu  apart %zu  inflected %zu  joined %zu",
                  section.collection.c_str(), query.text.c_str(), s.Project.Documents.size(), words.size(),
                  map.general, map.apart, map.inflected, map.joined);
    std::printf("%s\n    %s\n", head, shown.c_str());
    for (const auto& [what, list] : {std::pair{"forms apart:", apart}, {"forms of words no dictionary knows apart:", unknownApart},
                                    {"inflected:", inflected}, {"joined:", joined}}) {
      if (!list.empty()) std::printf("    %s%s\n", what, list.c_str());
    }
  };
  for (const TSection& section : sections) {
    for (const TQuery& query : section.queries) run(section, query);
  }

  bool held = true;
  for (const TSection& section : sections) {
    const TTotals& total = totals[section.collection];
    const TLimits& holds = section.holds;
    const bool within = total.words > 10 * total.maps && total.GeneralShare() <= holds.general &&
                        total.apart <= holds.apart && total.inflected <= holds.inflected && total.joined <= holds.joined;
    std::printf("%-12s %zu maps, %zu map words, general %zu (%.1f%%), forms of one word apart %zu, inflected %zu, "
                "keys joining two words %zu (forms of unknown words apart %zu)%s\n",
                section.collection.c_str(), total.maps, total.words, total.general, total.GeneralShare(), total.apart,
                total.inflected, total.joined, total.unknownApart, within ? "" : "  BEYOND ITS HOLDS LINE");
    held = held && within;
  }
  return held;
}

}  // namespace
}  // namespace kestrune

int main() { return kestrune::MeasureSubjectMaps() ? 0 : 1; }
