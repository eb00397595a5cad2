// The judges of the subject-map measure, independent of our dictionaries:
// which words are forms of one word (WordNet's lemmas of an English word, as
// WordNet's own morphy finds them through its exception lists and detachment
// rules; Hunspell's stems, libhunspell over ru_RU, de_DE, fr, it_IT) and which
// are general words (bench/general_words.txt).
#pragma once

#include <hunspell/hunspell.hxx>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text.h"

namespace kestrune::bench {
// The lemmas WordNet's morphy gives an English word: the word itself when it
// is a lemma, the bases its exception lists give, and the lemmas its
// detachment rules reach; the word alone when none.
class TWordNetLemmas {
 public:
  explicit TWordNetLemmas(const std::string& folder) {
    static const char* const kFiles[] = {"noun", "verb", "adj", "adv"};
    for (size_t c = 0; c < 4; ++c) {
      std::ifstream index(folder + "/index." + kFiles[c]);
      std::string line;
      while (std::getline(index, line)) {
        if (line.empty() || line[0] == ' ') continue;
        lemmas_[c].insert(line.substr(0, line.find(' ')));
      }
      std::ifstream exceptions(folder + "/" + kFiles[c] + ".exc");
      while (std::getline(exceptions, line)) {
        std::istringstream fields(line);
        std::string form, base;
        fields >> form;
        while (fields >> base) exceptions_[form].insert(base);
      }
    }
    loaded_ = !lemmas_[0].empty();
  }
  bool Loaded() const { return loaded_; }
  // True when WordNet lists the word as a noun of its own ("building",
  // "reporting": a noun, not only the verb's form).
  bool IsNoun(const std::string& word) const { return lemmas_[0].count(word) != 0; }

  std::set<std::string> Of(const std::string& word) const {
    static const std::vector<std::pair<std::string, std::string>> kRules[] = {
        {{"s", ""}, {"ses", "s"}, {"xes", "x"}, {"zes", "z"}, {"ches", "ch"}, {"shes", "sh"}, {"men", "man"},
         {"ies", "y"}},
        {{"s", ""}, {"ies", "y"}, {"es", "e"}, {"es", ""}, {"ed", "e"}, {"ed", ""}, {"ing", "e"}, {"ing", ""}},
        {{"er", ""}, {"est", ""}, {"er", "e"}, {"est", "e"}},
        {}};
    std::set<std::string> out;
    for (size_t c = 0; c < 4; ++c) {
      if (lemmas_[c].count(word)) out.insert(word);
      for (const auto& [suffix, ending] : kRules[c]) {
        if (word.size() <= suffix.size() || word.compare(word.size() - suffix.size(), suffix.size(), suffix) != 0) {
          continue;
        }
        const std::string base = word.substr(0, word.size() - suffix.size()) + ending;
        if (lemmas_[c].count(base)) out.insert(base);
      }
    }
    if (auto it = exceptions_.find(word); it != exceptions_.end()) out.insert(it->second.begin(), it->second.end());
    if (!out.empty()) return out;
    // A word WordNet does not know ("tarballs"): itself and what the noun and
    // verb rules reduce it to.
    out.insert(word);
    for (size_t c = 0; c < 2; ++c) {
      for (const auto& [suffix, ending] : kRules[c]) {
        if (word.size() > suffix.size() + 2 && word.compare(word.size() - suffix.size(), suffix.size(), suffix) == 0) {
          out.insert(word.substr(0, word.size() - suffix.size()) + ending);
        }
      }
    }
    return out;
  }

 private:
  std::array<std::set<std::string>, 4> lemmas_;
  std::map<std::string, std::set<std::string>> exceptions_;
  bool loaded_ = false;
};

// The stems Hunspell gives a word, in lower case with "ё" read as "е" (a
// German word in lower case is also looked up with a capital, as German writes
// its nouns; a word of another language when it has no stem in lower case), or
// the word alone when Hunspell knows no stem. Of Russian, joined with the forms
// that ru_RU writes as entries of their own (the nouns in -мя: "имени",
// "имена", "имён" are forms of "имя"; the pronouns declined as adjectives:
// "вашего" of "ваш", "это" of "этот"; the irregular and suppletive forms:
// "люди" of "человек", "захочу" of "захотеть").
class THunspellStems {
 public:
  THunspellStems(const std::string& hunspellFolder, const std::string& name)
      : hunspell_(std::make_unique<Hunspell>((hunspellFolder + "/" + name + ".aff").c_str(),
                                             (hunspellFolder + "/" + name + ".dic").c_str())),
        russian_(name == "ru_RU"),
        german_(name == "de_DE") {}

  // The stems; empty when Hunspell knows none. A German stem that is the
  // word less the prefix un- or ver- keeps it: those prefixes make words of
  // their own ("unabhängige" is a form of "unabhängig", not of "abhängig").
  std::set<std::string> Known(const std::string& word) const {
    std::set<std::string> out;
    auto add = [&](const std::string& text) {
      for (const std::string& stem : hunspell_->stem(text)) {
        const std::string lower = Lower(stem);
        const std::string plain = Lower(word);
        std::string prefix;
        for (const char* derive : {"un", "ver"}) {
          if (german_ && plain.rfind(derive, 0) == 0 && lower.rfind(derive, 0) != 0) prefix = derive;
        }
        out.insert(Joined(prefix + lower));
      }
    };
    add(word);
    std::u16string capital = platform::Utf8ToUtf16(word);
    if ((out.empty() || german_) && !capital.empty() && platform::WideLowerCase(capital) == capital) {
      capital = platform::WideUpperCase(capital.substr(0, 1)) + capital.substr(1);
      add(platform::Utf16ToUtf8(capital));
    }
    if (german_) GermanLemmas(platform::Utf8ToUtf16(Lower(word)), out);
    if (russian_) ReflexiveLemmas(word, out);
    return out;
  }
  std::set<std::string> Of(const std::string& word) const {
    std::set<std::string> out = Known(word);
    if (out.empty()) out.insert(Joined(word));
    return out;
  }

 private:
  static std::string Lower(const std::string& text) {
    std::u16string lower = platform::WideLowerCase(platform::Utf8ToUtf16(text));
    std::replace(lower.begin(), lower.end(), u'ё', u'е');
    return platform::Utf16ToUtf8(lower);
  }
  // The nouns in -мя (a closed class of ten) decline on a stem in -мен-;
  // the pronouns' forms; the irregular verbs' and suppletive forms, also of a
  // word that ends like their word ("захотят" of "захотеть").
  std::string Joined(const std::string& stem) const {
    if (!russian_) return stem;
    static const char* const kIrregular[][14] = {
        {"тот", "того", "тому", "тем", "та", "той", "ту", "то", "те", "тех", "теми"},
        {"один", "одного", "одному", "одним", "одном", "одна", "одной", "одну", "одно", "одни", "одних", "одними"},
        {"человек", "люди", "людей", "людьми"},
        {"хотеть", "хочу", "хочешь", "хочет", "хотим", "хотите", "хотят"},
        {"мочь", "мог"},
        {"идти", "иду", "идешь", "идет", "идем", "идете", "идут", "шел", "шла"},
    };
    for (const auto& paradigm : kIrregular) {
      for (const char* form : paradigm) {
        if (form == nullptr) break;
        const std::string end = form;
        if (stem.size() < end.size() || stem.compare(stem.size() - end.size(), end.size(), end) != 0) continue;
        const std::string word = stem.substr(0, stem.size() - end.size()) + paradigm[0];
        if (stem == end || hunspell_->spell(word)) return word;
      }
    }
    static const char* const kPronouns[][14] = {
        {"ваш", "вашего", "вашему", "вашим", "вашем", "ваша", "вашей", "вашу", "ваше", "ваши", "ваших", "вашими"},
        {"наш", "нашего", "нашему", "нашим", "нашем", "наша", "нашей", "нашу", "наше", "наши", "наших", "нашими"},
        {"мой", "моего", "моему", "моим", "моём", "моем", "моя", "моей", "мою", "моё", "мое", "мои", "моих", "моими"},
        {"твой", "твоего", "твоему", "твоим", "твоём", "твоем", "твоя", "твоей", "твою", "твоё", "твое", "твои",
         "твоих", "твоими"},
        {"свой", "своего", "своему", "своим", "своём", "своем", "своя", "своей", "свою", "своё", "свое", "свои",
         "своих", "своими"},
        {"весь", "всего", "всему", "всем", "всём", "вся", "всей", "всю", "всё", "все", "всех", "всеми"},
        {"этот", "этого", "этому", "этим", "этом", "эта", "этой", "эту", "это", "эти", "этих", "этими"},
    };
    for (const auto& paradigm : kPronouns) {
      for (const char* form : paradigm) {
        if (form != nullptr && stem == form) return paradigm[0];
      }
    }
    static const char* const kNouns[] = {"бремя", "время", "вымя", "знамя", "имя",
                                         "пламя", "племя", "семя", "стремя", "темя"};
    static const char* const kEndings[] = {"ени", "енем", "ена", "ён", "ен", "енам", "енами", "енах"};
    const std::u16string wide = platform::Utf8ToUtf16(stem);
    for (const char* noun : kNouns) {
      const std::u16string lemma = platform::Utf8ToUtf16(noun);
      const std::u16string base = lemma.substr(0, lemma.size() - 1);  // "им"
      for (const char* ending : kEndings) {
        if (wide == base + platform::Utf8ToUtf16(ending)) return noun;
      }
    }
    return stem;
  }

  // A form in -ся that ru_RU writes as an entry of its own ("кладутся") is a
  // form of the verb whose form it is without that, or of its reflexive verb
  // when ru_RU has it as a word ("класться").
  void ReflexiveLemmas(const std::string& word, std::set<std::string>& out) const {
    const std::string lower = Lower(word);
    const size_t n = lower.size();
    if ((out.empty() || out == std::set<std::string>{lower}) && n > 8 &&
        (lower.compare(n - 4, 4, "ся") == 0 || lower.compare(n - 4, 4, "сь") == 0)) {
      std::set<std::string> verbs;
      for (const std::string& stem : hunspell_->stem(lower.substr(0, n - 4))) {
        const std::string verb = Joined(Lower(stem));
        const bool ti = verb.size() > 4 && verb.compare(verb.size() - 4, 4, "ти") == 0;
        const std::string reflexive = verb + (ti ? "сь" : "ся");
        const std::vector<std::string> own = hunspell_->stem(reflexive);
        verbs.insert(std::find(own.begin(), own.end(), reflexive) != own.end() ? reflexive : verb);
      }
      if (!verbs.empty()) out = verbs;
    }
  }

  bool Spelled(const std::u16string& text) const { return hunspell_->spell(platform::Utf16ToUtf8(text)); }

  // de_DE writes participles, plurals with an umlaut and the present of
  // strong verbs as entries of their own (stem() gives "gefragt" for
  // "gefragt"), and reads its suffixes -ung, -bar, -lich and -chen as
  // affixes (stem() gives "halten" for "Haltung"): the lemmas are mended for
  // both.
  void GermanLemmas(const std::u16string& plain, std::set<std::string>& out) const {
    std::set<std::string> kept;
    for (const std::string& stem : out) {
      const std::u16string lemma = platform::Utf8ToUtf16(stem);
      size_t common = 0;
      while (common < lemma.size() && common < plain.size() && lemma[common] == plain[common]) ++common;
      std::u16string own;
      for (std::u16string_view suffix : {u"ung", u"bar", u"lich", u"chen"}) {
        const size_t at = plain.find(suffix, common > 0 ? common - 1 : 0);
        if (at != std::u16string::npos && own.empty()) own = plain.substr(0, at + suffix.size());
      }
      kept.insert(platform::Utf16ToUtf8(own.empty() ? lemma : own));
    }
    out = std::move(kept);
    auto verb = [&](const std::u16string& stem) {
      for (const char16_t* ending : {u"en", u"n"}) {
        if (stem.size() > 1 && Spelled(stem + ending)) out.insert(platform::Utf16ToUtf8(stem + ending));
      }
    };
    auto noUmlaut = [](std::u16string text) {
      const size_t at = text.find_last_of(u"äöü");
      if (at == std::u16string::npos) return std::u16string();
      text[at] = text[at] == u'ä' ? u'a' : text[at] == u'ö' ? u'o' : u'u';
      return text;
    };
    // A participle, declined or not.
    const size_t t = plain.find_last_of(u't');
    if (t != std::u16string::npos && t + 3 >= plain.size()) {
      verb(plain.substr(plain.compare(0, 2, u"ge") == 0 ? 2 : 0, t - (plain.compare(0, 2, u"ge") == 0 ? 2 : 0)));
    }
    // The present of a strong verb ("enthält", "läufst").
    for (std::u16string_view ending : {u"st", u"t", u""}) {
      if (plain.size() > ending.size() && plain.compare(plain.size() - ending.size(), ending.size(), ending) == 0) {
        const std::u16string stem = noUmlaut(plain.substr(0, plain.size() - ending.size()));
        if (!stem.empty()) verb(stem);
      }
    }
    // A noun's plural or case, with an umlaut or not (also of a compound,
    // which stem() gives whole).
    for (std::u16string_view ending : {u"", u"e", u"er", u"ern", u"n", u"en", u"s", u"es"}) {
      if (plain.size() <= ending.size() + 2 || plain.compare(plain.size() - ending.size(), ending.size(), ending) != 0) {
        continue;
      }
      const std::u16string cut = plain.substr(0, plain.size() - ending.size());
      for (const std::u16string& stem : {noUmlaut(cut), ending.empty() ? std::u16string() : cut}) {
        if (stem.empty()) continue;
        const std::u16string noun = platform::WideUpperCase(stem.substr(0, 1)) + stem.substr(1);
        if (Spelled(noun)) out.insert(platform::Utf16ToUtf8(stem));
      }
    }
  }

  std::unique_ptr<Hunspell> hunspell_;
  bool russian_, german_;
};

// The general words of bench/general_words.txt for a language: the lines
// of its "[en]", "[ru]", ... section, without "#" comments.
inline std::set<std::string> GeneralWords(const std::string& path, const std::string& language) {
  std::set<std::string> words;
  std::ifstream in(path);
  std::string line, section;
  while (std::getline(in, line)) {
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream fields(line);
    std::string word;
    while (fields >> word) {
      if (word.front() == '[' && word.back() == ']') {
        section = word.substr(1, word.size() - 2);
      } else if (section == language) {
        words.insert(word);
      }
    }
  }
  return words;
}

}  // namespace kestrune::bench
