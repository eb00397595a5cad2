// The engine list of the settings unit: built while the settings load, shown in
// the engine box, and the current engine.
#include "app/session_settings.h"
#include "core/log_file.h"
#include "core/message.h"
#include "core/message_strings.h"
#include "platform/text.h"
#include "search/engine_web.h"

namespace kestrune {

using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;

// When the ShowMessage callable is set, every message of this unit goes through it; otherwise the
// platform message box shows it with the same text, caption and flags.
int32_t TSessionSettings::Message(std::u16string_view text, std::u16string_view caption, uint32_t flags) const {
  return ShowMessage ? ShowMessage(text, caption, flags) : ShowMessageBox(text, caption, flags);
}

std::u16string TSessionSettings::EngineFolder() const { return programFolder_ + u"templates/web/"; }

void TSessionSettings::BuildEngineList() {
  Engines.clear();
  engineListFailed_ = false;
  // A reference, not a copy: filling it below writes the enabled-engine text back into the
  // settings.
  std::string& enabledText = Settings.Lwebsite;
  const std::u16string folder = EngineFolder();
  EngineWeb checker;  // each template is loaded as a search loads it
  for (const std::u16string& file : ListEngineTemplates(folder, AdvertisingBegun)) {
    TSearchEn engine;
    // The last four characters are cut off as the extension: a file named "abc.xyz" gives the
    // template "abc".
    engine.Template = Utf16ToUtf8(file.substr(0, file.size() - 4));
    // A header that cannot be read is reported, yet the engine is still listed with whatever name
    // and priority the read left in it.
    if (!ReadEngineHeader(folder, engine.Template, engine.Priority, engine.Name)) {
      Message(MessageStrings.smTemplate + Utf8ToUtf16(engine.Template), u"", platform::kMbOk);
    }
    engine.Refusal = TemplateRefusal(checker, engine.Template);
    // An empty enabled-engine text enables every engine; otherwise only the names it holds are
    // enabled.
    engine.Enabled = enabledText.empty() || EngineEnabledIn(enabledText, engine.Name);
    Engines.push_back(std::move(engine));
  }
  // With no template at all the build fails: the flag is set, an error is shown and the main
  // window is closed, leaving the current engine as it was.
  if (Engines.empty()) {
    engineListFailed_ = true;
    Message(MessageStrings.smProgramCorrupted, MessageStrings.smErrorTemp, platform::kMbOk | platform::kMbIconError);
    if (View) View->CloseMainWindow();
    return;
  }
  CurrentEngineTemplate = GetEngineTemplateName(Settings.website);
  SortEngines(true);
  // Since an empty text enabled every engine above, the text written here names all of them.
  if (enabledText.empty()) enabledText = EnabledEngineText(Engines);
  // With no engine chosen, the first enabled one in sorted order becomes current; if none is
  // enabled, the choice stays empty.
  if (Settings.website.empty()) {
    for (const TSearchEn& engine : Engines) {
      if (!engine.Enabled) continue;
      Settings.website = engine.Name;
      CurrentEngineTemplate = engine.Template;
      break;
    }
  }
}

std::string TSessionSettings::GetEngineTemplateName(std::string_view displayName) const {
  return kestrune::GetEngineTemplateName(Engines, displayName);
}

void TSessionSettings::SortEngines(bool ascending) { kestrune::SortEngines(Engines, ascending); }

void TSessionSettings::FillEngineBox() {
  // An enabled-engine text that names no engine the box can list enables
  // them all, as an empty one does: the box never holds "More engines"
  // alone.
  if (Settings.Lwebsite.empty() || EngineBoxEngines(Engines).empty()) {
    for (TSearchEn& engine : Engines) engine.Enabled = true;
    Settings.Lwebsite = EnabledEngineText(Engines);
  }
  EngineBoxItems.clear();
  int32_t selected = -1;
  const std::u16string current = platform::WideLowerCase(Utf8ToUtf16(Settings.website));
  for (const TSearchEn* listed : EngineBoxEngines(Engines)) {
    const TSearchEn& engine = *listed;
    const std::u16string name = Utf8ToUtf16(engine.Name);
    // The first name that matches the setting regardless of letter case is selected; with no
    // match, the first item is chosen.
    if (selected < 0 && platform::WideLowerCase(name) == current) {
      selected = static_cast<int32_t>(EngineBoxItems.size());
    }
    EngineBoxItems.push_back(name);
  }
  EngineBoxItems.push_back(MessageStrings.smMoreEngines);
  if (selected < 0) selected = 0;
  if (View) View->SetEngineItems(EngineBoxItems, selected);
  // The selected item, in the box's spelling, becomes the setting, sets the template and sets the
  // window caption.
  MakeEngineCurrent(Utf16ToUtf8(EngineBoxItems[static_cast<size_t>(selected)]));
}

void TSessionSettings::MakeEngineCurrent(std::string_view displayName) {
  // The name is stored before the caption is made, since MainCaption reads it from the settings.
  Settings.website = displayName;
  CurrentEngineTemplate = GetEngineTemplateName(displayName);
  if (View) View->SetCaption(MainCaption());
}

std::u16string TSessionSettings::MainCaption() const {
  return MessageStrings.smKestruneVia + Utf8ToUtf16(Settings.website);
}

}  // namespace kestrune
