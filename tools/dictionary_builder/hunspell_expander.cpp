/*
 * Reads a Hunspell word list (".dic") into entries and expands each entry into its full forms
 * using the rules of an already loaded THunspellAffixes. Parsing decodes words with the affix
 * file's encoding, IGNORE characters and flag type, so the affixes must be loaded first. Expand
 * builds forms in layers: the bare root, single and double suffixes from Suffixes, lone prefixes,
 * and prefixes joined to suffixes through cross product or continuation flags. Each form records
 * its prefix text, how many root units are stripped at each end, and its suffix text.
 * CompoundTexts lists the texts an entry gives as a compound part.
 */
#include "tools/dictionary_builder/hunspell_expander.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unordered_set>

namespace kestrune {

namespace {

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Where the morphological fields of a dictionary line begin: at a blank or tab
// three places before a ':' ("word/flags po:noun"), or at the first tab.
size_t MorphologyStart(std::string_view line) {
  // Example: in "house/AB po:noun" the colon is at 11 and position 8 is a blank, so morphology
  // begins at 8 and the word part is "house/AB". A tab earlier than that wins; npos means the line
  // has no morphology.
  size_t start = std::string_view::npos;
  for (size_t colon = line.find(':'); colon != std::string_view::npos; colon = line.find(':', colon + 1)) {
    if (colon > 3 && (line[colon - 3] == ' ' || line[colon - 3] == '\t')) {
      start = colon - 3;
      break;
    }
  }
  const size_t tab = line.find('\t');
  if (tab != std::string_view::npos && tab < start) start = tab;
  return start;
}

}  // namespace

void ParseHunspellDictionary(std::string_view bytes, const THunspellAffixes& affixes,
                             std::vector<THunspellEntry>& entries) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  bool countRead = false;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = TrimRight(bytes.substr(start, end - start));
    start = end + 1;
    // Lines that begin with a tab are skipped, and so is the first remaining line, which holds the
    // count.
    if (line.empty() || line[0] == '\t') continue;
    if (!countRead) {
      countRead = true;  // the approximate entry count
      continue;
    }
    std::string_view fields;
    const size_t morphology = MorphologyStart(line);
    if (morphology != std::string_view::npos) {
      fields = line.substr(morphology);
      line = TrimRight(line.substr(0, morphology));
    }
    // The word ends at the first slash that is not escaped ("\/"); a slash at
    // the very start belongs to the word.
    std::string word;
    std::string_view flags;
    bool hasFlags = false;
    // Example: "a\/b/XY" gives the word "a/b" and the flags "XY"; a line without a slash gives an
    // entry with no flags.
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '/') {
        word.push_back('/');
        ++i;
      } else if (line[i] == '/' && i > 0) {
        flags = line.substr(i + 1);
        hasFlags = true;
        break;
      } else {
        word.push_back(line[i]);
      }
    }
    THunspellEntry entry;
    // The escape and the slash are handled on raw bytes before decoding; a word that is empty
    // after IGNORE removal is dropped.
    entry.Word = affixes.RemoveIgnored(affixes.Decode(word));
    if (entry.Word.empty()) continue;
    if (hasFlags) entry.Flags = affixes.ParseFlags(flags);
    for (std::string_view field : SplitFields(fields)) {
      if (!entry.Morphology.empty()) entry.Morphology.push_back(u' ');
      entry.Morphology += affixes.ResolveMorphology(field);
    }
    entries.push_back(std::move(entry));
  }
}

int32_t ReadHunspellDictionary(const std::string& path, const THunspellAffixes& affixes,
                               std::vector<THunspellEntry>& entries) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return -1;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string text = bytes.str();
  ParseHunspellDictionary(text, affixes, entries);
  // The first line announces about how many entries follow (the sources hold
  // it to the entry or within a few comment lines): a list that falls short of
  // it by more than a hundredth is cut.
  const size_t digits = text.find_first_of("0123456789");
  // A number counts as the announcement only if its first digit lies within the first eight bytes;
  // otherwise announced is 0 and nothing is checked.
  const size_t announced = digits != std::string::npos && digits < 8 ? std::strtoul(text.c_str() + digits, nullptr, 10) : 0;
  // Example: an announcement of 50000 allows down to 49500 entries; 49499 returns -2, but entries
  // stay filled.
  if (entries.size() + announced / 100 < announced) return -2;
  return 0;
}

// ---- expansion ----

bool THunspellExpander::IsForbidden(const THunspellEntry& entry) const {
  return HasFlag(entry.Flags, affixes_.ForbiddenWord());
}

// An affix whose continuation holds FORBIDDENWORD or ONLYINCOMPOUND never gives a standalone form,
// so expansion skips it.
bool THunspellExpander::Blocks(const THunspellFlags& continuation) const {
  return HasFlag(continuation, affixes_.ForbiddenWord()) || HasFlag(continuation, affixes_.OnlyInCompound());
}

// Collects each suffix of the given flags that applies to the root, plus each second suffix named
// by the first one's continuation and applied to its result; no third level is built. BackStrip
// counts the root units removed and Tail is the text after the kept root.
void THunspellExpander::Suffixes(const std::u16string& root, const THunspellFlags& flags,
                                 std::vector<TSuffixed>& out) const {
  const bool fullStrip = affixes_.FullStrip();
  const THunspellFlag needAffix = affixes_.NeedAffix();
  const THunspellFlag circumfix = affixes_.Circumfix();
  const std::vector<THunspellAffix>& all = affixes_.Affixes();
  std::u16string text;
  std::u16string outer;
  for (THunspellFlag flag : flags) {
    for (int32_t index : affixes_.SuffixesOf(flag)) {
      const THunspellAffix& inner = all[index];
      if (Blocks(inner.Continuation) || !inner.Apply(root, fullStrip, text)) continue;
      TSuffixed one;
      one.Text = text;
      one.BackStrip = static_cast<int32_t>(inner.Strip.size());
      one.Tail = inner.Append;
      one.Affixes = 1;
      one.NeedsMore = HasFlag(inner.Continuation, needAffix);
      one.Circumfix = HasFlag(inner.Continuation, circumfix);
      one.CrossProduct = inner.CrossProduct;
      // These pointers refer to affixes_, so a TSuffixed is valid only while the THunspellAffixes
      // lives.
      one.Continuation = &inner.Continuation;
      one.Flag = flag;
      // Outer suffixes named by the inner one's continuation flags.
      for (THunspellFlag next : inner.Continuation) {
        for (int32_t index2 : affixes_.SuffixesOf(next)) {
          const THunspellAffix& second = all[index2];
          if (Blocks(second.Continuation) || !second.Apply(text, fullStrip, outer)) continue;
          TSuffixed two;
          two.Text = outer;
          const int32_t strip = static_cast<int32_t>(second.Strip.size());
          const int32_t tail = static_cast<int32_t>(one.Tail.size());
          // The outer strip eats into the inner tail first: tail "ies" with an outer strip "s" and
          // append "d" gives "ied". An outer strip of 4 exceeds the tail by 1, so BackStrip grows
          // by 1 and Tail becomes the outer append.
          if (strip <= tail) {
            two.BackStrip = one.BackStrip;
            two.Tail = one.Tail.substr(0, static_cast<size_t>(tail - strip)) + second.Append;
          } else {
            two.BackStrip = one.BackStrip + (strip - tail);
            two.Tail = second.Append;
          }
          two.Affixes = 2;
          two.NeedsMore = false;  // each suffix has another affix beside it
          two.Circumfix = one.Circumfix || HasFlag(second.Continuation, circumfix);
          two.CrossProduct = inner.CrossProduct && second.CrossProduct;
          two.Continuation = &inner.Continuation;
          two.OuterContinuation = &second.Continuation;
          two.Flag = flag;
          two.OuterFlag = next;
          out.push_back(std::move(two));
        }
      }
      out.push_back(std::move(one));
    }
  }
}

void THunspellExpander::Expand(const THunspellEntry& entry, std::vector<THunspellForm>& forms) const {
  forms.clear();
  const THunspellFlags& flags = entry.Flags;
  // Forbidden and compound-only entries give no forms; forms is left empty.
  if (HasFlag(flags, affixes_.ForbiddenWord()) || HasFlag(flags, affixes_.OnlyInCompound())) return;
  const std::u16string& root = entry.Word;
  const int32_t size = static_cast<int32_t>(root.size());
  const bool fullStrip = affixes_.FullStrip();
  const THunspellFlag needAffix = affixes_.NeedAffix();
  const THunspellFlag circumfix = affixes_.Circumfix();
  const std::vector<THunspellAffix>& all = affixes_.Affixes();

  // Forms are unique by text: the first way a text is reached keeps its cut, so the root comes
  // first, then suffixed forms, then prefixed forms.
  std::unordered_set<std::u16string> seen;
  auto add = [&](THunspellForm form) {
    if (seen.insert(form.Text).second) forms.push_back(std::move(form));
  };

  // A NEEDAFFIX root is not a word on its own, so its bare form is left out.
  if (!HasFlag(flags, needAffix)) add({root, u"", 0, 0, u""});

  std::vector<TSuffixed> suffixed;
  Suffixes(root, flags, suffixed);
  for (const TSuffixed& s : suffixed) {
    // A suffix that needs another affix, or is half of a circumfix, only appears below, joined to
    // a prefix.
    if (!s.NeedsMore && !s.Circumfix) add({s.Text, u"", 0, s.BackStrip, s.Tail, 0, s.Flag, s.OuterFlag});
  }

  // A prefix before a suffixed form: the prefix strips from the start of the
  // kept part of the root (or, past its end, from the suffix text).
  std::u16string text;
  auto addPrefixed = [&](const THunspellAffix& prefix, const TSuffixed& s) {
    // A prefix must be a circumfix exactly when the suffix side is, so circumfix halves only
    // appear together.
    if (!prefix.CrossProduct || !s.CrossProduct) return;
    if (HasFlag(prefix.Continuation, circumfix) != s.Circumfix) return;
    if (!prefix.Apply(s.Text, fullStrip, text)) return;
    const int32_t strip = static_cast<int32_t>(prefix.Strip.size());
    // kept is the number of root units left after the suffix's back strip. Example: "fly" with
    // back strip 1 keeps 2; a prefix strip of 3 exceeds that, so the front strip is recorded as 2
    // and 1 unit is cut from the front of the tail.
    const int32_t kept = size - s.BackStrip;
    if (strip <= kept) {
      add({text, prefix.Append, strip, s.BackStrip, s.Tail, prefix.Flag, s.Flag, s.OuterFlag});
    } else {
      add({text, prefix.Append, kept, s.BackStrip, s.Tail.substr(static_cast<size_t>(strip - kept)), prefix.Flag,
           s.Flag, s.OuterFlag});
    }
  };

  std::vector<TSuffixed> enabled;
  for (THunspellFlag flag : flags) {
    for (int32_t index : affixes_.PrefixesOf(flag)) {
      const THunspellAffix& prefix = all[index];
      if (Blocks(prefix.Continuation)) continue;
      if (!HasFlag(prefix.Continuation, needAffix) && !HasFlag(prefix.Continuation, circumfix) &&
          prefix.Apply(root, fullStrip, text)) {
        add({text, prefix.Append, static_cast<int32_t>(prefix.Strip.size()), 0, u"", prefix.Flag});
      }
      if (!prefix.CrossProduct) continue;
      for (const TSuffixed& s : suffixed) addPrefixed(prefix, s);
      // Suffixes that the prefix's continuation flags allow with it.
      THunspellFlags extra;
      // Flags the entry already carries are skipped, because their suffixes are already in
      // suffixed.
      for (THunspellFlag next : prefix.Continuation) {
        if (!HasFlag(flags, next) && !affixes_.SuffixesOf(next).empty()) extra.push_back(next);
      }
      if (!extra.empty()) {
        enabled.clear();
        Suffixes(root, extra, enabled);
        for (const TSuffixed& s : enabled) addPrefixed(prefix, s);
      }
    }
  }
  // Prefixes that a suffix's continuation flags allow with it.
  for (const TSuffixed& s : suffixed) {
    // For a double suffix, both the inner and the outer continuation can enable prefixes; a
    // missing one is skipped.
    for (const THunspellFlags* continuation : {s.Continuation, s.OuterContinuation}) {
      if (!continuation) continue;
      for (THunspellFlag next : *continuation) {
        // Prefixes under the entry's own flags were already tried against every suffixed form in
        // the loop above.
        if (HasFlag(flags, next)) continue;
        for (int32_t index : affixes_.PrefixesOf(next)) {
          const THunspellAffix& prefix = all[index];
          if (!Blocks(prefix.Continuation)) addPrefixed(prefix, s);
        }
      }
    }
  }
}

// Gives the bare word when the entry carries the position's flag or COMPOUNDFLAG and no NEEDAFFIX,
// plus each single-affix form whose rule's continuation names one of those flags. Flag 0 or a
// forbidden entry gives nothing. Unlike Expand, this applies no cross product, circumfix check or
// removal of repeated texts.
void THunspellExpander::CompoundTexts(const THunspellEntry& entry, THunspellFlag flag,
                                      std::vector<std::u16string>& texts) const {
  texts.clear();
  if (flag == 0 || HasFlag(entry.Flags, affixes_.ForbiddenWord())) return;
  const THunspellFlag any = affixes_.CompoundFlag();
  auto names = [&](const THunspellFlags& flags) { return HasFlag(flags, flag) || (any != 0 && HasFlag(flags, any)); };
  if (names(entry.Flags) && !HasFlag(entry.Flags, affixes_.NeedAffix())) texts.push_back(entry.Word);
  const std::vector<THunspellAffix>& all = affixes_.Affixes();
  std::u16string text;
  for (THunspellFlag affix : entry.Flags) {
    for (const std::vector<int32_t>* indexes : {&affixes_.SuffixesOf(affix), &affixes_.PrefixesOf(affix)}) {
      for (int32_t index : *indexes) {
        const THunspellAffix& rule = all[index];
        if (names(rule.Continuation) && !HasFlag(rule.Continuation, affixes_.ForbiddenWord()) &&
            rule.Apply(entry.Word, affixes_.FullStrip(), text)) {
          texts.push_back(text);
        }
      }
    }
  }
}

}  // namespace kestrune
