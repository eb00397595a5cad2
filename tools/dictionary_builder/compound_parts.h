// The parts of compounds that a Hunspell source defines by its compounding
// flags (de_DE: COMPOUNDBEGIN, COMPOUNDMIDDLE, COMPOUNDEND), marked in the
// built dictionary so that the look-up reads a compound that no entry lists
// (language/word_dictionary_search.cpp, ReadCompound).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/dictionary_builder/dictionary_builder.h"
#include "tools/dictionary_builder/hunspell_expander.h"

namespace kestrune {

struct TCompoundCounts {
  int32_t Begin = 0;   // texts that begin compounds
  int32_t Middle = 0;  // texts that stand inside them
  int32_t End = 0;     // forms of last parts that are a word's initial form
};

// Marks every text the entries give as a beginning or middle part (as plain
// words, compound-only when no plain word has the text) and every word whose
// entry may end a compound. Texts that hold a hyphen (the source's forms for
// "Netz-" and "-werk") are left out: the parser cuts them apart anyway. Run
// after every other word is added.
TCompoundCounts AddCompoundParts(const std::vector<THunspellEntry>& entries, const THunspellAffixes& affixes,
                                 const THunspellExpander& expander, TDictionaryBuilder& builder);

}  // namespace kestrune
