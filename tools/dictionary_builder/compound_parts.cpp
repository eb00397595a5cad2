/*
 * Marks words in the builder's dictionary as compound beginnings, middles or ends, according to a
 * Hunspell source's compounding flags. It makes one pass over the entries, and for each entry goes
 * through the three parts in turn. A beginning or middle takes the texts the expander gives for
 * that part's flag. An end instead takes every form of an entry whose own word is allowed to end a
 * compound. Each lowercase text is marked at most once per part, and each count grows only when a
 * mark takes effect.
 */
#include "tools/dictionary_builder/compound_parts.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "language/word_dictionary.h"
#include "platform/text.h"

namespace kestrune {

TCompoundCounts AddCompoundParts(const std::vector<THunspellEntry>& entries, const THunspellAffixes& affixes,
                                 const THunspellExpander& expander, TDictionaryBuilder& builder) {
  TCompoundCounts counts;
  // A source without any compounding flag leaves every count at zero.
  if (affixes.CompoundBegin() == 0 && affixes.CompoundMiddle() == 0 && affixes.CompoundEnd() == 0 &&
      affixes.CompoundFlag() == 0) {
    return counts;
  }
  const struct {
    THunspellFlag Flag;
    int16_t Mark;
    int32_t& Count;
  } parts[] = {{affixes.CompoundBegin(), TWDWord::kAttr1CompoundBegin, counts.Begin},
               {affixes.CompoundMiddle(), TWDWord::kAttr1CompoundMiddle, counts.Middle},
               {affixes.CompoundEnd(), TWDWord::kAttr1CompoundEnd, counts.End}};
  std::unordered_set<std::u16string> done[3];
  std::vector<std::u16string> texts;
  std::vector<THunspellForm> forms;
  for (const THunspellEntry& entry : entries) {
    for (size_t p = 0; p < 3; ++p) {
      expander.CompoundTexts(entry, parts[p].Flag, texts);
      if (parts[p].Mark == TWDWord::kAttr1CompoundEnd) {
        // A last part is the entry with any of its forms: the words of those
        // forms (a derivation such as "verwaltung" of "verwalten" among them)
        // end compounds. The entry may stand only in compounds.
        if (std::find(texts.begin(), texts.end(), entry.Word) == texts.end()) continue;
        THunspellEntry inCompound = entry;
        // The compound-only flag is taken off a copy, so that Expand yields the forms of an entry
        // that stands only in compounds.
        std::erase(inCompound.Flags, affixes.OnlyInCompound());
        expander.Expand(inCompound, forms);
        texts.clear();
        for (const THunspellForm& form : forms) texts.push_back(form.Text);
      }
      for (const std::u16string& text : texts) {
        const std::u16string lower = platform::WideLowerCase(text);
        // Skipping texts already done keeps a text that several entries give from counting twice
        // for the same part.
        if (lower.find(u'-') != std::u16string::npos || !IsTokenText(lower) || !done[p].insert(lower).second) continue;
        parts[p].Count += builder.MarkCompoundPart(lower, parts[p].Mark) > 0 ? 1 : 0;
      }
    }
  }
  return counts;
}

}  // namespace kestrune
