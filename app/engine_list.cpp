/*
 * Builds and queries the engine list from a template folder. ListEngineTemplates finds the
 * template files, ReadEngineHeader reads each file's display name and priority, and
 * TemplateRefusal loads a template into an EngineWeb to learn why it cannot be used, which
 * TemplateFaultText words. CompareText, SortEngines and GetEngineTemplateName order and look up
 * entries by display name. EngineEnabledIn and EnabledEngineText read and write the comma-ended
 * enabled-engine text, and Listable and EngineBoxEngines hide refused templates only while some
 * template in the list is usable.
 */
#include "app/engine_list.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <exception>

#include "core/errors.h"
#include "core/find_files.h"
#include "core/ini_bath.h"
#include "core/log_file.h"
#include "core/message_strings.h"
#include "platform/text.h"
#include "search/engine_web.h"

namespace kestrune {

namespace {

// Lowers byte by byte, used to match file, section and key names regardless of letter case.
std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A decimal integer with an optional sign and surrounding blanks.
bool ParseDecimal(std::string_view text, int32_t& value) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // from_chars takes no leading '+', so it is dropped here, while a '-' is left for from_chars.
  // For example " +12 " gives 12, "+" alone gives false, "1x" stops short of the end and gives
  // false, and a value out of int32_t range gives a non-zero error and false.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// The line number as UTF-16 decimal text, ready for a placeholder.
std::u16string LineNumber(int32_t line) { return platform::Utf8ToUtf16(std::to_string(line)); }

}  // namespace

std::vector<std::u16string> ListEngineTemplates(std::u16string_view folder, bool& advertisingFound) {
  advertisingFound = false;
  std::vector<std::u16string> paths;
  WideFindFiles(paths, folder, u"*.ini", kFaDirectory, false);
  std::vector<std::u16string> names;
  for (const std::u16string& path : paths) {
    // Only '/' is taken as a folder separator; the name is everything after the last one.
    const size_t slash = path.rfind(u'/');
    std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    // The advertising template in any letter case; an engine's extension
    // exactly ".ini" (the mask matches without regard to case).
    if (AsciiLower(platform::Utf16ToUtf8(name)) == kAdvertisingTemplate) {
      advertisingFound = true;
      continue;
    }
    // For example "Google.INI" from the case-blind mask is skipped and "Google.ini" is kept; the
    // size check also skips a bare ".ini".
    if (name.size() <= 4 || name.compare(name.size() - 4, 4, u".ini") != 0) continue;
    names.push_back(std::move(name));
  }
  return names;
}

bool ReadEngineHeader(std::u16string_view folder, std::string_view templateName, int32_t& priority,
                      std::string& displayName) {
  displayName.clear();
  // The path is plain concatenation, so folder must already end in a separator.
  const std::u16string file = std::u16string(folder) + platform::Utf8ToUtf16(templateName) + u".ini";
  try {
    TIniBath ini(file);
    if (ini.Status() != TIniBath::kStatusOpened) return false;
    ini.SetQuoteMode(true);
    while (ini.ReadLine()) {
      // The inner try skips one unparsable line without giving up the whole file.
      try {
        if (!ini.ParseLine()) continue;
      } catch (const ERangeError&) {
        continue;  // more than 32 values: not a header line
      }
      const std::string section = AsciiLower(ini.Section());
      if (section != "display name" && section != "general") continue;
      const std::string key = AsciiLower(ini.Key());
      if (key == "hostname") {
        displayName = ini.Values()[1];
      } else if (key == "priority") {
        // A priority line that does not parse sets 0, but a later valid priority line still
        // replaces it.
        if (!ParseDecimal(ini.Values()[1], priority)) {
          priority = 0;
          LogFile.Log("The engine template " + std::string(templateName) + " has the priority \"" +
                          ini.Values()[1] + "\", which is no number; it counts as 0",
                      1);
        }
      }
    }
  } catch (const std::exception& error) {
    // Any exception ends with false and an empty name; priority keeps whatever a line read before
    // the exception set.
    LogFile.Log("The engine template " + std::string(templateName) + " cannot be read: " + error.what(), 2);
    displayName.clear();
    return false;
  }
  // With no hostname line, the template's name doubles as the display name.
  if (displayName.empty()) displayName = templateName;
  return true;
}

std::u16string TemplateFaultText(const TTemplateFault& fault) {
  std::u16string reason;
  switch (fault.Kind) {
    case TTemplateFault::TKind::Unreadable: reason = MessageStrings.smTemplateUnreadable; break;
    case TTemplateFault::TKind::BadValue:
      // A BadValue fault takes one of three forms: a line number of 0 or below names only the key,
      // a line with an empty key names only the line, and otherwise both are named.
      reason = fault.Line <= 0   ? FillPlaceholders(MessageStrings.smTemplateBadValue, {platform::Utf8ToUtf16(fault.Key)})
               : fault.Key.empty() ? FillPlaceholders(MessageStrings.smTemplateBadLine, {LineNumber(fault.Line)})
                                   : FillPlaceholders(MessageStrings.smTemplateBadKeyLine,
                                                      {platform::Utf8ToUtf16(fault.Key), LineNumber(fault.Line)});
      break;
    case TTemplateFault::TKind::MissingKey:
      reason = FillPlaceholders(MessageStrings.smTemplateKeyMissing, {platform::Utf8ToUtf16(fault.Key)});
      break;
    case TTemplateFault::TKind::UnknownPlaceholder:
      reason = FillPlaceholders(MessageStrings.smTemplateUnknownPlaceholder,
                                {platform::Utf8ToUtf16(fault.Key), platform::Utf8ToUtf16(fault.Detail)});
      break;
    case TTemplateFault::TKind::BadAddress:
      reason = FillPlaceholders(MessageStrings.smTemplateBadAddress,
                                {platform::Utf8ToUtf16(fault.Key), platform::Utf8ToUtf16(fault.Detail)});
      break;
    case TTemplateFault::TKind::EmptyTag:
      reason = FillPlaceholders(MessageStrings.smTemplateEmptyTag, {platform::Utf8ToUtf16(fault.Key), LineNumber(fault.Line)});
      break;
    case TTemplateFault::TKind::UnknownKey:
      reason = FillPlaceholders(MessageStrings.smTemplateUnknownKey, {LineNumber(fault.Line), platform::Utf8ToUtf16(fault.Key),
                                                                      platform::Utf8ToUtf16(fault.Detail)});
      break;
    case TTemplateFault::TKind::NoQueryPlaceholder:
      reason = FillPlaceholders(MessageStrings.smTemplateNoQuery, {platform::Utf8ToUtf16(fault.Key)});
      break;
    // None leaves the reason empty, which callers read as a usable template.
    case TTemplateFault::TKind::None: break;
  }
  return reason;
}

std::u16string TemplateRefusal(EngineWeb& checker, std::string_view templateName) {
  // The load's return value is not used; the result is read from TemplateFault afterwards.
  checker.LoadTemplate(templateName);
  TTemplateFault fault = checker.TemplateFault();
  if (fault.Kind == TTemplateFault::TKind::None) {
    // The missing-key check runs only when the load reported no fault; a non-null key becomes a
    // MissingKey fault without a line.
    if (const char* key = checker.FirstMissingKey()) fault = {TTemplateFault::TKind::MissingKey, key, 0, {}};
  }
  return TemplateFaultText(fault);
}

std::u16string RefusedEnginesText(const TSearchEns& engines, std::u16string_view folder) {
  std::u16string lines;
  for (const TSearchEn& engine : engines) {
    if (engine.Refusal.empty()) continue;
    // Each entry starts with a newline, so the header is followed by one line per refused engine.
    // For example, folder "t/", template "x" and refusal R add "\nt/x.ini - R".
    lines += u"\n" + std::u16string(folder) + platform::Utf8ToUtf16(engine.Template) + u".ini - " + engine.Refusal;
  }
  return lines.empty() ? lines : MessageStrings.smTemplatesLeftOut + lines;
}

int32_t CompareText(std::string_view a, std::string_view b) {
  auto folded = [](char c) {
    const int u = static_cast<unsigned char>(c);
    // Only 'a' to 'z' are folded; bytes above 127 compare by their unsigned value.
    return u >= 'a' && u <= 'z' ? u - ('a' - 'A') : u;
  };
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int ca = folded(a[i]);
    const int cb = folded(b[i]);
    if (ca != cb) return ca - cb;
  }
  // When one text is a prefix of the other, the shorter sorts first: "ab" against "abc" gives -1.
  // Otherwise "abc" against "ABD" gives 'C' - 'D' = -1.
  return static_cast<int32_t>(a.size()) - static_cast<int32_t>(b.size());
}

std::string GetEngineTemplateName(const TSearchEns& engines, std::string_view displayName) {
  const std::u16string wanted = platform::Utf8ToUtf16(displayName);
  std::string found;
  for (const TSearchEn& engine : engines) {
    // The loop does not stop at a match, so the last engine with an equal name wins.
    if (platform::CompareNoCase(platform::Utf8ToUtf16(engine.Name), wanted) == 0) found = engine.Template;
  }
  return found;
}

void SortEngines(TSearchEns& engines, bool ascending) {
  const size_t n = engines.size();
  for (size_t i = 0; i < n; ++i) {
    // Writing the bound as j + 1 + i < n avoids the unsigned underflow that n - 1 - i would cause
    // for an empty list.
    for (size_t j = 0; j + 1 + i < n; ++j) {
      const int32_t order = CompareText(engines[j].Name, engines[j + 1].Name);
      // Because equal names also swap, two neighbours with the same name trade places on every
      // pass that compares them.
      if (ascending ? order >= 0 : order <= 0) std::swap(engines[j], engines[j + 1]);
    }
  }
}

bool EngineEnabledIn(std::string_view enabledText, std::string_view name) {
  if (name.empty()) return false;
  // From the start of an item to the end of an item: a name that holds a
  // comma spans several items of the text.
  for (size_t start = 0; start <= enabledText.size();) {
    const size_t end = start + name.size();
    if (enabledText.compare(start, name.size(), name) == 0 &&
        (end == enabledText.size() || enabledText[end] == ',')) {
      return true;
    }
    const size_t comma = enabledText.find(',', start);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return false;
}

bool Listable(const TSearchEn& engine, const TSearchEns& engines) {
  // The engine itself is in engines, so a refused engine is listed exactly when no entry of the
  // list is usable.
  return engine.Refusal.empty() ||
         std::none_of(engines.begin(), engines.end(), [](const TSearchEn& other) { return other.Refusal.empty(); });
}

std::vector<const TSearchEn*> EngineBoxEngines(const TSearchEns& engines) {
  // The pointers refer to elements of engines and stay valid only while that vector keeps its
  // elements in place.
  std::vector<const TSearchEn*> listed;
  for (const TSearchEn& engine : engines) {
    if (engine.Enabled && Listable(engine, engines)) listed.push_back(&engine);
  }
  return listed;
}

std::string EnabledEngineText(const TSearchEns& engines) {
  std::string text;
  for (const TSearchEn& engine : engines) {
    // The text always ends with ',' after its last name, for example "A,B,", and is empty when no
    // engine is enabled.
    if (engine.Enabled) text += engine.Name + ",";
  }
  return text;
}

}  // namespace kestrune
