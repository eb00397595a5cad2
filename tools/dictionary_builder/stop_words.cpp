#include "tools/dictionary_builder/stop_words.h"

#include <algorithm>
#include <unordered_map>

#include "tools/dictionary_builder/word_classes.h"
#include "tools/dictionary_builder/word_families.h"

namespace kestrune {

namespace {

// The collection's Latin words of two letters are codes and abbreviations
// ("ae", "bf"); the short function words are in Lingua's lists.
bool Latin(const std::u16string& word) {
  return std::all_of(word.begin(), word.end(), [](char16_t c) { return c < 0x80; });
}

bool OpenClass(uint8_t partOfSpeech) {
  return partOfSpeech == posNoun || partOfSpeech == posVerb || partOfSpeech == posAdjective;
}

// One reading of a list word: the word and whether the list word is its
// initial form.
struct TReading {
  TWDWord* Word;
  bool Initial;
};

class TReadings {
 public:
  explicit TReadings(TIWordDictionary& dictionary) : dictionary_(dictionary) {}
  const std::vector<TReading>& Of(const std::u16string& text) {
    readings_.clear();
    const int32_t n = dictionary_.Search(text, variants_, 0, scratch_);
    for (int32_t k = 0; k < n; ++k) {
      const TWordVariant& variant = variants_[static_cast<size_t>(k)];
      if (TWDWord* word = dictionary_.GetWord(variant.WordIndex)) readings_.push_back({word, variant.Form == 0});
    }
    return readings_;
  }

 private:
  TIWordDictionary& dictionary_;
  TWordVariants variants_;
  TAffixIndexes scratch_;
  std::vector<TReading> readings_;
};

// True when the word has forms other than spellings of its initial form with
// "ё" or "е".
bool OwnForms(const TWDWord& word) {
  const int32_t n = word.FormCount();
  if (n < 2) return false;
  const std::u16string first = FoldYo(word.GetForm(0));
  for (int32_t k = 1; k < n; ++k) {
    if (FoldYo(word.GetForm(k)) != first) return true;
  }
  return false;
}

// A list word marks the words it is the initial form of and those whose
// initial form is listed too; when it is neither, every word it reads as (the
// program's stop-list rule). So that a list word stops a word by its lexeme
// and not because it is spelled like another word's form:
//   - a list word that reads only as forms of words not listed names the
//     word of them that three or more list words are forms of ("ai", "avons"
//     of "avoir"), whose initial form joins the list after it ("avions" then
//     marks "avoir", not "avion"); when none is, it is a word of its own that
//     the source writes only as another word's form ("agli", the plural of
//     "aglio", garlic), and it joins the dictionary as a plain word;
//   - a list word, not one of our general words, that is the initial form of
//     a word with forms of its own which fewer than three list words are forms
//     of, while it also reads as a listed word's form, is left out ("été", of
//     "être" and the noun "été"; "être" marks that form).
// Repeated until nothing changes.
class TLexemeRule {
 public:
  // A word that this many list words are forms of is one the list means
  // ("avoir"); fewer may be a word the forms are merely spelled like ("fosso",
  // a ditch, of "fossi" and "fosse").
  static constexpr int32_t kMeant = 3;

  TLexemeRule(TDictionaryBuilder& builder, const TStopSources& sources, TStopCounts& counts)
      : builder_(builder), readings_(builder.Dictionary()), sources_(sources), counts_(counts) {}

  std::vector<std::u16string> Apply(std::vector<std::u16string> words, std::unordered_set<std::u16string>& seen) {
    const std::unordered_set<std::u16string> general(sources_.General.begin(), sources_.General.end());
    for (bool again = true; again;) {
      Count(words);
      NameLexemes(words, seen);
      Count(words);
      again = false;
      std::vector<std::u16string> kept;
      for (const std::u16string& text : words) {
        bool initialOfOwn = false, formOfListed = false;
        for (const TReading& r : readings_.Of(text)) {
          initialOfOwn |= r.Initial && OwnForms(*r.Word) && Reached(r.Word) < kMeant;
          formOfListed |= !r.Initial && listed_.count(r.Word->GetText()) != 0;
        }
        if (initialOfOwn && formOfListed && general.count(text) == 0) {
          ++counts_.SpelledAlike;
          again = true;
          continue;
        }
        kept.push_back(text);
      }
      words = std::move(kept);
    }
    return words;
  }

 private:
  // The listed texts, and how many list words are forms of each word.
  void Count(const std::vector<std::u16string>& words) {
    listed_ = std::unordered_set<std::u16string>(words.begin(), words.end());
    reached_.clear();
    for (const std::u16string& text : words) {
      for (const TReading& r : readings_.Of(text)) {
        if (!r.Initial) ++reached_[r.Word];
      }
    }
  }
  int32_t Reached(TWDWord* word) const {
    const auto it = reached_.find(word);
    return it == reached_.end() ? 0 : it->second;
  }

  void NameLexemes(std::vector<std::u16string>& words, std::unordered_set<std::u16string>& seen) {
    for (size_t i = 0; i < words.size(); ++i) {
      std::vector<TReading> found = readings_.Of(words[i]);
      const bool covered = std::any_of(found.begin(), found.end(), [this](const TReading& r) {
        return r.Initial || listed_.count(r.Word->GetText()) != 0;
      });
      if (found.empty() || covered) continue;
      std::vector<std::u16string> lemmas;
      bool named = false;
      for (const TReading& r : found) {
        const std::u16string lemma = r.Word->GetText();
        if (Reached(r.Word) < kMeant || !IsTokenText(lemma) || sources_.Never.count(lemma)) continue;
        named = true;
        if (seen.insert(lemma).second) lemmas.push_back(lemma);
      }
      if (!named) {
        builder_.AddPlainWord(words[i], posUndefined);
        ++counts_.Added;
        ++counts_.OwnWords;
        continue;
      }
      words.insert(words.begin() + static_cast<std::ptrdiff_t>(i) + 1, lemmas.begin(), lemmas.end());
      counts_.Lemmas += static_cast<int32_t>(lemmas.size());
      i += lemmas.size();
    }
  }

  TDictionaryBuilder& builder_;
  TReadings readings_;
  const TStopSources& sources_;
  TStopCounts& counts_;
  std::unordered_set<std::u16string> listed_;
  std::unordered_map<TWDWord*, int32_t> reached_;
};

}  // namespace

std::vector<std::u16string> AssembleStopWords(TDictionaryBuilder& builder, const TStopSources& sources,
                                              TStopCounts& counts) {
  std::vector<std::u16string> words;
  std::unordered_set<std::u16string> seen;
  auto take = [&](const std::u16string& word) {
    if (!IsTokenText(word) || sources.Never.count(word) || !seen.insert(word).second) return false;
    words.push_back(word);
    return true;
  };
  auto known = [&](const std::u16string& word) {
    if (builder.Knows(word)) return;
    builder.AddPlainWord(word, posUndefined);
    ++counts.Added;
  };
  for (const std::u16string& word : sources.Lingua) {
    if (!take(word)) continue;
    ++counts.Lingua;
    known(word);
  }
  // Words with forms are taken only as forms of a word the kept lists hold.
  std::unordered_set<std::u16string> listed(sources.Lingua.begin(), sources.Lingua.end());
  listed.insert(sources.General.begin(), sources.General.end());
  TIWordDictionary& dictionary = builder.Dictionary();
  TWordVariants readings;
  TAffixIndexes scratch;
  for (const std::u16string& word : sources.Collection) {
    if (seen.count(word) || !IsTokenText(word) || word.size() < 2 || (word.size() < 3 && Latin(word))) continue;
    const int32_t n = dictionary.Search(word, readings, 0, scratch);
    bool subject = sources.OpenClass && sources.OpenClass(word);
    bool common = false;
    for (int32_t k = 0; k < n && !subject; ++k) {
      TWDWord* reading = dictionary.GetWord(readings[static_cast<size_t>(k)].WordIndex);
      common |= !reading->IsProperName();
      subject = OpenClass(reading->GetPartOfSpeech()) ||
                (OwnForms(*reading) && listed.count(reading->GetText()) == 0);
    }
    // A name ("microsoft", "nz") names a subject too.
    subject |= !common;
    if (subject) {
      ++counts.CollectionLeft;
      continue;
    }
    if (take(word)) ++counts.Collection;
  }
  for (const std::u16string& word : sources.General) {
    if (!take(word)) continue;
    ++counts.General;
    known(word);
  }
  return TLexemeRule(builder, sources, counts).Apply(std::move(words), seen);
}

}  // namespace kestrune
