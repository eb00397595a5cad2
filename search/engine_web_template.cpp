// EngineWeb: reading an engine template.
#include <algorithm>
#include <cerrno>
#include <charconv>

#include "core/errors.h"
#include "core/ini_bath.h"
#include "core/log_file.h"
#include "platform/files.h"
#include "platform/text.h"
#include "search/engine_web.h"
#include "search/query_url.h"

namespace kestrune {

namespace {

// A template fault: the status and the error text it leaves.
struct TemplateError {
  int32_t status;
  std::string text;
};

// "Mistake " + the last system error number.
std::string Mistake(int error) { return "Mistake " + std::to_string(error); }

int32_t ParseTemplateInteger(const std::string& value) {
  int32_t result = 0;
  const char* first = value.data();
  const char* last = value.data() + value.size();
  if (first != last && *first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, result);
  if (first == last || ec != std::errc() || end != last) throw TParseHTMLExcept("not a number: " + value);
  return result;
}

// The number of values of a list key (up to the first empty one); a line
// that fills all 32 values is refused.
int32_t ListLength(const TIniBath::TArrayValue& values) {
  if (!values[TIniBath::kMaxValues].empty()) throw TParseHTMLExcept("too many values");
  int32_t n = 0;
  while (n + 1 < TIniBath::kMaxValues && !values[static_cast<size_t>(n + 1)].empty()) ++n;
  return n;
}

bool IsSettingsSection(const std::string& section) { return section == "settings"; }
bool IsDisplaySection(const std::string& section) { return section == "display name" || section == "general"; }

std::string ReadSecurityToken(const TIniBath::TArrayValue& values) {
  const platform::HKEY root = RegistryRootFromName(values[1]);
  if (root == 0) return {};
  try {
    platform::SettingsStore store;
    store.SetRootKey(root);
    if (!store.OpenKeyReadOnly(values[2])) return {};
    if (store.GetDataType(values[3]) != platform::RegDataType::kString) return {};
    return store.ReadString(values[3]);
  } catch (const std::exception&) {
    return {};
  }
}

// The settings keys that hold one tag pattern: the first spelling and the
// description's name (either, in any letter case). A bound of the item list
// or of an item that names no tag ("", "<>", "li") would match nothing on
// any page, so the template cannot work.
struct TTagKey {
  std::string_view first;
  std::string_view name;
  TAttributesTag TEngineTemplate::*setting;
  bool bound;
};
constexpr TTagKey kTagKeys[] = {
    {"begintag", "BeginItemsListTag", &TEngineTemplate::BeginItemsListTag, true},
    {"endtag", "EndItemsListTag", &TEngineTemplate::EndItemsListTag, true},
    {"tagbegintitleintemplate", "BeginItemTitleTag", &TEngineTemplate::BeginItemTitleTag, false},
    {"tagendtitleintemplate", "EndItemTitleTag", &TEngineTemplate::EndItemTitleTag, false},
    {"firsttag", "BeginItemTag", &TEngineTemplate::BeginItemTag, true},
    {"lasttag", "EndItemTag", &TEngineTemplate::EndItemTag, true},
    {"tagbeginurl", "BeginItemURLTag", &TEngineTemplate::BeginItemURLTag, false},
    {"tagendurl", "EndItemURLTag", &TEngineTemplate::EndItemURLTag, false},
};

bool SameKey(std::string_view key, std::string_view name) {
  return key.size() == name.size() && StartsWithNoCase(key, name);
}

// The settings keys that hold a list of tag patterns.
struct TTagListKey {
  std::string_view key, name;
  std::vector<TAttributesTag> TEngineTemplate::*setting;
};
constexpr TTagListKey kTagListKeys[] = {
    {"beginitemannotationtag", "BeginItemAnnotationTag", &TEngineTemplate::BeginItemAnnotationTag},
    {"enditemannotationtag", "EndItemAnnotationTag", &TEngineTemplate::EndItemAnnotationTag},
    {"beginitemcommenttag", "BeginItemCommentTag", &TEngineTemplate::BeginItemCommentTag},
    {"enditemcommenttag", "EndItemCommentTag", &TEngineTemplate::EndItemCommentTag},
};

// Reads one template file into the engine's settings, in two passes: the
// response type first (the parser of the tag patterns reads XML then), then
// every key. The first fault throws TemplateError and ends the reading; the
// settings read before it stay.
class TTemplateReader {
 public:
  // The engine parses the tag patterns with `parser`, its own page parser.
  TTemplateReader(EngineWeb& engine, TIHTMLParser& parser, TEngineTemplate& t, std::u16string_view name)
      : engine_(engine),
        parser_(parser),
        t_(t),
        name_(platform::Utf16ToUtf8(name)),
        nameOk_(!name_.empty() && name_.find_first_of("/\\") == std::string::npos &&
                name_.find("..") == std::string::npos),
        fileName_(platform::ProgramFolder() + u"templates/web/" + std::u16string(name) + u".ini") {}

  void Read() {
    try {
      ReadResponseType();
      ReadKeys();
    } catch (const TemplateError&) {
      throw;
    } catch (const std::exception&) {
      throw TemplateError{EngineWeb::kStatusError, "Wrong file template for engine " + name_};
    }
  }

  // The engine's name as the template's file names it.
  const std::string& Engine() const { return name_; }
  // After a fault: where it stands. Before the first line the file itself
  // could not be read.
  // The first key line of the file that is no key of its section.
  const TTemplateFault& UnknownKey() const { return unknownKey_; }
  TTemplateFault Fault() const {
    if (fault_.Kind != TTemplateFault::TKind::None) return fault_;
    if (line_ > 0) return {TTemplateFault::TKind::BadValue, key_, line_, {}};
    return {TTemplateFault::TKind::Unreadable, {}, 0, {}};
  }

 private:
  // Opens the file; a name that could leave the folder is a missing template.
  bool Open(TIniBath& ini) {
    if (!nameOk_) {
      errno = ENOENT;
      return false;
    }
    ini.Open(fileName_);
    ini.SetQuoteMode(true);
    return ini.Status() == TIniBath::kStatusOpened;
  }
  static int MissingError() {
    const int error = platform::LastError();
    return error != 0 ? error : ENOENT;
  }

  // First pass: only the response type.
  void ReadResponseType() {
    TIniBath ini;
    if (!Open(ini)) {
      throw TemplateError{EngineWeb::kStatusTemplate,
                          Mistake(MissingError()) + ". Error with XML. No template for engine " + name_};
    }
    while (ini.ReadLine()) {
      ++line_;
      if (!ini.ParseLine()) continue;
      if (IsSettingsSection(AsciiLower(ini.Section())) && AsciiLower(ini.Key()) == "responsetype" &&
          AsciiLower(ini.Values()[1]) == "xml") {
        t_.XmlMode = true;
        break;
      }
    }
  }

  // Second pass: every key, by its section.
  void ReadKeys() {
    parser_.XmlMode = t_.XmlMode;
    line_ = 0;
    TIniBath ini;
    if (!Open(ini)) {
      throw TemplateError{EngineWeb::kStatusTemplate, Mistake(MissingError()) + ".No template for engine " + name_};
    }
    while (ini.ReadLine()) {
      ++line_;
      key_.clear();
      if (!ini.ParseLine()) continue;
      key_ = ini.Key();
      const std::string section = AsciiLower(ini.Section());
      const std::string key = AsciiLower(ini.Key());
      // Other sections, and lines before the first, are passed over.
      const bool known = IsSettingsSection(section)  ? ReadSettingsKey(key, ini.Values())
                         : IsDisplaySection(section) ? ReadDisplayKey(key, ini.Values())
                                                     : true;
      // A key of a section the reading passes over, a damaged key name among
      // them, would lose its setting unseen: the first is told once the file
      // is read.
      if (!known && unknownKey_.Kind == TTemplateFault::TKind::None) {
        unknownKey_ = {TTemplateFault::TKind::UnknownKey, key_, line_, ini.Section()};
      }
    }
  }

  // One key of the section "settings"; later lines overwrite single values,
  // list keys append. False for a key that is no key of the section.
  bool ReadSettingsKey(const std::string& key, const TIniBath::TArrayValue& v) {
    for (const TTagKey& tag : kTagKeys) {
      if (key != tag.first && !SameKey(key, tag.name)) continue;
      t_.KeyPlaces[std::string(tag.name)] = {key_, line_};
      if (tag.bound) {
        BoundTag(v[1], t_.*tag.setting);
      } else {
        TagPattern(v[1], t_.*tag.setting);
      }
      return true;
    }
    for (const TTagListKey& list : kTagListKeys) {
      if (key != list.key) continue;
      t_.KeyPlaces[std::string(list.name)] = {key_, line_};
      TagList(v, t_.*list.setting);
      return true;
    }
    if (key == "mainquery") {
      t_.MainQuery = v[1];
      t_.KeyPlaces["MainQuery"] = {key_, line_};
    } else if (key == "nextquery") {
      t_.NextQuery = v[1];
      t_.KeyPlaces["NextQuery"] = {key_, line_};
    } else if (key == "counturlonsite" || key == "urlspersiteresponse") {
      const int32_t n = ListLength(v);
      for (int32_t i = 1; i <= n; ++i) {
        const int32_t count = ParseTemplateInteger(v[static_cast<size_t>(i)]);
        if (count <= 0) throw TParseHTMLExcept("a page count must be positive");
        t_.CountUrlOnSite.push_back(count);
      }
    } else if (key == "format") {
      t_.Format = AsciiLower(v[1]);
    } else if (key == "beginstrwithurl") {
      t_.BeginStrWithUrl = AsciiLower(v[1]);
    } else if (key == "endstrwithurl") {
      t_.EndStrWithUrl = AsciiLower(v[1]);
    } else if (key.starts_with("macros")) {
      ReadMacro(key, v);
    } else if (key == "numberimage") {
      t_.NumberImage = ParseTemplateInteger(v[1]);
    } else if (key == "stopstring") {
      t_.StopString = v[1];
    } else if (key == "securitytoken") {
      t_.SecurityToken = ReadSecurityToken(v);
    } else {
      return key == "responsetype";  // read by the first pass
    }
    return true;
  }

  // One key of the sections "display name" and "general"; False for a key
  // that is no key of them.
  bool ReadDisplayKey(const std::string& key, const TIniBath::TArrayValue& v) {
    if (key == "hostname") {
      t_.HostName = v[1];
    } else if (key == "hideplaintexturl") {
      t_.HidePlainTextUrl = AsciiLower(v[1]) == "true";
    } else if (key == "disabledomainremoval") {
      t_.DisableDomainRemoval = AsciiLower(v[1]) == "true";
    } else {
      return key == "priority";  // the engine list's order
    }
    return true;
  }

  void ReadMacro(const std::string& key, const TIniBath::TArrayValue& v) {
    TMacros macro;
    macro.Name = key;
    macro.Number = ParseTemplateInteger(v[1]);
    TagPattern(v[2], macro.BeginTag);
    if (v[3].starts_with("<")) {
      TagPattern(v[3], macro.EndTag);
    } else {
      macro.Text = platform::Utf8ToUtf16(v[3]);
    }
    t_.Macros.push_back(std::move(macro));
  }

  [[noreturn]] void WrongTag() const {
    throw TemplateError{EngineWeb::kStatusTemplate,
                        Mistake(platform::LastError()) + ".Wrong file template for engine " + name_};
  }
  void TagPattern(const std::string& value, TAttributesTag& target) {
    if (!engine_.ParseTemplateTag(value, target)) WrongTag();
  }
  void BoundTag(const std::string& value, TAttributesTag& target) {
    if (engine_.ParseTemplateTag(value, target) && !target.Name.empty()) return;
    fault_ = {TTemplateFault::TKind::EmptyTag, key_, line_, {}};
    WrongTag();
  }
  void TagList(const TIniBath::TArrayValue& values, std::vector<TAttributesTag>& list) {
    const int32_t n = std::max(ListLength(values), 1);  // value 1 is always parsed
    for (int32_t i = 1; i <= n; ++i) TagPattern(values[static_cast<size_t>(i)], list.emplace_back());
  }

  EngineWeb& engine_;
  TIHTMLParser& parser_;
  TEngineTemplate& t_;
  const std::string name_;
  const bool nameOk_;
  const std::u16string fileName_;
  // The line being read (from 1 in each pass; 0 before the first) and its
  // key: where a fault of the reading stands.
  int32_t line_ = 0;
  std::string key_;
  TTemplateFault fault_;  // a fault that says more than its line
  TTemplateFault unknownKey_;
};

}  // namespace

platform::HKEY RegistryRootFromName(std::string_view text) {
  if (text == "HKEY_CLASSES_ROOT") return platform::kHKeyClassesRoot;
  if (text == "HKEY_CURRENT_USER") return platform::kHKeyCurrentUser;
  if (text == "HKEY_LOCAL_MACHINE") return platform::kHKeyLocalMachine;
  if (text == "HKEY_USERS") return platform::kHKeyUsers;
  if (text == "HKEY_PERFORMANCE_DATA") return platform::kHKeyPerformanceData;
  if (text == "HKEY_CURRENT_CONFIG") return platform::kHKeyCurrentConfig;
  if (text == "HKEY_DYN_DATA") return platform::kHKeyDynData;
  return 0;
}

bool EngineWeb::LoadTemplate(std::string_view name) {
  if (Busy()) return false;
  ClearSettings();
  LoadSettings(platform::Utf8ToUtf16(name));
  TEngineTemplate& t = template_;
  const size_t comments = std::min(t.BeginItemCommentTag.size(), t.EndItemCommentTag.size());
  t.BeginItemCommentTag.resize(comments);
  t.EndItemCommentTag.resize(comments);
  t.CommentPairCount = static_cast<int32_t>(comments);
  // An annotation list without its partner would be read and never used.
  if (status_ == kStatusOk && t.BeginItemAnnotationTag.empty() != t.EndItemAnnotationTag.empty()) {
    const char* missing = t.BeginItemAnnotationTag.empty() ? "BeginItemAnnotationTag" : "EndItemAnnotationTag";
    unpairedAnnotations_ = missing;
    status_ = kStatusTemplate;
    templateFault_ = {TTemplateFault::TKind::MissingKey, missing, 0, {}};
    errorText_ = "The key " + std::string(missing) + " is missing from the template for engine " + EngineName();
    LogFile.Log(errorText_);
  }
  const size_t annotations = std::min(t.BeginItemAnnotationTag.size(), t.EndItemAnnotationTag.size());
  t.BeginItemAnnotationTag.resize(annotations);
  t.EndItemAnnotationTag.resize(annotations);
  t.AnnotationPairCount = static_cast<int32_t>(annotations);
  return true;
}

void EngineWeb::ClearSettings() {
  status_ = kStatusOk;
  errorText_.clear();
  templateFault_ = TTemplateFault{};
  templateMiss_ = TTemplateMiss{};
  unpairedAnnotations_ = nullptr;
  resumable_ = false;
  template_ = TEngineTemplate{};
  textBeforeList_.clear();
  textAfterList_.clear();
  pageQuota_ = 0;
  parser_->XmlMode = false;
}

bool EngineWeb::ParseTemplateTag(std::string_view value, TAttributesTag& target) {
  parser_->Clear();
  parser_->Parse(value);
  if (parser_->TagCount < 1) return false;
  target = parser_->Tags[0];
  target.Attributes.resize(target.AttributeCount);
  return true;
}

void EngineWeb::LoadSettings(std::u16string_view name) {
  TTemplateReader reader(*this, *parser_, template_, name);
  const std::string& engine = reader.Engine();
  try {
    reader.Read();
  } catch (const TemplateError& error) {
    status_ = error.status;
    errorText_ = error.text;
    templateFault_ = reader.Fault();
    LogFile.Log(error.text);
    LogFile.Log(error.status == kStatusError ? "Error in procedure EngineWeb.LoadSettings "
                                             : "Error in EngineWeb.LoadSettings ");
  }
  FinishSettings(engine, reader.UnknownKey());
}

void EngineWeb::FinishSettings(const std::string& engine, const TTemplateFault& unknownKey) {
  TEngineTemplate& t = template_;
  if (!t.SecurityToken.empty()) {
    t.MainQuery = ReplacePlaceholders(t.MainQuery, {{"$Security_Token", t.SecurityToken, true}});
    t.NextQuery = ReplacePlaceholders(t.NextQuery, {{"$Security_Token", t.SecurityToken, true}});
  }
  if (t.HostName.empty()) t.HostName = engine;
  // A template read whole may still be unable to work: its query patterns
  // are tried as a search would fill them.
  if (templateFault_.Kind == TTemplateFault::TKind::None) {
    templateFault_ = CheckQueryPatterns();
    if (templateFault_.Kind != TTemplateFault::TKind::None) {
      status_ = kStatusTemplate;
      errorText_ = "Wrong query address in the key " + templateFault_.Key + " of the template for engine " + engine;
      LogFile.Log(errorText_);
    } else if (unknownKey.Kind != TTemplateFault::TKind::None && !FirstMissingKey()) {
      // A key a search needs that is missing says more (a template written
      // in another encoding, its keys indented): told when a search needs it.
      templateFault_ = unknownKey;
      status_ = kStatusTemplate;
      errorText_ = "The key " + unknownKey.Key + " in line " + std::to_string(unknownKey.Line) +
                   " is no key of the section [" + unknownKey.Detail + "] of the template for engine " + engine;
      LogFile.Log(errorText_);
    }
  }
}

}  // namespace kestrune
