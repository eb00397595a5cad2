/*
 * Loads word classes and stop words from free sources and answers lookups on them. Load fills
 * per-lemma scores for noun, verb, adjective and adverb from WordNet's index files, plus the
 * irregular forms from its exception files. Find, Has, Bases and Irregular read those maps, so
 * Load must run first. THunspellFlagClasses::Parse maps affix flags to a class, and Find applies
 * that map to an entry's flags. The free functions read a "po:" tag, a Perl qw(...) stop list, one
 * language of the stopwords-iso JSON (after CheckIsoCollection has vetted the version and CRC-32),
 * and our own blank-separated word lists.
 */
#include "tools/dictionary_builder/word_classes.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/frame.h"
#include "platform/text.h"
#include "tools/dictionary_builder/hunspell_affixes.h"

namespace kestrune {

namespace {

// The file is opened in binary so its bytes come back untranslated; false only when it cannot be
// opened.
bool ReadAll(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream out;
  out << in.rdbuf();
  bytes = out.str();
  return true;
}

// from_chars leaves value unchanged when nothing parses, so empty or non-numeric text gives -1;
// "12x" gives 12.
int32_t Number(std::string_view text) {
  int32_t value = -1;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Collocations are joined by "_" in WordNet.
std::u16string Lemma(std::string_view field) {
  // For example "New_York" becomes "new york", lower-cased after conversion to UTF-16.
  std::string text(field);
  for (char& c : text) {
    if (c == '_') c = ' ';
  }
  return platform::WideLowerCase(platform::Utf8ToUtf16(text));
}

// The classes in index order, and in order of preference when the counts are
// equal.
const uint8_t kWordNetClasses[] = {posNoun, posVerb, posAdjective, posAdverb};

// WordNet's detachment rules: a suffix and what replaces it, per class (the
// adverbs have none).
struct TDetachment {
  std::u16string_view Suffix;
  std::u16string_view Ending;
};
// Row c applies only to lemmas of kWordNetClasses[c]. A suffix may appear twice with different
// endings ("es" to "e" and to ""), so both bases are tried.
const std::vector<TDetachment> kDetachments[] = {
    {{u"s", u""}, {u"ses", u"s"}, {u"xes", u"x"}, {u"zes", u"z"}, {u"ches", u"ch"}, {u"shes", u"sh"},
     {u"men", u"man"}, {u"ies", u"y"}},
    {{u"s", u""}, {u"ies", u"y"}, {u"es", u"e"}, {u"es", u""}, {u"ed", u"e"}, {u"ed", u""}, {u"ing", u"e"},
     {u"ing", u""}},
    {{u"er", u""}, {u"est", u""}, {u"er", u"e"}, {u"est", u"e"}},
    {},
};

}  // namespace

// None of the maps is cleared, so a second Load adds to what the first read.
bool TWordNetClasses::Load(const std::string& folder) {
  static const char* const kFiles[] = {"noun", "verb", "adj", "adv"};
  for (size_t c = 0; c < kClasses; ++c) {
    std::string bytes;
    if (!ReadAll(folder + "/index." + kFiles[c], bytes)) return false;
    std::istringstream lines(bytes);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.empty() || line[0] == ' ') continue;  // the licence block
      const std::vector<std::string_view> f = SplitFields(line);
      // lemma pos synset_cnt p_cnt [ptr_symbol...] sense_cnt tagsense_cnt offsets...
      if (f.size() < 4) continue;
      // p_cnt pointer symbols follow f[3], then sense_cnt and tagsense_cnt; with p_cnt 2 these are
      // f[6] and f[7], so the line needs at least 8 fields.
      const int32_t pointers = Number(f[3]);
      if (pointers < 0 || f.size() < 6 + static_cast<size_t>(pointers)) continue;
      // Creating the entry leaves the other classes at -1 (no lemma there); max(0, ...) keeps a
      // class that is present from reading -1 when its count fails to parse.
      TScore& score = lemmas_[Lemma(f[0])][c];
      score.Senses = std::max(0, Number(f[4 + static_cast<size_t>(pointers)]));
      score.TaggedSenses = std::max(0, Number(f[5 + static_cast<size_t>(pointers)]));
    }
    std::string exceptions;
    // An exception file is optional; a missing one is skipped without failing the load.
    if (ReadAll(folder + "/" + kFiles[c] + ".exc", exceptions)) {
      std::istringstream excLines(exceptions);
      while (std::getline(excLines, line)) {
        const std::vector<std::string_view> f = SplitFields(line);
        if (f.empty()) continue;
        const std::u16string form = Lemma(f[0]);
        // emplace keeps the first class, and the files are read noun, verb, adj, adv, so a form
        // listed as both noun and verb stays a noun.
        exceptions_.emplace(form, kWordNetClasses[c]);
        std::vector<std::u16string>& bases = exceptionBases_[form];
        for (size_t i = 1; i < f.size(); ++i) {
          std::u16string base = Lemma(f[i]);
          // Bases are kept once each, in first-seen order across all classes.
          if (std::find(bases.begin(), bases.end(), base) == bases.end()) bases.push_back(std::move(base));
        }
      }
    }
  }
  return true;
}

uint8_t TWordNetClasses::Find(std::u16string_view word) const {
  const std::u16string key(word);
  // best changes only on a strict Beats, so ties go to the earlier class. Noun {tagged 0, senses
  // 2} against verb {tagged 1, senses 1} gives verb, since tagged senses are compared first. An
  // absent class (-1, -1) loses to any real score.
  if (auto it = lemmas_.find(key); it != lemmas_.end()) {
    size_t best = 0;
    for (size_t c = 1; c < kClasses; ++c) {
      if (it->second[c].Beats(it->second[best])) best = c;
    }
    return kWordNetClasses[best];
  }
  // Exception forms are tried before the detachment rules, so "went" takes its list's class
  // without any suffix stripping.
  if (auto it = exceptions_.find(key); it != exceptions_.end()) return it->second;
  uint8_t found = posUndefined;
  TScore best;
  for (size_t c = 0; c < kClasses; ++c) {
    for (const TDetachment& rule : kDetachments[c]) {
      // The strict <= means the suffix must leave at least one letter: "s" alone is never reduced.
      if (word.size() <= rule.Suffix.size() || word.substr(word.size() - rule.Suffix.size()) != rule.Suffix) continue;
      std::u16string base(word.substr(0, word.size() - rule.Suffix.size()));
      base += rule.Ending;
      const auto it = lemmas_.find(base);
      if (it == lemmas_.end() || it->second[c].Senses < 0) continue;
      // The first matching reduction is taken, and a later one replaces it only by strictly
      // beating its score: "women" reaches "woman" through "men" to "man" and becomes a noun.
      if (found == posUndefined || it->second[c].Beats(best)) {
        found = kWordNetClasses[c];
        best = it->second[c];
      }
    }
  }
  return found;
}

// Only exact lemmas count here, not exception forms or detached forms; a class outside the four,
// such as posPronoun, gives false.
bool TWordNetClasses::Has(const std::u16string& word, uint8_t partOfSpeech) const {
  const auto it = lemmas_.find(word);
  if (it == lemmas_.end()) return false;
  for (size_t c = 0; c < kClasses; ++c) {
    if (kWordNetClasses[c] == partOfSpeech) return it->second[c].Senses >= 0;
  }
  return false;
}

bool TWordNetClasses::Irregular(const std::u16string& form, const std::u16string& base) const {
  const auto it = exceptionBases_.find(form);
  return it != exceptionBases_.end() && std::find(it->second.begin(), it->second.end(), base) != it->second.end();
}

std::vector<std::u16string> TWordNetClasses::Bases(const std::u16string& word) const {
  std::vector<std::u16string> bases;
  // Exception bases come first, then detachment results, with duplicates skipped.
  if (const auto it = exceptionBases_.find(word); it != exceptionBases_.end()) bases = it->second;
  for (size_t c = 0; c < kClasses; ++c) {
    for (const TDetachment& rule : kDetachments[c]) {
      if (word.size() <= rule.Suffix.size() || word.compare(word.size() - rule.Suffix.size(), rule.Suffix.size(),
                                                            rule.Suffix) != 0) {
        continue;
      }
      std::u16string base = word.substr(0, word.size() - rule.Suffix.size());
      base += rule.Ending;
      const auto it = lemmas_.find(base);
      if (it == lemmas_.end() || it->second[c].Senses < 0) continue;
      if (std::find(bases.begin(), bases.end(), base) == bases.end()) bases.push_back(std::move(base));
    }
  }
  return bases;
}

// classes_ is cleared first, and on failure the flags read before the bad field stay in it; an
// empty spec succeeds with an empty map.
bool THunspellFlagClasses::Parse(std::string_view spec, const THunspellAffixes& affixes, std::string& error) {
  static const struct {
    std::string_view Name;
    uint8_t PartOfSpeech;
  } kNames[] = {{"noun", posNoun}, {"verb", posVerb}, {"adjective", posAdjective}, {"adverb", posAdverb}};
  classes_.clear();
  for (std::string_view field : SplitFields(spec)) {
    const size_t colon = field.find(':');
    const std::string_view name = field.substr(0, colon);
    uint8_t pos = posUndefined;
    for (const auto& entry : kNames) {
      if (entry.Name == name) pos = entry.PartOfSpeech;
    }
    // A field without a colon has the whole field as its name, and even "noun" alone is rejected
    // here.
    if (pos == posUndefined || colon == std::string_view::npos) {
      error = "unknown flag class \"" + std::string(field) + "\"";
      return false;
    }
    const std::string_view flagText = field.substr(colon + 1);
    // Every flag must have at least one suffix or prefix rule in the affix file.
    for (THunspellFlag flag : affixes.ParseFlagText(flagText)) {
      if (affixes.SuffixesOf(flag).empty() && affixes.PrefixesOf(flag).empty()) {
        error = "the flags \"" + std::string(flagText) + "\" of the class " + std::string(name) +
                " name a flag without affix rules";
        return false;
      }
      if (!classes_.emplace(flag, pos).second) {
        error = "a flag of \"" + std::string(flagText) + "\" is named twice";
        return false;
      }
    }
  }
  return true;
}

// Flags absent from the map are skipped; the first classed flag sets the result, and a flag of a
// different class returns posUndefined at once.
uint8_t THunspellFlagClasses::Find(const THunspellFlags& flags) const {
  uint8_t found = posUndefined;
  for (THunspellFlag flag : flags) {
    const auto it = classes_.find(flag);
    if (it == classes_.end()) continue;
    if (found != posUndefined && found != it->second) return posUndefined;
    found = it->second;
  }
  return found;
}

uint8_t PartOfSpeechOfMorphology(std::u16string_view morphology) {
  const size_t at = morphology.find(u"po:");
  // The first "po:" must begin the text or follow a blank, so "xpo:" does not count.
  if (at == std::u16string_view::npos || (at > 0 && morphology[at - 1] != u' ')) return posUndefined;
  std::u16string_view tag = morphology.substr(at + 3);
  // The tag runs up to the next blank or the end of the text.
  tag = tag.substr(0, tag.find(u' '));
  if (tag.substr(0, 4) == u"loc.") tag.remove_prefix(4);  // French locutions: "loc.adv"
  // Longer names first where one begins another.
  static const struct {
    std::u16string_view Tag;
    uint8_t PartOfSpeech;
  } kTags[] = {
      {u"noun", posNoun},          {u"nom", posNoun},           {u"npr", posNoun},
      {u"prn", posNoun},           {u"patr", posNoun},          {u"titr", posNoun},
      {u"verb", posVerb},          {u"v0", posVerb},            {u"v1", posVerb},
      {u"v2", posVerb},            {u"v3", posVerb},            {u"adj", posAdjective},
      {u"adv", posAdverb},         {u"pro", posPronoun},        {u"pron", posPronoun},
      {u"det", posArticle},        {u"art", posArticle},        {u"prep", posPreposition},
      {u"cj", posConjunction},     {u"conj", posConjunction},   {u"interj", posInterjection},
      {u"nb", posNumeral},         {u"num", posNumeral},        {u"pfx", posPrefixoid},
  };
  // Tags match by prefix and the first entry wins, so "pronom" matches "pro" as a pronoun and
  // "loc.adv" (after stripping) matches "adv" as an adverb.
  for (const auto& entry : kTags) {
    if (tag.substr(0, entry.Tag.size()) == entry.Tag) return entry.PartOfSpeech;
  }
  return posUndefined;
}

// Words are split on ASCII white space, lower-cased, and appended to what `words` already holds.
bool ReadPerlStopWords(const std::string& path, std::vector<std::u16string>& words) {
  std::string bytes;
  if (!ReadAll(path, bytes)) return false;
  const size_t sub = bytes.find("sub _stopwords");
  // When the sub is missing, open stays npos and the read fails.
  const size_t open = sub == std::string::npos ? sub : bytes.find("qw(", sub);
  if (open == std::string::npos) return false;
  const size_t close = bytes.find(')', open);
  if (close == std::string::npos) return false;
  const std::string_view list = std::string_view(bytes).substr(open + 3, close - open - 3);
  size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && std::isspace(static_cast<unsigned char>(list[i]))) ++i;
    const size_t start = i;
    while (i < list.size() && !std::isspace(static_cast<unsigned char>(list[i]))) ++i;
    if (i > start) words.push_back(platform::WideLowerCase(platform::Utf8ToUtf16(list.substr(start, i - start))));
  }
  // The test is on the whole vector, so words already held make an empty qw list return true.
  return !words.empty();
}

bool ParseIsoStopWords(std::string_view json, std::string_view language, std::vector<std::u16string>& words) {
  const std::string key = "\"" + std::string(language) + "\"";
  size_t at = json.find(key);
  // Only a key followed by optional blanks and a colon counts, which skips the same quoted code
  // used as a value.
  while (at != std::string_view::npos) {
    size_t next = at + key.size();
    while (next < json.size() && std::isspace(static_cast<unsigned char>(json[next]))) ++next;
    if (next < json.size() && json[next] == ':') break;
    at = json.find(key, at + 1);
  }
  if (at == std::string_view::npos) return false;
  size_t i = json.find('[', at);
  if (i == std::string_view::npos) return false;
  const size_t before = words.size();
  ++i;
  // Characters between strings (commas, blanks) are skipped until the first ']' after the key.
  while (i < json.size() && json[i] != ']') {
    if (json[i] != '"') {
      ++i;
      continue;
    }
    std::u16string word;
    // Plain bytes are buffered so multi-byte UTF-8 sequences convert whole; the buffer is flushed
    // before each escape.
    std::string bytes;  // a run of plain UTF-8 bytes
    for (++i; i < json.size() && json[i] != '"'; ++i) {
      if (json[i] != '\\') {
        bytes.push_back(json[i]);
        continue;
      }
      word += platform::Utf8ToUtf16(bytes);
      bytes.clear();
      if (++i >= json.size()) break;
      const char escaped = json[i];
      unsigned unit = 0;
      if (escaped == 'u' && i + 4 < json.size() &&
          std::from_chars(json.data() + i + 1, json.data() + i + 5, unit, 16).ptr == json.data() + i + 5) {
        word.push_back(static_cast<char16_t>(unit));
        i += 4;
      } else {
        word.push_back(static_cast<char16_t>(escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped));
      }
    }
    word += platform::Utf8ToUtf16(bytes);
    ++i;  // the closing quote
    // Empty strings are dropped, and the rest are lower-cased after all escapes are resolved.
    if (!word.empty()) words.push_back(platform::WideLowerCase(word));
  }
  // True only when this call appended at least one word.
  return words.size() > before;
}

bool ReadIsoStopWords(const std::string& path, std::string_view language, std::vector<std::u16string>& words) {
  std::string bytes;
  return ReadAll(path, bytes) && ParseIsoStopWords(bytes, language, words);
}

bool CheckIsoCollection(const std::string& path, std::string_view version, uint32_t crc, std::string& error) {
  const size_t slash = path.find_last_of('/');
  // package.json is read from the collection's folder, or from the working directory when the path
  // has no slash.
  const std::string manifest = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "package.json";
  std::string bytes;
  if (!ReadAll(manifest, bytes)) {
    error = "cannot read " + manifest + ", which names the collection's version";
    return false;
  }
  // "version": "1.1.0"
  std::string found;
  const size_t key = bytes.find("\"version\"");
  // The version is taken between the first quote after the colon that follows "version" and the
  // next quote.
  const size_t open = key == std::string::npos ? key : bytes.find('"', bytes.find(':', key));
  const size_t close = open == std::string::npos ? open : bytes.find('"', open + 1);
  if (close != std::string::npos) found = bytes.substr(open + 1, close - open - 1);
  if (found != version) {
    error = path + " is version \"" + found + "\" of stopwords-iso; the build takes version " + std::string(version);
    return false;
  }
  // The collection itself is read only after its version matches, and bytes is reused for it.
  if (!ReadAll(path, bytes)) {
    error = "cannot read " + path;
    return false;
  }
  // The digest covers every byte of the file, so a truncated or altered copy yields a different
  // value.
  const uint32_t digest = CRC32Update(0, bytes.data(), bytes.size());
  if (digest != crc) {
    char text[80];
    std::snprintf(text, sizeof text, " (%zu bytes, CRC-32 %08x against %08x)", bytes.size(), digest, crc);
    error = path + " is cut or damaged" + text + ": install stopwords-iso " + std::string(version) + " again";
    return false;
  }
  return true;
}

// Words are appended to `words`, and an existing file always returns true, even when it holds no
// words.
bool ReadWordList(const std::string& path, std::vector<std::u16string>& words) {
  std::string bytes;
  if (!ReadAll(path, bytes)) return false;
  std::istringstream lines(bytes);
  std::string line;
  while (std::getline(lines, line)) {
    // Everything from "#" to the end of the line is dropped, so a comment-only line adds nothing.
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    for (std::string_view word : SplitFields(line)) {
      words.push_back(platform::WideLowerCase(platform::Utf8ToUtf16(word)));
    }
  }
  return true;
}

}  // namespace kestrune
