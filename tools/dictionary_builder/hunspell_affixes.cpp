/*
 * Reads a Hunspell affix file into THunspellAffixes. LoadFromFile reads the whole file;
 * LoadFromBytes drops a UTF-8 byte-order mark, splits the text into lines and acts on each line's
 * first field; ReadTable consumes the body lines of each PFX or SFX table. Directives change the
 * parser's state as they are met, so SET, FLAG, IGNORE and AF/AM only affect lines after them:
 * Decode uses the current encoding_, and ParseFlags uses the current flag type and aliases. Each
 * affix goes into affixes_, and its index is listed under its flag in prefixesByFlag_ or
 * suffixesByFlag_.
 */
#include "tools/dictionary_builder/hunspell_affixes.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/text.h"

namespace kestrune {

// Binary search relies on THunspellFlags being sorted without repeats; flag 0 marks an unset
// directive and is never reported as present.
bool HasFlag(const THunspellFlags& flags, THunspellFlag flag) {
  return flag != 0 && std::binary_search(flags.begin(), flags.end(), flag);
}

// Runs of blanks and tabs count as one separator, so "a  b" gives two fields and a blank line
// gives none.
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// ---- conditions ----

bool THunspellCondition::TElement::Matches(char16_t c) const {
  // A literal character is stored as a one-character Chars set, so it uses the same membership
  // test as a bracket set.
  if (Any) return true;
  const bool in = Chars.find(c) != std::u16string::npos;
  return Negated ? !in : in;
}

// Each element covers one character position: "[^aeiou]y" gives a negated vowel set followed by a
// literal y. A bare "." or an empty text gives no elements, which matches every word; inside a
// longer text each '.' becomes an Any element.
THunspellCondition THunspellCondition::Parse(std::u16string_view text) {
  THunspellCondition condition;
  if (text == u".") return condition;
  size_t i = 0;
  while (i < text.size()) {
    TElement element;
    if (text[i] == u'[') {
      ++i;
      if (i < text.size() && text[i] == u'^') {
        element.Negated = true;
        ++i;
      }
      while (i < text.size() && text[i] != u']') element.Chars.push_back(text[i++]);
      ++i;  // the ']' (an unclosed set ends with the text)
    } else if (text[i] == u'.') {
      element.Any = true;
      ++i;
    } else {
      element.Chars.push_back(text[i++]);
    }
    condition.elements_.push_back(std::move(element));
  }
  return condition;
}

// Aligns the elements with the word's last characters: for "[^aeiou]y" and "fly", start is 3-2=1,
// so 'l' is tested against the negated set and 'y' against y.
bool THunspellCondition::MatchesEnd(std::u16string_view word) const {
  if (word.size() < elements_.size()) return false;
  const size_t start = word.size() - elements_.size();
  for (size_t k = 0; k < elements_.size(); ++k) {
    if (!elements_[k].Matches(word[start + k])) return false;
  }
  return true;
}

bool THunspellCondition::MatchesStart(std::u16string_view word) const {
  if (word.size() < elements_.size()) return false;
  for (size_t k = 0; k < elements_.size(); ++k) {
    if (!elements_[k].Matches(word[k])) return false;
  }
  return true;
}

// The condition is tested on the word before stripping. Example: a suffix with strip "y", append
// "ies" and condition "[^aeiou]y" turns "fly" into "fl" plus "ies", giving "flies". A word equal
// to the strip passes only with fullStrip.
bool THunspellAffix::Apply(std::u16string_view word, bool fullStrip, std::u16string& out) const {
  if (word.size() < Strip.size() || (word.size() == Strip.size() && !fullStrip)) return false;
  if (Prefix) {
    if (word.substr(0, Strip.size()) != Strip || !Condition.MatchesStart(word)) return false;
    out.assign(Append);
    out.append(word.substr(Strip.size()));
  } else {
    if (word.substr(word.size() - Strip.size()) != Strip || !Condition.MatchesEnd(word)) return false;
    out.assign(word.substr(0, word.size() - Strip.size()));
    out.append(Append);
  }
  return true;
}

// ---- the file ----

namespace {

// Hunspell's encoding names to ICU's.
std::string ConverterName(const std::string& encoding) {
  // Upper-cases ASCII letters so the comparisons ignore case; "iso8859-15" becomes "ISO-8859-15".
  // Names that have no mapping are passed to ICU unchanged, in their original case.
  std::string upper;
  for (char c : encoding) upper.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c));
  if (upper.rfind("ISO8859-", 0) == 0) return "ISO-8859-" + upper.substr(8);
  if (upper == "MICROSOFT-CP1251") return "windows-1251";
  if (upper == "TIS620-2533") return "TIS-620";
  if (upper == "ISCII-DEVANAGARI") return "x-iscii-de";
  return encoding;
}

std::vector<std::string_view> SplitLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Succeeds only when the whole text is a decimal integer that fits and is not negative: "12x", ""
// and "-3" fail.
bool ParseCount(std::string_view text, int32_t& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= 0;
}

}  // namespace

// An empty result means either empty input or an encoding that ICU cannot open or convert; callers
// cannot tell the two apart.
std::u16string THunspellAffixes::Decode(std::string_view bytes) const {
  if (bytes.empty()) return {};
  const std::string name = ConverterName(encoding_);
  if (name == "UTF-8") return platform::Utf8ToUtf16(bytes);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, void (*)(UConverter*)> conv(ucnv_open(name.c_str(), &status), ucnv_close);
  if (U_FAILURE(status)) return {};
  std::u16string out(bytes.size() * 2 + 2, u'\0');
  status = U_ZERO_ERROR;
  const int32_t n = ucnv_toUChars(conv.get(), reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                                  bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  // The not-terminated warning only means there was no room left for a trailing NUL; n still
  // counts the units written.
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return {};
  out.resize(static_cast<size_t>(n));
  return out;
}

std::u16string THunspellAffixes::RemoveIgnored(std::u16string text) const {
  if (ignore_.empty()) return text;
  std::erase_if(text, [&](char16_t c) { return ignore_.find(c) != std::u16string::npos; });
  return text;
}

// Char flags take one byte each; long flags take byte pairs, high byte first ("AaBb" gives two
// flags); num flags are comma-separated decimals; UTF-8 flags are decoded UTF-16 units. Sorting,
// removing repeats and dropping 0 keep the THunspellFlags invariant.
THunspellFlags THunspellAffixes::ParseFlagText(std::string_view raw) const {
  THunspellFlags flags;
  switch (flagType_) {
    case THunspellFlagType::Char:
      for (char c : raw) flags.push_back(static_cast<uint8_t>(c));
      break;
    case THunspellFlagType::Long:
      for (size_t i = 0; i + 1 < raw.size(); i += 2) {
        flags.push_back(static_cast<THunspellFlag>((static_cast<uint8_t>(raw[i]) << 8) | static_cast<uint8_t>(raw[i + 1])));
      }
      // An odd trailing byte becomes a flag whose low byte is zero, which is how ParseOneFlag
      // reads a one-byte long flag.
      if (raw.size() % 2) flags.push_back(static_cast<THunspellFlag>(static_cast<uint8_t>(raw.back()) << 8));
      break;
    case THunspellFlagType::Num: {
      size_t i = 0;
      while (i < raw.size()) {
        size_t end = raw.find(',', i);
        if (end == std::string_view::npos) end = raw.size();
        int32_t value = 0;
        // Pieces that are not numbers, or numbers outside 1..65535, are dropped without any error.
        if (ParseCount(raw.substr(i, end - i), value) && value > 0 && value < 65536) {
          flags.push_back(static_cast<THunspellFlag>(value));
        }
        i = end + 1;
      }
      break;
    }
    case THunspellFlagType::Utf8:
      for (char16_t c : platform::Utf8ToUtf16(raw)) flags.push_back(c);
      break;
  }
  std::sort(flags.begin(), flags.end());
  flags.erase(std::unique(flags.begin(), flags.end()), flags.end());
  std::erase(flags, THunspellFlag{0});
  return flags;
}

// Reads only the first flag of a field, for directive values and table headers; it returns 0 when
// the field is empty or cannot be read.
THunspellFlag THunspellAffixes::ParseOneFlag(std::string_view raw) const {
  switch (flagType_) {
    case THunspellFlagType::Char:
      return raw.empty() ? 0 : static_cast<uint8_t>(raw[0]);
    case THunspellFlagType::Long:
      if (raw.size() < 2) return raw.empty() ? 0 : static_cast<THunspellFlag>(static_cast<uint8_t>(raw[0]) << 8);
      return static_cast<THunspellFlag>((static_cast<uint8_t>(raw[0]) << 8) | static_cast<uint8_t>(raw[1]));
    case THunspellFlagType::Num: {
      int32_t value = 0;
      return ParseCount(raw, value) && value < 65536 ? static_cast<THunspellFlag>(value) : 0;
    }
    case THunspellFlagType::Utf8: {
      const std::u16string text = platform::Utf8ToUtf16(raw);
      return text.empty() ? 0 : text[0];
    }
  }
  return 0;
}

THunspellFlags THunspellAffixes::ParseFlags(std::string_view raw) const {
  // Once any AF alias exists, flag fields are read only as alias numbers: "2" gives the second
  // alias, and a number out of range or a non-number gives no flags.
  if (!flagAliases_.empty()) {
    int32_t index = 0;
    if (ParseCount(raw, index) && index >= 1 && static_cast<size_t>(index) <= flagAliases_.size()) {
      return flagAliases_[static_cast<size_t>(index) - 1];
    }
    return {};
  }
  return ParseFlagText(raw);
}

std::u16string THunspellAffixes::ResolveMorphology(std::string_view raw) const {
  // A morphology field that is not a valid alias number falls back to its decoded text, whereas
  // ParseFlags gives nothing in that case.
  if (!morphologyAliases_.empty()) {
    int32_t index = 0;
    if (ParseCount(raw, index) && index >= 1 && static_cast<size_t>(index) <= morphologyAliases_.size()) {
      return morphologyAliases_[static_cast<size_t>(index) - 1];
    }
  }
  return Decode(raw);
}

int32_t THunspellAffixes::LoadFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error_ = "cannot read " + path;
    return -1;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const int32_t result = LoadFromBytes(bytes.str());
  // A parse error message is prefixed with the path; an unreadable file sets its own message and
  // returns -1.
  if (result != 0) error_ = path + ": " + error_;
  return result;
}

// header[1] holds the flag, header[2] the cross-product Y/N and header[3] the entry count. On
// entry, line points at the header; it is left at the last consumed line, so LoadFromBytes resumes
// after the table.
bool THunspellAffixes::ReadTable(const std::vector<std::string_view>& header, bool prefix, size_t& line,
                                 const std::vector<std::string_view>& lines) {
  int32_t count = 0;
  if (header.size() < 4 || !ParseCount(header[3], count)) {
    error_ = "line " + std::to_string(line + 1) + ": a malformed affix table header";
    return false;
  }
  const THunspellFlag flag = ParseOneFlag(header[1]);
  const bool cross = header[2] == "Y";
  int32_t read = 0;
  while (read < count && line + 1 < lines.size()) {
    ++line;
    const std::vector<std::string_view> fields = SplitFields(lines[line]);
    // Blank and comment lines inside a table are skipped and do not count towards the announced
    // count.
    if (fields.empty() || fields[0][0] == '#') continue;
    // Each body line must repeat the table keyword; the flag field of a body line is never read,
    // so every entry takes the header's flag.
    if (fields[0] != header[0] || fields.size() < 4) {
      error_ = "line " + std::to_string(line + 1) + ": a malformed affix entry";
      return false;
    }
    ++read;
    THunspellAffix affix;
    affix.Prefix = prefix;
    affix.Flag = flag;
    affix.CrossProduct = cross;
    // A strip or append written as "0" stands for the empty text.
    if (fields[2] != "0") affix.Strip = RemoveIgnored(Decode(fields[2]));
    std::string_view append = fields[3];
    // Flags after a '/' in the append field are continuation flags, which name affixes that may be
    // added after this one.
    const size_t slash = append.find('/');
    if (slash != std::string_view::npos) {
      affix.Continuation = ParseFlags(append.substr(slash + 1));
      append = append.substr(0, slash);
    }
    if (append != "0") affix.Append = RemoveIgnored(Decode(append));
    // A missing condition field counts as ".", which matches every word; fields after the
    // condition are morphology and are joined with single spaces.
    affix.Condition = THunspellCondition::Parse(fields.size() > 4 ? Decode(fields[4]) : u".");
    for (size_t k = 5; k < fields.size(); ++k) {
      if (!affix.Morphology.empty()) affix.Morphology.push_back(u' ');
      affix.Morphology += ResolveMorphology(fields[k]);
    }
    // The index is taken before push_back, so it is the new affix's position in affixes_.
    const int32_t index = static_cast<int32_t>(affixes_.size());
    (prefix ? prefixesByFlag_ : suffixesByFlag_)[flag].push_back(index);
    affixes_.push_back(std::move(affix));
  }
  // The file ended before the announced number of entries was read.
  if (read < count) {
    error_ = "line " + std::to_string(line + 1) + ": the file ends inside an affix table (cut?)";
    return false;
  }
  return true;
}

int32_t THunspellAffixes::LoadFromBytes(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  const std::vector<std::string_view> lines = SplitLines(bytes);
  for (size_t line = 0; line < lines.size(); ++line) {
    const std::vector<std::string_view> fields = SplitFields(lines[line]);
    if (fields.empty() || fields[0][0] == '#') continue;
    const std::string_view key = fields[0];
    const std::string_view value = fields.size() > 1 ? fields[1] : std::string_view();
    // The converter is opened once here only to reject an unknown encoding early; Decode opens its
    // own converter on each call.
    if (key == "SET" && !value.empty()) {
      encoding_ = std::string(value);
      const std::string name = ConverterName(encoding_);
      UErrorCode status = U_ZERO_ERROR;
      UConverter* conv = ucnv_open(name.c_str(), &status);
      if (U_FAILURE(status)) {
        error_ = "unknown encoding " + encoding_;
        return -2;
      }
      ucnv_close(conv);
    } else if (key == "FLAG") {
      // Any other FLAG value leaves the current flag type unchanged.
      if (value == "long") flagType_ = THunspellFlagType::Long;
      else if (value == "num") flagType_ = THunspellFlagType::Num;
      else if (value == "UTF-8") flagType_ = THunspellFlagType::Utf8;
    } else if (key == "AF" || key == "AM") {
      // The first AF (AM) line gives the count; each further one an alias.
      int32_t count = 0;
      const bool flags = key == "AF";
      // Alias lines are read only by this counted loop. A later AF (AM) header, or a stray alias
      // line whose value is not a count, finds the list filled or the count unreadable and is
      // ignored.
      if ((flags ? flagAliases_.empty() : morphologyAliases_.empty()) && ParseCount(value, count)) {
        int32_t read = 0;
        while (read < count && line + 1 < lines.size()) {
          ++line;
          const std::vector<std::string_view> entry = SplitFields(lines[line]);
          if (entry.empty() || entry[0][0] == '#') continue;
          ++read;
          if (flags) {
            // entry[1] is parsed as literal flags, so an alias cannot refer to another alias.
            flagAliases_.push_back(entry.size() > 1 ? ParseFlagText(entry[1]) : THunspellFlags());
          } else {
            std::u16string morphology;
            for (size_t k = 1; k < entry.size(); ++k) {
              if (!morphology.empty()) morphology.push_back(u' ');
              morphology += Decode(entry[k]);
            }
            morphologyAliases_.push_back(std::move(morphology));
          }
        }
      }
    } else if (key == "PFX" || key == "SFX") {
      // The table reads its own lines and advances line; a malformed table stops the whole load
      // with -2.
      if (!ReadTable(fields, key == "PFX", line, lines)) return -2;
    } else if (key == "NEEDAFFIX" || key == "PSEUDOROOT") {
      // PSEUDOROOT is accepted as a synonym of NEEDAFFIX; both set the same flag, and the later
      // line wins.
      needAffix_ = ParseOneFlag(value);
    } else if (key == "FORBIDDENWORD") {
      forbiddenWord_ = ParseOneFlag(value);
    } else if (key == "ONLYINCOMPOUND") {
      onlyInCompound_ = ParseOneFlag(value);
    } else if (key == "CIRCUMFIX") {
      circumfix_ = ParseOneFlag(value);
    } else if (key == "COMPOUNDFLAG") {
      compoundFlag_ = ParseOneFlag(value);
    } else if (key == "COMPOUNDBEGIN") {
      compoundBegin_ = ParseOneFlag(value);
    } else if (key == "COMPOUNDMIDDLE") {
      compoundMiddle_ = ParseOneFlag(value);
    } else if (key == "COMPOUNDEND") {
      compoundEnd_ = ParseOneFlag(value);
    } else if (key == "FULLSTRIP") {
      fullStrip_ = true;
    } else if (key == "IGNORE") {
      ignore_ = Decode(value);
    }
  }
  return 0;
}

}  // namespace kestrune
