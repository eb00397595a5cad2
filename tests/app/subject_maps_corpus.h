// Real texts as result items, served by a loopback engine. Collections ("en
// computing", "de history", ...; a language alone names its computing
// manuals), each a set of paragraphs that stand as the items a search engine
// answers with, all from Debian's packages under free licences
// (scripts/install-deps.sh installs them for the tests):
//   - computing: the plain-text editions of three manuals in each language
//     (developers-reference, maint-guide, debian-faq and their -ru, -de, -fr,
//     -it packages; GPL-2+);
//   - history: the legends of the nations of Freeciv (freeciv-data's message
//     catalogues, GPL-2+: the English originals and their translations);
//   - game: the help texts of Freeciv (the same package);
//   - sayings: the Italian fortune files (fortunes-it, public domain).
#pragma once

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "tests/app/loopback_search.h"
#include "tests/support/gunzip.h"
#include "tests/support/message_catalogue.h"
#include "tests/support/result_pages.h"
#include "tests/support/temp_dir.h"

namespace kestrune::test {

// The manuals of a language, as Debian installs them.
inline std::vector<std::string> ManualFiles(const std::string& language) {
  if (language != "en") {
    return {"/usr/share/developers-reference/" + language + "/developers-reference.txt.gz",
            "/usr/share/doc/maint-guide-" + language + "/maint-guide." + language + ".txt.gz",
            "/usr/share/doc/debian/FAQ/debian-faq." + language + ".txt.gz"};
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

inline bool IsLetter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) ||
         (c >= 0x400 && c <= 0x4FF);
}

// A paragraph that reads as prose (eight words or more, most characters
// letters) as an item of the collection: its first words the title, the
// paragraph (at most about 300 characters, cut at a blank) the snippet.
inline void AddParagraphItem(std::u16string text, const std::string& folder, const std::string& urlBase,
                             std::vector<TManualItem>& items) {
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
    if (IsLetter(c)) ++letters;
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
  item.item = {urlBase + "/" + folder + "/p" + std::to_string(items.size() + 1) + ".html",
               EscapeHtml(platform::Utf16ToUtf8(title)), EscapeHtml(platform::Utf16ToUtf8(text))};
  item.lower = platform::WideLowerCase(title + u" " + text);
  items.push_back(std::move(item));
}

// The paragraphs of a plain text (blank lines between them), their lines
// joined.
inline void AddTextParagraphs(const std::string& bytes, const std::string& folder, const std::string& urlBase,
                              std::vector<TManualItem>& items) {
  std::istringstream lines(bytes);
  std::string line, paragraph;
  auto flush = [&] {
    AddParagraphItem(platform::Utf8ToUtf16(paragraph), folder, urlBase, items);
    paragraph.clear();
  };
  while (std::getline(lines, line)) {
    size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line == "%") {  // a fortune file's separator ends one too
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

// The manuals' paragraphs, each an item.
inline std::vector<TManualItem> ManualItems(const std::string& language, const std::string& urlBase) {
  std::vector<TManualItem> items;
  for (const std::string& file : ManualFiles(language)) AddTextParagraphs(Gunzip(file), language, urlBase, items);
  return items;
}

// The items of a collection: "xx" or "xx computing" (the manuals), "xx
// history" and "xx game" (Freeciv's catalogues, the English originals taken
// from the French catalogue), "it sayings" (the Italian fortune files).
inline std::vector<TManualItem> CollectionItems(const std::string& name, const std::string& urlBase) {
  const std::string language = name.substr(0, 2);
  const std::string subject = name.size() > 3 ? name.substr(3) : "computing";
  if (subject == "computing") return ManualItems(language, urlBase);
  const std::string folder = language + "-" + subject;
  std::vector<TManualItem> items;
  if (subject == "history" || subject == "game") {
    const std::string catalogue = "/usr/share/locale/" + (language == "en" ? std::string("fr") : language) +
                                  "/LC_MESSAGES/freeciv-" + (subject == "game" ? "core" : "nations") + ".mo";
    for (const std::string& text : CatalogueMessages(catalogue, language == "en")) {
      AddParagraphItem(platform::Utf8ToUtf16(text), folder, urlBase, items);
    }
  } else if (subject == "sayings") {
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/share/games/fortunes/" + language, error)) {
      if (entry.path().extension() == ".u8") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) AddTextParagraphs(ReadFileBytes(file), folder, urlBase, items);
  }
  return items;
}

// True when a lower-case word of the text begins with the prefix.
inline bool HasWordStarting(std::u16string_view text, std::u16string_view prefix) {
  for (size_t at = text.find(prefix); at != std::u16string_view::npos; at = text.find(prefix, at + 1)) {
    if (at == 0) return true;
    const char16_t before = text[at - 1];
    if (!IsLetter(before)) return true;
  }
  return false;
}

// The engine: the items of a collection (CollectionItems; the English and
// Russian manuals unless others are named) that hold a word beginning with one
// of the query's prefixes, in the collection's order.
class TManualEngine {
 public:
  TManualEngine(LoopbackHttpServer& server, const std::string& base,
                const std::vector<std::string>& collections = {"en", "ru"}) {
    for (const std::string& name : collections) items_[name] = CollectionItems(name, base);
    server.Route("/search", [this](const HttpRequestRecord& r) { return Answer(r.query); });
  }
  // The collection the next searches are answered from.
  void Match(const std::string& language, std::vector<std::u16string> prefixes) {
    std::lock_guard lock(mutex_);
    language_ = language;
    prefixes_ = std::move(prefixes);
  }
  const std::vector<TManualItem>& ItemsOf(const std::string& language) const { return items_.at(language); }

 private:
  HttpReply Answer(const std::string& query) {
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
    return ResultPageOf(matched, query);
  }

  std::mutex mutex_;
  std::string language_ = "en";
  std::vector<std::u16string> prefixes_;
  std::map<std::string, std::vector<TManualItem>> items_;
};

}  // namespace kestrune::test
