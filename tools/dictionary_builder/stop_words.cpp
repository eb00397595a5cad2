#include "tools/dictionary_builder/stop_words.h"

#include <algorithm>

#include "tools/dictionary_builder/word_classes.h"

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
                (reading->FormCount() > 1 && listed.count(reading->GetText()) == 0);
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
  return words;
}

}  // namespace kestrune
