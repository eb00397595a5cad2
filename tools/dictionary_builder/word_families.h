// One word, one lexeme: which forms of a Hunspell dictionary's entries are
// the inflected forms of the entry's word and which are words of their own
// (derivations), and which entries Hunspell writes apart that are forms of
// another word.
//
// TAffixRoles says, per affix flag of one source dictionary, whether its
// affix inflects (plural, cases, tenses and participles, comparison) or
// derives a new word (re-, un-, -ion, -ly, -ness, -able, -ment, ...). It is
// given as blank-separated "role:FLAGS" fields, the flags written as the
// dictionary writes them; a flag no field names inflects. Roles:
//   inflect                  inflects every word
//   inflect-nouns, inflect-verbs, inflect-nouns-verbs, inflect-adjectives
//                            inflects a word of that class and derives from
//                            any other (English -er: "faster" of "fast",
//                            "mover" of "move")
//   plural-of-derived        makes the plural of a derived word: the word is
//                            the form less its last letter ("applications":
//                            "application")
//   derive, derive-noun, derive-verb, derive-adjective, derive-adverb
//                            derives a word (of that class)
//
// PlanWords turns the entries into the words of the dictionary:
//   1. each group of entries (TWordSource) gives its word, whose forms are
//      those its inflecting affixes make, and a derived word for each
//      derivation, whose forms are the derivation and its inflections (a
//      prefix and a derivational suffix make one derived word together);
//   2. words of one text are one word (a derivation that the list also holds
//      as an entry of its own is that entry's word);
//   3. joins, when a WordNet is given: an entry without forms of its own that
//      is a regular inflection of another word by the source's own inflecting
//      rules ("activities" of "activity", which en_US writes apart because
//      their prefixes differ; "named" of "name") or by WordNet's exception
//      lists and detachment rules ("went" of "go", "children" of "child",
//      "women" of "woman") is
//      that word's form, unless it is a name ("Combs"), a form of two words
//      ("does": "do" and "doe") or WordNet knows it as a noun, verb or adverb
//      of its own ("means", "species", "glasses", "after"); the word it is a
//      form of has a sense of the class its rule inflects and, unless the
//      exception lists name it, at least three letters ("his" is no form of
//      "hi");
//   4. stem rules: "END>ENDING,ENDING,..." makes the words whose text is a
//      word's text less END plus one of the endings that word's forms, with
//      all their forms ("мя>мени,...": the Russian nouns in -мя, whose forms
//      ru_RU writes as entries of their own), unless both words have a class
//      and the classes differ;
//   5. Russian forms in -ся/-сь that the source writes as words without forms
//      of their own ("кладутся") are forms of the one verb whose form their
//      text less that is ("кладут" of "класть"): of its reflexive verb when
//      the source has one ("класться"), else of the verb itself;
//   6. a word written with "ё" is a form of its twin written with "е" that
//      the source gives with the same flags and class ("звёздный" of
//      "звездный"), so both spellings read as one word;
//   7. nouns of their own that the source makes forms of another word
//      ("goods" of "good", "данные" of "данный") become nouns with their own
//      forms, which the other word loses;
//   8. German forms (de_DE writes them as entries of their own; its nouns
//      are the words whose entries hold capitals): a plural with an umlaut
//      ("Plätze", "Wörter", "Höfe" of "Platz", "Wort", "Hof") or of a weak
//      noun that has no forms of its own ("Namen" of "Name"), with its
//      dative; the present of a strong verb with an umlaut ("enthältst" and
//      "enthält" of "enthalten", "läufst" of "laufen"); a participle
//      with ge-, in -iert or of a verb with an inseparable prefix, with its
//      declension ("gelegt", "gelegte" of "legen", "installiert" of
//      "installieren", "bestimmt" of "bestimmen"), when exactly one word fits.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tools/dictionary_builder/dictionary_builder.h"
#include "tools/dictionary_builder/hunspell_affixes.h"
#include "tools/dictionary_builder/hunspell_expander.h"

namespace kestrune {

enum class TAffixRole : uint8_t {
  Inflect,
  InflectNouns,
  InflectVerbs,
  InflectNounsVerbs,
  InflectAdjectives,
  PluralOfDerived,
  Derive,
};

class TAffixRoles {
 public:
  // False, with the reason in `error`, for an unknown role, a flag without
  // affix rules, or a flag named twice. An empty spec: every flag inflects.
  bool Parse(std::string_view spec, const THunspellAffixes& affixes, std::string& error);
  TAffixRole Role(THunspellFlag flag) const;
  // The class a derive-<class> flag gives its derived words; posUndefined
  // for the others.
  uint8_t DerivedClass(THunspellFlag flag) const;

 private:
  std::unordered_map<THunspellFlag, TAffixRole> roles_;
  std::unordered_map<THunspellFlag, uint8_t> derivedClasses_;
};

// What the planner may know of words beyond the source (WordNet for English).
struct TWordKnowledge {
  // The part of speech of a (lower-case) word; posUndefined when unknown.
  std::function<uint8_t(const std::u16string&)> ClassOf;
  // True when the word may be of the class (noun, verb, adjective): a sense
  // of that class, or nothing known of the word at all.
  std::function<bool(const std::u16string&, uint8_t)> MayBe;
  // True when the word has a sense of the class.
  std::function<bool(const std::u16string&, uint8_t)> Has;
  // True when anything is known of the word.
  std::function<bool(const std::u16string&)> Knows;
  // True when the word is a noun, verb or adverb of its own (a lemma of one
  // of those classes): it is no other word's form.
  std::function<bool(const std::u16string&)> StandsAlone;
  // The lemmas a form is an inflection of (WordNet's exception lists and
  // detachment rules).
  std::function<std::vector<std::u16string>(const std::u16string&)> Bases;
  // True when the form is an irregular one of the base (WordNet's exception
  // lists): a base of any length.
  std::function<bool(const std::u16string&, const std::u16string&)> Irregular;
  // Joins are made only when the knowledge is there.
  bool Joins = false;
  // The German forms de_DE writes as entries of their own (PlanWords, step 8).
  bool GermanForms = false;
};

// One word of the dictionary as planned: its forms are constructed from
// Root (THunspellForm), the first being its initial form, Lemma.
struct TPlannedWord {
  std::u16string Root;
  std::u16string Lemma;
  uint8_t PartOfSpeech = 0;
  std::vector<THunspellForm> Forms;
  bool ProperName = false;
  bool Derived = false;  // a derivation, not a group of entries of the list
  THunspellFlags Flags;  // the affix flags of its entries, sorted, each once
  int32_t JoinedInto = -1;  // the word it is a form of now, -1 none
};

struct TPlanCounts {
  int64_t Derived = 0;       // derived words made
  int64_t Merged = 0;        // words that were one word's text
  int64_t Joined = 0;        // entries joined as another word's forms
  int64_t JoinedIrregular = 0;  // of them by WordNet's lemmas
  int64_t JoinedByStem = 0;  // of them by the stem rules
  int64_t JoinedReflexive = 0;  // of them Russian forms in -ся of a verb
  int64_t JoinedSpelling = 0;  // of them words written with "ё" joined to their twin with "е"
  int64_t Separated = 0;     // nouns of their own taken out of other words
  int64_t NoToken = 0;       // forms left out: the parser never meets them as one token
};

// A stem rule: words ending in End take the words of text (text less End) +
// Ending as forms.
struct TStemRule {
  std::u16string End;
  std::vector<std::u16string> Endings;
};
// "мя>мени,менем мя>..." (blank-separated rules); false on a malformed rule.
bool ParseStemRules(std::string_view spec, std::vector<TStemRule>& rules, std::string& error);

// The (lower-case) text with "ё" written as "е".
std::u16string FoldYo(std::u16string_view text);

// The form of a text relative to a root: the longest common beginning of
// the text and the root (after one of the prefixes, when that is longer)
// kept, the rest the tail.
THunspellForm FormOfText(const std::u16string& text, const std::u16string& root,
                         const std::vector<std::u16string>& prefixes);

// The words of the entries; words joined into others carry JoinedInto.
// `forbidden` holds texts that are no form of any word. `ownNouns`: nouns of
// their own that the source makes forms of other words ("goods" of "good"),
// each its texts, the initial form first; they become nouns with those forms,
// which the other words lose.
std::vector<TPlannedWord> PlanWords(const std::vector<THunspellEntry>& entries, const std::vector<TWordSource>& sources,
                                    const THunspellExpander& expander, const THunspellAffixes& affixes,
                                    const TAffixRoles& roles, const TWordKnowledge& knowledge,
                                    const std::vector<TStemRule>& stemRules,
                                    const std::unordered_set<std::u16string>& forbidden, TPlanCounts& counts,
                                    const std::vector<std::vector<std::u16string>>& ownNouns = {});

}  // namespace kestrune
