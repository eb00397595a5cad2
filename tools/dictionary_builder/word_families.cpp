#include "tools/dictionary_builder/word_families.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "platform/text.h"
#include "tools/dictionary_builder/word_classes.h"

namespace kestrune {

namespace {

std::u16string Lower(std::u16string_view text) { return platform::WideLowerCase(text); }

size_t CommonStart(std::u16string_view a, std::u16string_view b) {
  size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return n;
}

bool EndsWith(std::u16string_view text, std::u16string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

const struct {
  std::string_view Name;
  TAffixRole Role;
  uint8_t DerivedClass;
} kRoleNames[] = {
    {"inflect", TAffixRole::Inflect, posUndefined},
    {"inflect-nouns", TAffixRole::InflectNouns, posUndefined},
    {"inflect-verbs", TAffixRole::InflectVerbs, posUndefined},
    {"inflect-nouns-verbs", TAffixRole::InflectNounsVerbs, posUndefined},
    {"inflect-adjectives", TAffixRole::InflectAdjectives, posUndefined},
    {"plural-of-derived", TAffixRole::PluralOfDerived, posUndefined},
    {"derive", TAffixRole::Derive, posUndefined},
    {"derive-noun", TAffixRole::Derive, posNoun},
    {"derive-verb", TAffixRole::Derive, posVerb},
    {"derive-adjective", TAffixRole::Derive, posAdjective},
    {"derive-adverb", TAffixRole::Derive, posAdverb},
};

}  // namespace

bool TAffixRoles::Parse(std::string_view spec, const THunspellAffixes& affixes, std::string& error) {
  roles_.clear();
  derivedClasses_.clear();
  for (std::string_view field : SplitFields(spec)) {
    const size_t colon = field.find(':');
    const std::string_view name = field.substr(0, colon);
    const auto known = std::find_if(std::begin(kRoleNames), std::end(kRoleNames),
                                    [name](const auto& entry) { return entry.Name == name; });
    if (known == std::end(kRoleNames) || colon == std::string_view::npos) {
      error = "unknown affix role \"" + std::string(field) + "\"";
      return false;
    }
    const std::string_view flagText = field.substr(colon + 1);
    for (THunspellFlag flag : affixes.ParseFlagText(flagText)) {
      if (affixes.SuffixesOf(flag).empty() && affixes.PrefixesOf(flag).empty()) {
        error = "the flags \"" + std::string(flagText) + "\" of the role " + std::string(name) +
                " name a flag without affix rules";
        return false;
      }
      if (!roles_.emplace(flag, known->Role).second) {
        error = "a flag of \"" + std::string(flagText) + "\" is named twice";
        return false;
      }
      if (known->DerivedClass != posUndefined) derivedClasses_.emplace(flag, known->DerivedClass);
    }
  }
  return true;
}

TAffixRole TAffixRoles::Role(THunspellFlag flag) const {
  const auto it = roles_.find(flag);
  return it == roles_.end() ? TAffixRole::Inflect : it->second;
}

uint8_t TAffixRoles::DerivedClass(THunspellFlag flag) const {
  const auto it = derivedClasses_.find(flag);
  return it == derivedClasses_.end() ? static_cast<uint8_t>(posUndefined) : it->second;
}

bool ParseStemRules(std::string_view spec, std::vector<TStemRule>& rules, std::string& error) {
  rules.clear();
  for (std::string_view field : SplitFields(spec)) {
    const size_t arrow = field.find('>');
    if (arrow == std::string_view::npos || arrow == 0 || arrow + 1 >= field.size()) {
      error = "malformed stem rule \"" + std::string(field) + "\"";
      return false;
    }
    TStemRule rule;
    rule.End = platform::Utf8ToUtf16(field.substr(0, arrow));
    std::string_view endings = field.substr(arrow + 1);
    while (!endings.empty()) {
      const size_t comma = endings.find(',');
      const std::string_view one = endings.substr(0, comma);
      if (!one.empty()) rule.Endings.push_back(platform::Utf8ToUtf16(one));
      if (comma == std::string_view::npos) break;
      endings.remove_prefix(comma + 1);
    }
    rules.push_back(std::move(rule));
  }
  return true;
}

std::u16string FoldYo(std::u16string_view text) {
  std::u16string folded(text);
  std::replace(folded.begin(), folded.end(), u'ё', u'е');
  return folded;
}

THunspellForm FormOfText(const std::u16string& text, const std::u16string& root,
                         const std::vector<std::u16string>& prefixes) {
  std::u16string prefix;
  size_t kept = CommonStart(text, root);
  for (const std::u16string& p : prefixes) {
    if (p.empty() || text.compare(0, p.size(), p) != 0) continue;
    const size_t after = CommonStart(std::u16string_view(text).substr(p.size()), root);
    if (after > kept) {
      kept = after;
      prefix = p;
    }
  }
  THunspellForm form;
  form.Text = text;
  form.Prefix = prefix;
  form.BackStrip = static_cast<int32_t>(root.size() - kept);
  form.Tail = text.substr(prefix.size() + kept);
  return form;
}

namespace {

class TPlanner {
 public:
  TPlanner(const THunspellAffixes& affixes, const TAffixRoles& roles, const TWordKnowledge& knowledge,
           TPlanCounts& counts)
      : affixes_(affixes), roles_(roles), knowledge_(knowledge), counts_(counts) {}

  // Step 1: the words of one group of entries, from their forms.
  void AddSource(const TWordSource& source, const std::vector<THunspellForm>& forms, const THunspellFlags& flags) {
    // The forms by derivation: "" the source's own word, else the flags of
    // the derivational affixes.
    std::map<std::u16string, std::vector<TMember>> byDerivation;
    std::map<std::u16string, bool> plural;
    for (const THunspellForm& form : forms) {
      std::u16string key;
      bool pluralOfDerived = false;
      bool inflected = false;
      const std::u16string text = Lower(form.Text);
      for (THunspellFlag flag : {form.PrefixFlag, form.SuffixFlag, form.OuterSuffixFlag}) {
        if (flag == 0) continue;
        // Of a word nothing is known of, the form may be of the class the
        // affix inflects ("besides" of "beside" is an adverb of its own).
        const bool unknown = knowledge_.Knows && !knowledge_.Knows(source.Root);
        if (Inflects(flag, source.Root, false) && (!unknown || Inflects(flag, text, false))) {
          inflected = true;
          continue;
        }
        key.push_back(static_cast<char16_t>(flag));
        pluralOfDerived |= roles_.Role(flag) == TAffixRole::PluralOfDerived;
      }
      byDerivation[key].push_back({&form, inflected});
      if (pluralOfDerived) plural[key] = true;
    }
    for (auto& [key, members] : byDerivation) {
      TPlannedWord word;
      word.Root = source.Root;
      word.ProperName = source.ProperName;
      word.Flags = flags;
      if (key.empty()) {
        word.Lemma = Lower(members.front().Form->Text);
        word.PartOfSpeech = source.PartOfSpeech;
      } else {
        word.Derived = true;
        word.Lemma = DerivedLemma(members, plural.count(key) > 0);
        uint8_t pos = posUndefined;
        for (char16_t flag : key) {
          if (pos == posUndefined) pos = roles_.DerivedClass(static_cast<THunspellFlag>(flag));
        }
        if (pos == posUndefined && knowledge_.ClassOf) pos = knowledge_.ClassOf(word.Lemma);
        word.PartOfSpeech = pos;
        ++counts_.Derived;
      }
      // The initial form first.
      bool first = false;
      for (const TMember& member : members) {
        if (!first && Lower(member.Form->Text) == word.Lemma) {
          word.Forms.insert(word.Forms.begin(), *member.Form);
          first = true;
        } else {
          word.Forms.push_back(*member.Form);
        }
      }
      if (!first) word.Forms.insert(word.Forms.begin(), FormOfText(word.Lemma, word.Root, {}));
      Place(std::move(word));
    }
  }

  // Step 3: entries without forms of their own that are another word's
  // regular or irregular inflection.
  void JoinInflections() {
    if (!knowledge_.Joins) return;
    for (size_t i = 0; i < words_.size(); ++i) {
      TPlannedWord& word = words_[i];
      // A name ("Combs") is no form of a common word.
      if (word.JoinedInto >= 0 || word.Forms.size() != 1 || word.ProperName) continue;
      if (knowledge_.StandsAlone && knowledge_.StandsAlone(word.Lemma)) continue;
      // The words it is an inflection of: by WordNet, then by the source's
      // own inflecting rules.
      std::vector<int32_t> targets;
      bool shortBase = false;
      const auto candidate = [&](const std::u16string& base) {
        const int32_t target = Live(base, i);
        if (target < 0 || std::find(targets.begin(), targets.end(), target) != targets.end()) return;
        // German: a word in lower case is no form of a noun ("gewehrt").
        if (knowledge_.GermanForms && words_[static_cast<size_t>(target)].ProperName) return;
        targets.push_back(target);
        shortBase |= base.size() < kShortestBase && !(knowledge_.Irregular && knowledge_.Irregular(word.Lemma, base));
      };
      if (knowledge_.Bases) {
        for (const std::u16string& base : knowledge_.Bases(word.Lemma)) candidate(base);
      }
      const bool irregular = !targets.empty();
      for (const THunspellAffix& affix : affixes_.Affixes()) {
        if (affix.Prefix || !InflectsSomeClass(affix.Flag)) continue;
        const std::u16string append = Lower(affix.Append);
        if (append.empty() || !EndsWith(word.Lemma, append) || word.Lemma.size() <= append.size()) continue;
        const std::u16string base = word.Lemma.substr(0, word.Lemma.size() - append.size()) + Lower(affix.Strip);
        if (!affix.Condition.MatchesEnd(base) || !Inflects(affix.Flag, base, true)) continue;
        candidate(base);
      }
      // A form of two words ("does": "do" and "doe") stays a word of its own.
      if (targets.size() != 1 || shortBase) continue;
      const int32_t target = targets.front();
      if (target < 0) continue;
      Join(i, static_cast<size_t>(target));
      ++counts_.Joined;
      if (irregular) ++counts_.JoinedIrregular;
    }
  }

  // Step 4: the stem rules.
  void JoinStems(const std::vector<TStemRule>& rules) {
    for (const TStemRule& rule : rules) {
      for (size_t i = 0; i < words_.size(); ++i) {
        if (words_[i].JoinedInto >= 0 || words_[i].Lemma.size() < rule.End.size() ||
            !EndsWith(words_[i].Lemma, rule.End)) {
          continue;
        }
        const std::u16string base = words_[i].Lemma.substr(0, words_[i].Lemma.size() - rule.End.size());
        for (const std::u16string& ending : rule.Endings) {
          const int32_t other = Live(base + ending, i);
          // A word of another class keeps its own text ("том", a volume).
          if (other < 0 || (words_[i].PartOfSpeech != posUndefined &&
                            words_[static_cast<size_t>(other)].PartOfSpeech != posUndefined &&
                            words_[static_cast<size_t>(other)].PartOfSpeech != words_[i].PartOfSpeech)) {
            continue;
          }
          Join(static_cast<size_t>(other), i);
          ++counts_.Joined;
          ++counts_.JoinedByStem;
        }
      }
    }
  }

  // Step 8: German forms the source writes apart.
  void JoinGermanForms() {
    if (!knowledge_.GermanForms) return;
    for (size_t i = 0; i < words_.size(); ++i) {
      const TPlannedWord& word = words_[i];
      if (word.JoinedInto >= 0 || word.Derived) continue;
      std::vector<int32_t> targets;
      for (const auto& [base, noun] : GermanBases(word)) {
        const int32_t target = Live(base, i);
        if (target < 0 || std::find(targets.begin(), targets.end(), target) != targets.end()) continue;
        // A noun's forms are a noun's (the nouns are the words whose entries
        // hold capitals), a verb's a verb's; a weak noun's plural joins a
        // singular that has no forms of its own.
        const TPlannedWord& into = words_[static_cast<size_t>(target)];
        if (into.ProperName != noun || (noun && !HasUmlaut(word.Lemma) && into.Forms.size() != 1)) continue;
        targets.push_back(target);
      }
      if (targets.size() != 1) continue;
      Join(i, static_cast<size_t>(targets.front()));
      ++counts_.Joined;
    }
  }

  // Step 5: Russian forms that the source writes as words of their own with
  // "-ся"/"-сь" ("кладутся"), when their text less that is a form of one verb
  // ("кладут" of "класть"): forms of the reflexive verb when the source has
  // it ("класться"), else of the verb.
  void JoinReflexives() {
    std::unordered_map<std::u16string, std::vector<size_t>> verbForms;
    for (size_t i = 0; i < words_.size(); ++i) {
      if (words_[i].JoinedInto >= 0 || words_[i].PartOfSpeech != posVerb) continue;
      for (const THunspellForm& form : words_[i].Forms) verbForms[Lower(form.Text)].push_back(i);
    }
    for (size_t i = 0; i < words_.size(); ++i) {
      const TPlannedWord& word = words_[i];
      if (word.JoinedInto >= 0 || word.Forms.size() != 1 || word.ProperName || word.Derived ||
          word.Lemma.size() < 4 || !(EndsWith(word.Lemma, u"ся") || EndsWith(word.Lemma, u"сь")) ||
          EndsWith(word.Lemma, u"ться") || EndsWith(word.Lemma, u"тись") || EndsWith(word.Lemma, u"чься")) {
        continue;
      }
      const auto it = verbForms.find(word.Lemma.substr(0, word.Lemma.size() - 2));
      if (it == verbForms.end()) continue;
      std::vector<size_t> verbs;
      for (size_t v : it->second) {
        if (words_[v].JoinedInto < 0 && std::find(verbs.begin(), verbs.end(), v) == verbs.end()) verbs.push_back(v);
      }
      // A form of two verbs stays a word of its own.
      if (verbs.size() != 1) continue;
      const std::u16string& infinitive = words_[verbs.front()].Lemma;
      const int32_t reflexive = Live(infinitive + (EndsWith(infinitive, u"ти") ? u"сь" : u"ся"), i);
      // ru_RU writes some reflexive verbs without flags ("захотеться").
      const bool own = reflexive >= 0 && (words_[static_cast<size_t>(reflexive)].PartOfSpeech == posVerb ||
                                          words_[static_cast<size_t>(reflexive)].PartOfSpeech == posUndefined);
      Join(i, own ? static_cast<size_t>(reflexive) : verbs.front());
      ++counts_.Joined;
      ++counts_.JoinedReflexive;
    }
  }

  // Step 6: a word written with "ё" is one word with its twin written with
  // "е", which the source gives with the same affix flags ("звёздный" and
  // "звездный"): the twin's text is its initial form, and its forms hold both
  // spellings.
  void JoinSpellings() {
    for (size_t i = 0; i < words_.size(); ++i) {
      const TPlannedWord& word = words_[i];
      if (word.JoinedInto >= 0 || word.Derived || word.Lemma.find(u'ё') == std::u16string::npos) continue;
      const int32_t twin = Live(FoldYo(word.Lemma), i);
      if (twin < 0) continue;
      const TPlannedWord& other = words_[static_cast<size_t>(twin)];
      if (other.Derived || other.PartOfSpeech != word.PartOfSpeech || other.Flags != word.Flags ||
          FoldYo(other.Lemma) != other.Lemma) {
        continue;
      }
      Join(i, static_cast<size_t>(twin));
      ++counts_.Joined;
      ++counts_.JoinedSpelling;
    }
  }

  // Step 7: nouns of their own that the source makes forms of another word.
  void SeparateNouns(const std::vector<std::vector<std::u16string>>& nouns) {
    for (const std::vector<std::u16string>& noun : nouns) {
      const std::u16string& lemma = noun.front();
      const std::unordered_set<std::u16string> texts(noun.begin(), noun.end());
      int32_t own = -1;
      for (size_t i = 0; i < words_.size(); ++i) {
        TPlannedWord& word = words_[i];
        if (word.Lemma == lemma && !word.Derived) {
          own = static_cast<int32_t>(i);
          continue;
        }
        if (word.JoinedInto >= 0) continue;
        auto& forms = word.Forms;
        forms.erase(std::remove_if(forms.begin() + 1, forms.end(),
                                   [&texts](const THunspellForm& f) { return texts.count(Lower(f.Text)) != 0; }),
                    forms.end());
      }
      TPlannedWord word;
      if (own >= 0) {
        word = std::move(words_[static_cast<size_t>(own)]);
      } else {
        word.Root = lemma;
        word.Lemma = lemma;
        word.ProperName = false;
        word.Forms.push_back(FormOfText(lemma, lemma, {}));
      }
      word.JoinedInto = -1;
      word.PartOfSpeech = posNoun;
      for (const std::u16string& text : noun) {
        const bool known = std::any_of(word.Forms.begin(), word.Forms.end(),
                                       [&text](const THunspellForm& f) { return Lower(f.Text) == text; });
        if (!known) word.Forms.push_back(FormOfText(text, word.Root, {}));
      }
      if (own >= 0) {
        words_[static_cast<size_t>(own)] = std::move(word);
      } else {
        byLemma_[lemma].push_back(words_.size());
        words_.push_back(std::move(word));
      }
      ++counts_.Separated;
    }
  }

  std::vector<TPlannedWord> Take() { return std::move(words_); }

 private:
  // The forms of one derivation of a group of entries, each with whether an
  // inflecting affix made it.
  struct TMember {
    const THunspellForm* Form;
    bool Inflected;
  };
  // A word a joined entry is a form of has at least this many letters.
  static constexpr size_t kShortestBase = 3;

  // True when the flag's affix inflects the word; `strict`: only when the
  // word is known to be of the class the affix inflects.
  bool Inflects(THunspellFlag flag, const std::u16string& word, bool strict) const {
    const auto may = [&](uint8_t pos) {
      if (strict) return knowledge_.Has && knowledge_.Has(word, pos);
      return !knowledge_.MayBe || knowledge_.MayBe(word, pos);
    };
    switch (roles_.Role(flag)) {
      case TAffixRole::Inflect: return true;
      case TAffixRole::InflectNouns: return may(posNoun);
      case TAffixRole::InflectVerbs: return may(posVerb);
      case TAffixRole::InflectNounsVerbs: return may(posNoun) || may(posVerb);
      case TAffixRole::InflectAdjectives: return may(posAdjective);
      case TAffixRole::PluralOfDerived:
      case TAffixRole::Derive: return false;
    }
    return false;
  }
  bool InflectsSomeClass(THunspellFlag flag) const {
    const TAffixRole role = roles_.Role(flag);
    return role != TAffixRole::PluralOfDerived && role != TAffixRole::Derive;
  }

  // The text of a derived word: its form without inflectional affixes, or
  // the plural form less its last letter; else its shortest form.
  static std::u16string DerivedLemma(const std::vector<TMember>& members, bool pluralOfDerived) {
    if (!pluralOfDerived) {
      for (const TMember& member : members) {
        if (!member.Inflected) return Lower(member.Form->Text);
      }
    }
    const std::u16string* shortest = nullptr;
    for (const TMember& member : members) {
      if (!shortest || member.Form->Text.size() < shortest->size()) shortest = &member.Form->Text;
    }
    std::u16string lowered = Lower(*shortest);
    if (pluralOfDerived && lowered.size() > 1) lowered.pop_back();
    return lowered;
  }

  // Step 2: a word of a text that a word has already is that word.
  void Place(TPlannedWord word) {
    auto& same = byLemma_[word.Lemma];
    for (size_t index : same) {
      TPlannedWord& other = words_[index];
      const bool oneWord = other.PartOfSpeech == word.PartOfSpeech || other.Derived || word.Derived;
      if (!oneWord) continue;
      if (other.Derived && !word.Derived) {
        other.PartOfSpeech = word.PartOfSpeech;
        other.Derived = false;
      }
      other.ProperName = other.ProperName && word.ProperName;
      AddForms(other, word);
      ++counts_.Merged;
      return;
    }
    same.push_back(words_.size());
    words_.push_back(std::move(word));
  }

  static bool HasUmlaut(const std::u16string& text) { return text.find_first_of(u"äöü") != std::u16string::npos; }

  // The text with its last umlaut undone ("plätz": "platz"), or empty.
  static std::u16string WithoutUmlaut(std::u16string text) {
    const size_t at = text.find_last_of(u"äöü");
    if (at == std::u16string::npos) return {};
    text[at] = text[at] == u'ä' ? u'a' : text[at] == u'ö' ? u'o' : u'u';
    return text;
  }

  // The words a German entry may be a form of (step 8), each with whether it
  // is a noun.
  static std::vector<std::pair<std::u16string, bool>> GermanBases(const TPlannedWord& word) {
    const std::u16string& x = word.Lemma;
    std::vector<std::pair<std::u16string, bool>> bases;
    auto add = [&bases](const std::u16string& base, bool noun) {
      if (base.size() >= kShortestBase) bases.emplace_back(base, noun);
    };
    // A plural, with its dative at most.
    if (word.Forms.size() <= 2) {
      for (std::u16string_view ending : {u"", u"e", u"er", u"en", u"n"}) {
        // Without an ending only nouns in -el, -er, -en ("Väter", "Gärten").
        const bool bare = ending.empty() && !EndsWith(x, u"el") && !EndsWith(x, u"er") && !EndsWith(x, u"en");
        if (!bare && x.size() > ending.size() + 2 && EndsWith(x, ending)) {
          const std::u16string plain = WithoutUmlaut(x.substr(0, x.size() - ending.size()));
          if (!plain.empty()) add(plain, true);
        }
      }
      if (!HasUmlaut(x) && EndsWith(x, u"en")) add(x.substr(0, x.size() - 1), true);
    }
    if (x.size() > 4 && x.compare(0, 2, u"ge") == 0 && EndsWith(x, u"t")) {
      const std::u16string stem = x.substr(2, x.size() - 3);
      add(stem + u"en", false);
      if (EndsWith(stem, u"el") || EndsWith(stem, u"er")) add(stem + u"n", false);
    }
    // Without ge-: verbs in -ieren and verbs with an inseparable prefix
    // ("installiert", "bestimmt", "entfernt").
    if (EndsWith(x, u"t")) {
      bool inseparable = EndsWith(x, u"iert");
      for (std::u16string_view prefix : {u"be", u"emp", u"ent", u"er", u"miss", u"ver", u"zer"}) {
        inseparable |= x.size() > prefix.size() + 3 && x.compare(0, prefix.size(), prefix) == 0;
      }
      if (inseparable) add(x.substr(0, x.size() - 1) + u"en", false);
    }
    // The second person with its third ("enthältst", "enthält"): the stem
    // without the umlaut, as the infinitive has it.
    if (x.size() > 4 && EndsWith(x, u"st") && word.Forms.size() == 2) {
      const std::u16string plain = WithoutUmlaut(x.substr(0, x.size() - 2));
      if (!plain.empty()) add(plain + u"en", false);
    }
    return bases;
  }

  // The live word of a text other than `self`, -1 none.
  int32_t Live(const std::u16string& lemma, size_t self) const {
    const auto it = byLemma_.find(lemma);
    if (it == byLemma_.end()) return -1;
    for (size_t index : it->second) {
      size_t at = index;
      while (words_[at].JoinedInto >= 0) at = static_cast<size_t>(words_[at].JoinedInto);
      if (at != self) return static_cast<int32_t>(at);
    }
    return -1;
  }

  static void AddForms(TPlannedWord& target, const TPlannedWord& source) {
    std::vector<std::u16string> prefixes;
    for (const THunspellForm& form : target.Forms) {
      if (!form.Prefix.empty() && std::find(prefixes.begin(), prefixes.end(), Lower(form.Prefix)) == prefixes.end()) {
        prefixes.push_back(Lower(form.Prefix));
      }
    }
    for (const THunspellForm& form : source.Forms) {
      const std::u16string text = Lower(form.Text);
      const bool known = std::any_of(target.Forms.begin(), target.Forms.end(),
                                     [&text](const THunspellForm& f) { return Lower(f.Text) == text; });
      if (known) continue;
      target.Forms.push_back(source.Root == target.Root ? form : FormOfText(text, target.Root, prefixes));
    }
  }

  void Join(size_t word, size_t into) {
    AddForms(words_[into], words_[word]);
    words_[into].ProperName = words_[into].ProperName && words_[word].ProperName;
    words_[word].JoinedInto = static_cast<int32_t>(into);
  }

  const THunspellAffixes& affixes_;
  const TAffixRoles& roles_;
  const TWordKnowledge& knowledge_;
  TPlanCounts& counts_;
  std::vector<TPlannedWord> words_;
  std::unordered_map<std::u16string, std::vector<size_t>> byLemma_;
};

}  // namespace

std::vector<TPlannedWord> PlanWords(const std::vector<THunspellEntry>& entries, const std::vector<TWordSource>& sources,
                                    const THunspellExpander& expander, const THunspellAffixes& affixes,
                                    const TAffixRoles& roles, const TWordKnowledge& knowledge,
                                    const std::vector<TStemRule>& stemRules,
                                    const std::unordered_set<std::u16string>& forbidden, TPlanCounts& counts,
                                    const std::vector<std::vector<std::u16string>>& ownNouns) {
  TPlanner planner(affixes, roles, knowledge, counts);
  std::vector<THunspellForm> forms;
  std::vector<THunspellForm> entryForms;
  for (const TWordSource& source : sources) {
    forms.clear();
    bool bare = false;
    for (size_t index : source.Entries) {
      expander.Expand(entries[index], entryForms);
      for (THunspellForm& form : entryForms) {
        if (forbidden.count(form.Text)) continue;
        // Forms the parser can never cut out of a text as one token.
        if (!IsTokenText(Lower(form.Text))) {
          ++counts.NoToken;
          continue;
        }
        if (form.Prefix.empty() && form.Tail.empty() && form.FrontStrip == 0 && form.BackStrip == 0) {
          if (bare) continue;
          bare = true;
          forms.insert(forms.begin(), std::move(form));
        } else {
          forms.push_back(std::move(form));
        }
      }
    }
    THunspellFlags flags;
    for (size_t index : source.Entries) {
      flags.insert(flags.end(), entries[index].Flags.begin(), entries[index].Flags.end());
    }
    std::sort(flags.begin(), flags.end());
    flags.erase(std::unique(flags.begin(), flags.end()), flags.end());
    if (!forms.empty()) planner.AddSource(source, forms, flags);
  }
  planner.JoinInflections();
  planner.JoinStems(stemRules);
  planner.JoinReflexives();
  planner.JoinSpellings();
  planner.SeparateNouns(ownNouns);
  planner.JoinGermanForms();
  return planner.Take();
}

}  // namespace kestrune
