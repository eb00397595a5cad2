// The stop-word list of one language, assembled from its sources:
//   - the Lingua::StopWords list as it stands;
//   - the words of the stopwords-iso collection that name no subject: a
//     word the built dictionary knows as a common word (not only as a name),
//     none of whose readings is a noun, a
//     verb or an adjective (by the source's classes, and for English by
//     WordNet, which lists "in" and "will" as nouns too: such a word is left
//     to the other lists), and none of whose readings is a word with forms of
//     its own unless that word's initial form is in Lingua's list or ours
//     (the collection's lists hold nouns and verbs of languages whose
//     dictionary gives no class: "anno", "gott"); its Latin words of two
//     letters are left out (codes and abbreviations: "ae", "bf");
//   - our list of general words (auxiliary, modal and light verbs, pronominal
//     and generic adjectives, generic nouns such as "way" and "способ");
//   - less the words that are never stop words (words of a subject that the
//     classes cannot tell, such as Russian "мать", which ru_RU writes
//     without a class, and the subject nouns of the sources' lists, such as
//     "жизнь").
// Each word once, in that order; words the parser cannot meet as one token are
// left out. A Lingua or general word the dictionary lacks joins it as a plain
// word. Then every word of the list, whatever its source, stops a word by its
// lexeme and not because it is spelled like another word's form (see
// stop_words.cpp): a list word that reads only as forms of words not listed
// brings the initial form of the word the list means into it ("avoir" for
// "ai", "avons", "avions"), or, when the list means none, joins the dictionary
// as a word of its own ("agli", which it_IT knows only as the plural of
// "aglio"); a list word that is also the initial form of a word of a subject
// while it stands as a listed word's form is left out ("été").
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "tools/dictionary_builder/dictionary_builder.h"

namespace kestrune {

struct TStopSources {
  std::vector<std::u16string> Lingua;
  std::vector<std::u16string> Collection;
  std::vector<std::u16string> General;
  std::unordered_set<std::u16string> Never;
  // True when the word is a noun, verb or adjective by knowledge beyond the
  // dictionary (WordNet); not set: nothing beyond it.
  std::function<bool(const std::u16string&)> OpenClass;
};

struct TStopCounts {
  int32_t Lingua = 0;
  int32_t Collection = 0;       // taken from the collection
  int32_t CollectionLeft = 0;   // of the collection, left out as words of a subject
  int32_t General = 0;
  int32_t Lemmas = 0;           // initial forms of the words the list's forms name
  int32_t OwnWords = 0;         // list words made words of their own (counted in Added too)
  int32_t SpelledAlike = 0;     // left out: they would stop words they are spelled like
  int32_t Added = 0;            // words added to the dictionary
};

std::vector<std::u16string> AssembleStopWords(TDictionaryBuilder& builder, const TStopSources& sources,
                                              TStopCounts& counts);

}  // namespace kestrune
