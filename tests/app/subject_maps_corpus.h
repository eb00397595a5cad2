// Real documentation as result items, and the judges of the subject-map
// tests: the plain-text editions of three manuals that Debian ships in English
// and Russian (developers-reference, maint-guide, debian-faq and their -ru
// packages, which scripts/install-deps.sh installs for the tests), cut into
// paragraphs that stand as the items a search engine answers with; WordNet's
// lemmas of an English word (its exception lists and detachment rules, as
// WordNet's own morphy finds them) and Hunspell's stems of a Russian word
// (libhunspell over ru_RU), which tell, independently of our dictionaries,
// which words are forms of one word; and the list of general words kept in
// tests/app/general_words.txt.
#pragma once

#include <hunspell/hunspell.hxx>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/result_pages.h"

namespace kestrune::test {

inline std::string ReadGzipFile(const std::string& path) {
  std::string out;
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return out;
  char buffer[65536];
  int n;
  while ((n = gzread(file, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  gzclose(file);
  return out;
}

// The manuals of a language ("en" or "ru"), as Debian installs them.
inline std::vector<std::string> ManualFiles(const std::string& language) {
  if (language == "ru") {
    return {"/usr/share/developers-reference/ru/developers-reference.txt.gz",
            "/usr/share/doc/maint-guide-ru/maint-guide.ru.txt.gz", "/usr/share/doc/debian/FAQ/debian-faq.ru.txt.gz"};
  }
  return {"/usr/share/developers-reference/developers-reference.txt.gz",
          "/usr/share/doc/maint-guide/maint-guide.en.txt.gz", "/usr/share/doc/debian/FAQ/debian-faq.en.txt.gz"};
}

struct TManualItem {
  ResultItem item;
  std::u16string lower;  // title and snippet in lower case, as the engine matches them
};

inline std::string EscapeHtml(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

// The paragraphs of the manuals that read as prose (eight words or more, most
// characters letters), each an item: its first words the title, the
// paragraph (at most about 300 characters, cut at a blank) the snippet.
inline std::vector<TManualItem> ManualItems(const std::string& language, const std::string& urlBase) {
  std::vector<TManualItem> items;
  int n = 0;
  for (const std::string& file : ManualFiles(language)) {
    std::istringstream lines(ReadGzipFile(file));
    std::string line, paragraph;
    auto flush = [&] {
      std::u16string text = platform::Utf8ToUtf16(paragraph);
      paragraph.clear();
      // Bullets and list marks before the words.
      size_t start = 0;
      while (start < text.size() && (text[start] == u' ' || text[start] == u'*' || text[start] == u'+' ||
                                     (text[start] == u'o' && start + 1 < text.size() && text[start + 1] == u' '))) {
        ++start;
      }
      text = text.substr(start);
      size_t letters = 0, words = 1;
      for (char16_t c : text) {
        if (c == u' ') ++words;
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= 0x400 && c <= 0x4FF)) ++letters;
      }
      if (words < 8 || letters * 10 < text.size() * 7) return;
      if (text.size() > 300) {
        const size_t blank = text.rfind(u' ', 300);
        text = text.substr(0, blank == std::u16string::npos ? 300 : blank);
      }
      std::u16string title;
      size_t taken = 0, at = 0;
      while (at < text.size() && taken < 8) {
        const size_t blank = text.find(u' ', at);
        const size_t end = blank == std::u16string::npos ? text.size() : blank;
        title += (title.empty() ? u"" : u" ") + text.substr(at, end - at);
        ++taken;
        at = end + 1;
      }
      TManualItem item;
      item.item = {urlBase + "/" + language + "/p" + std::to_string(++n) + ".html",
                   EscapeHtml(platform::Utf16ToUtf8(title)), EscapeHtml(platform::Utf16ToUtf8(text))};
      item.lower = platform::WideLowerCase(title + u" " + text);
      items.push_back(std::move(item));
    };
    while (std::getline(lines, line)) {
      size_t first = line.find_first_not_of(" \t\r");
      if (first == std::string::npos) {
        if (!paragraph.empty()) flush();
        continue;
      }
      std::string trimmed = line.substr(first);
      while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\r')) trimmed.pop_back();
      if (!paragraph.empty()) paragraph += ' ';
      paragraph += trimmed;
    }
    if (!paragraph.empty()) flush();
  }
  return items;
}

// True when a lower-case word of the text begins with the prefix.
inline bool HasWordStarting(std::u16string_view text, std::u16string_view prefix) {
  for (size_t at = text.find(prefix); at != std::u16string_view::npos; at = text.find(prefix, at + 1)) {
    if (at == 0) return true;
    const char16_t before = text[at - 1];
    const bool letter = (before >= u'a' && before <= u'z') || (before >= 0x400 && before <= 0x4FF);
    if (!letter) return true;
  }
  return false;
}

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

// The stems Hunspell's ru_RU gives a Russian word, joined with the forms that
// ru_RU writes as entries of their own (the nouns in -мя: "имени", "имена",
// "имён" are forms of "имя"; the pronouns declined as adjectives: "вашего" of
// "ваш", "это" of "этот"; the irregular and suppletive forms: "люди" of
// "человек", "захочу" of "захотеть"), "ё" read as "е"; the word alone when
// Hunspell knows no stem.
class TRussianStems {
 public:
  explicit TRussianStems(const std::string& hunspellFolder)
      : hunspell_(std::make_unique<Hunspell>((hunspellFolder + "/ru_RU.aff").c_str(),
                                             (hunspellFolder + "/ru_RU.dic").c_str())) {}

  std::set<std::string> Of(const std::string& word) const {
    std::set<std::string> out;
    for (const std::string& stem : hunspell_->stem(word)) out.insert(Joined(Lower(stem)));
    // A form in -ся that ru_RU writes as an entry of its own ("кладутся") is
    // a form of the verb whose form it is without that, or of its reflexive
    // verb when ru_RU has it as a word ("класться").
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

  std::unique_ptr<Hunspell> hunspell_;
};

// The general words of tests/app/general_words.txt for a language: the lines
// of its "[en]" or "[ru]" section, without "#" comments.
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

// The engine: the manual items of the language that hold a word beginning
// with one of the query's prefixes, in the manuals' order.
class TManualEngine {
 public:
  TManualEngine(LoopbackHttpServer& server, const std::string& base) {
    for (const char* language : {"en", "ru"}) items_[language] = ManualItems(language, base);
    server.Route("/search", [this](const HttpRequestRecord& r) { return Answer(r.query); });
  }
  void Match(const std::string& language, std::vector<std::u16string> prefixes) {
    std::lock_guard lock(mutex_);
    language_ = language;
    prefixes_ = std::move(prefixes);
  }
  size_t Items(const std::string& language) const { return items_.at(language).size(); }
  const std::vector<TManualItem>& ItemsOf(const std::string& language) const { return items_.at(language); }

 private:
  HttpReply Answer(const std::string& query) {
    auto parameter = [&query](const std::string& name, int otherwise) {
      const size_t at = query.find(name);
      return at == std::string::npos ? otherwise : std::atoi(query.c_str() + at + name.size());
    };
    std::vector<ResultItem> matched;
    {
      std::lock_guard lock(mutex_);
      for (const TManualItem& item : items_[language_]) {
        if (std::any_of(prefixes_.begin(), prefixes_.end(),
                        [&](const std::u16string& p) { return HasWordStarting(item.lower, p); })) {
          matched.push_back(item.item);
        }
      }
    }
    const int total = static_cast<int>(matched.size());
    const int start = std::clamp(parameter("start=", 1), 1, total + 1);
    const int count = std::max(0, std::min(parameter("n=", 10), total - start + 1));
    return HttpReply::Html(WriteResultPage(
        std::vector<ResultItem>(matched.begin() + (start - 1), matched.begin() + (start - 1 + count))));
  }

  std::mutex mutex_;
  std::string language_ = "en";
  std::vector<std::u16string> prefixes_;
  std::map<std::string, std::vector<TManualItem>> items_;
};

}  // namespace kestrune::test
