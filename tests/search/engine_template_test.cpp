/*
 * Writes web search engine templates into the test fixture's template folder, loads them with
 * EngineWeb and checks what the load leaves behind: the status, the error text and log lines, the
 * settings it parsed, and any fault found at load time. Summary and TagText flatten a parsed
 * TEngineTemplate into one string, so each table case can state its whole expected result in one
 * line. Most cases rewrite the template "t" and load it into a new engine, so no case sees
 * another's settings. The last tests check that a loaded template lets PrepareSearch build a first
 * URL, or refuses it.
 */
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "platform/settings_store.h"
#include "tests/search/engine_test_support.h"

namespace kestrune {
namespace {

using test::EngineTest;

// Template text is held as UTF-16; the summary compares narrow UTF-8 strings, so every string
// field passes through here.
std::string Utf8(std::u16string_view text) { return platform::Utf16ToUtf8(text); }

// Renders a tag as its name followed by one "[name=value]" per attribute, so a tag a with class=t
// and id=x gives "a[class=t][id=x]", as the second table case expects. A tag with no name and no
// attributes gives "", so an unset begin/end pair renders as ",".
std::string TagText(const TAttributesTag& tag) {
  std::string text = Utf8(tag.Name);
  for (size_t i = 0; i < tag.AttributeCount; ++i) {
    text += "[" + Utf8(tag.Attributes[i].Name) + "=" + Utf8(tag.Attributes[i].Value) + "]";
  }
  return text;
}

// The settings read, one "key=value" per setting that is not empty.
std::string Summary(const TEngineTemplate& t) {
  std::string s;
  auto add = [&s](const char* key, const std::string& value) {
    // Drops values that show only defaults: "" for an unset string, "," for a begin/end pair with
    // both sides empty, and "0" for a zero NumberImage. A half-set pair such as "entry," is still
    // listed, as in the xml case, so a case's summary names only what its template set.
    if (!value.empty() && value != "," && value != "0") s += (s.empty() ? "" : " ") + std::string(key) + "=" + value;
  };
  // Joins a tag list with "+", so a two-tag begin list would read "p+div"; combined with "," this
  // keeps begin and end lists apart in one value.
  auto tags = [](const std::vector<TAttributesTag>& list) {
    std::string text;
    for (const TAttributesTag& tag : list) text += (text.empty() ? "" : "+") + TagText(tag);
    return text;
  };
  std::string counts;
  // The counts in stored order, comma-separated, e.g. "20,10"; an empty vector gives "", which add
  // drops.
  for (int32_t c : t.CountUrlOnSite) counts += (counts.empty() ? "" : ",") + std::to_string(c);
  add("main", t.MainQuery);
  add("next", t.NextQuery);
  add("counts", counts);
  add("format", t.Format);
  add("list", TagText(t.BeginItemsListTag) + "," + TagText(t.EndItemsListTag));
  add("item", TagText(t.BeginItemTag) + "," + TagText(t.EndItemTag));
  add("title", TagText(t.BeginItemTitleTag) + "," + TagText(t.EndItemTitleTag));
  add("url", TagText(t.BeginItemURLTag) + "," + TagText(t.EndItemURLTag));
  add("cut", t.BeginStrWithUrl + "," + t.EndStrWithUrl);
  add("annotations", tags(t.BeginItemAnnotationTag) + "," + tags(t.EndItemAnnotationTag));
  add("comments", tags(t.BeginItemCommentTag) + "," + tags(t.EndItemCommentTag));
  // One "macro=" entry per macro in stored order, with its fields joined by ":", so an empty end
  // tag shows as "::", as in "macrosnote:1:b::a note".
  for (const TMacros& m : t.Macros) {
    add("macro", m.Name + ":" + std::to_string(m.Number) + ":" + TagText(m.BeginTag) + ":" + TagText(m.EndTag) + ":" +
                     Utf8(m.Text));
  }
  add("image", std::to_string(t.NumberImage));
  add("stop", t.StopString);
  // XmlMode shows as "1" only when set; the "" for false is dropped by add.
  add("xml", t.XmlMode ? "1" : "");
  add("host", t.HostName);
  // Both flags set would give "hidekeep"; neither gives "", and no flags entry appears.
  add("flags", std::string(t.HidePlainTextUrl ? "hide" : "") + (t.DisableDomainRemoval ? "keep" : ""));
  return s;
}

// Builds "1,2,...,count", e.g. Numbers(3) is "1,2,3"; any count below 2 gives "1". The cases use
// it to land just under and over the list-length limits.
std::string Numbers(int count) {
  std::string text = "1";
  for (int i = 2; i <= count; ++i) text += "," + std::to_string(i);
  return text;
}

TEST_F(EngineTest, LoadTemplateCases) {
  // Matched as a regular expression, so "\d+" accepts any mistake number and "\." stands for a
  // literal dot; regex_match needs the whole error text to match.
  const std::string wrongTag = "Mistake \\d+\\.Wrong file template for engine t";
  const std::string wrongFile = "Wrong file template for engine t";
  struct Case {
    const char* name;
    std::string text;
    // 0 for a clean load; the cases also expect 1 and 3, which differ in the second log line they
    // leave.
    int32_t status;
    std::string error;  // a regular expression
    std::string summary;
  } cases[] = {
      {"first spellings in any case",
       "[SETTINGS]\nMAINQUERY = \"http://h/$main_query\"\nnextquery = \"n\"\nCOUNTURLONSITE = 20,10\nFormat = \"UTF "
       "8\"\n"
       "BeginTag = \"<ol>\"\nendTAG = \"</ol>\"\nTagBeginTitleInTemplate = \"<h3>\"\nTagEndTitleInTemplate = "
       "\"</h3>\"\n"
       "firsttag = \"<li>\"\nLASTTAG = \"</li>\"\nTagBeginUrl = \"<cite>\"\nTagEndUrl = \"</cite>\"\n"
       "BeginStrWithUrl = \"URL=\"\nEndStrWithUrl = \"&AMP\"\nNumberImage = 2\nStopString = \"<!-- End -->\"\n",
       0, "",
       "main=http://h/$main_query next=n counts=20,10 format=utf 8 list=ol,/ol item=li,/li title=h3,/h3 "
       "url=cite,/cite cut=url=,&amp image=2 stop=<!-- End --> host=t"},
      {"second spellings; attributes kept",
       "[Settings]\nurlspersiteresponse = 5\nBEGINITEMSLISTTAG = \"<div class=\"\"list\"\">\"\nEndItemsListTag = "
       "\"</div>\"\n"
       "BeginItemTitleTag = \"<a class=\"\"t\"\" id=x>\"\nEndItemTitleTag = \"</a>\"\nBeginItemTag = \"<p>\"\n"
       "EndItemTag = \"</p>\"\nBeginItemURLTag = \"<span>\"\nEndItemURLTag = \"</span>\"\n",
       0, "", "counts=5 list=div[class=list],/div item=p,/p title=a[class=t][id=x],/a url=span,/span host=t"},
      {"the xml flag is read first", "[settings]\nBeginItemTag = \"<entry>\"\nResponseType = XML\n", 0, "",
       "item=entry, xml=1 host=t"},
      {"an unknown tag is no tag without it; what came before stays",
       "[settings]\nMainQuery = \"q\"\nBeginItemTag = \"<entry>\"\nFormat = x\n", 1, wrongTag, "main=q host=t"},
      {"31 values", "[settings]\nCountUrlOnSite = " + Numbers(31) + "\n", 0, "", "counts=" + Numbers(31) + " host=t"},
      {"32 values", "[settings]\nCountUrlOnSite = " + Numbers(32) + "\n", 3, wrongFile, "host=t"},
      {"33 values", "[settings]\nBeginItemAnnotationTag = " + Numbers(33) + "\n", 3, wrongFile, "host=t"},
      {"a list ends at an empty value; lines append", "[settings]\nCountUrlOnSite = 30,,10\nCountUrlOnSite = 5\n", 0,
       "", "counts=30,5 host=t"},
      {"no count at all", "[settings]\nCountUrlOnSite =\n", 0, "", "host=t"},
      {"a count that is no number", "[settings]\nCountUrlOnSite = 10,ten\n", 3, wrongFile, "counts=10 host=t"},
      {"a count of 0", "[settings]\nCountUrlOnSite = 10,0\n", 3, wrongFile, "counts=10 host=t"},
      {"a negative count", "[settings]\nCountUrlOnSite = -1\n", 3, wrongFile, "host=t"},
      {"an empty tag list", "[settings]\nBeginItemAnnotationTag =\n", 1, wrongTag, "host=t"},
      {"a value that holds no tag", "[settings]\nFirstTag = \"plain text\"\n", 1, wrongTag, "host=t"},
      {"lists cut to pairs",
       "[settings]\nBeginItemAnnotationTag = \"<p>\",\"<div>\"\nEndItemAnnotationTag = \"</p>\"\n"
       "BeginItemCommentTag = \"<b>\"\nEndItemCommentTag = \"</b>\",\"</i>\"\n",
       0, "", "annotations=p,/p comments=b,/b host=t"},
      {"macros in file order",
       "[settings]\nMacros_Price = 3, \"<span class=\"\"p\"\">\", \"</span>\"\nmacrosNote = 1, \"<b>\", \"a note\"\n",
       0, "", "macro=macros_price:3:span[class=p]:/span: macro=macrosnote:1:b::a note host=t"},
      {"a macro without a tag", "[settings]\nmacros1 = 1, \"text\", \"x\"\n", 1, wrongTag, "host=t"},
      {"display sections; the engine list's priority",
       "[General]\nHostName = \"Local Test\"\nHidePlainTextUrl = TRUE\n[display name]\nDisableDomainRemoval = yes\n"
       "hostname = C\nPriority = 2\n",
       0, "", "host=C flags=hide"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Overwrites the same file name each round, so every case loads only its own text.
    WriteTemplate("t", c.text);
    // Cleared before the load so the log checked below holds only this load's lines.
    ClearLog();
    EngineWeb engine;
    // Every case here expects true, faulty ones included; the fault shows only through Status and
    // ErrorText, and the settings read before it stay in the template.
    ASSERT_TRUE(engine.LoadTemplate("t"));
    EXPECT_EQ(engine.Status(), c.status);
    // The default empty pattern matches only an empty error text, so a clean case also proves that
    // no error was recorded.
    EXPECT_TRUE(std::regex_match(engine.ErrorText(), std::regex(c.error))) << engine.ErrorText();
    EXPECT_EQ(Summary(engine.Template()), c.summary);
    const std::vector<std::string> log = Log();
    // A clean load logs nothing, and a failed one logs exactly two lines: the error text, then a
    // context line whose wording depends on whether the status is 3. The trailing space is part of
    // the expected line.
    if (c.status == 0) {
      EXPECT_TRUE(log.empty());
    } else {
      ASSERT_EQ(log.size(), 2u);
      EXPECT_EQ(log[0], engine.ErrorText());
      EXPECT_EQ(log[1],
                c.status == 3 ? "Error in procedure EngineWeb.LoadSettings " : "Error in EngineWeb.LoadSettings ");
    }
  }
}

// A template is found only by its bare name in the template folder: names with either path
// separator or a relative step are reported missing, even when they would reach "present", with
// status 1 and the same two log lines as other load errors.
TEST_F(EngineTest, MissingTemplates) {
  WriteTemplate("present", "[settings]\n");
  for (const char* name : {"absent", "../templates/web/present", "web/present", "web\\present", "..present"}) {
    SCOPED_TRACE(name);
    ClearLog();
    EngineWeb engine;
    engine.LoadTemplate(name);
    const std::string text = std::string("Mistake 2. Error with XML. No template for engine ") + name;
    EXPECT_EQ(engine.Status(), 1);
    EXPECT_EQ(engine.ErrorText(), text);
    EXPECT_EQ(Log(), (std::vector<std::string>{text, "Error in EngineWeb.LoadSettings "}));
  }
  EngineWeb engine;
  engine.LoadTemplate("PRESENT");  // the file name's letter case does not matter
  EXPECT_EQ(engine.Status(), 0);
  // The name keeps the letter case it was asked for, not the case of the file that was found.
  EXPECT_EQ(engine.EngineName(), "PRESENT");
}

// The value is written in a scope of its own, so the store is gone before any template reads it.
TEST_F(EngineTest, SecurityTokenFromTheSettingsStore) {
  {
    platform::SettingsStore store;
    store.SetRootKey(platform::kHKeyLocalMachine);
    ASSERT_TRUE(store.OpenKey("SOFTWARE\\Partner", true));
    store.WriteString("Token", "T0K&N");
    store.WriteInteger("Number", 7);
  }
  // Holds the security placeholder twice, in two different letter cases; the first case expects
  // both to be replaced, so the placeholder is matched in any case, while $main_query is left for
  // the search.
  const std::string unchanged = "http://h/?q=$main_query&k=$Security_Token&t=$SECURITY_token";
  // Each line names a root, a key path and a value name. Only an exactly spelt root with an
  // existing string value replaces the placeholders; otherwise MainQuery stays as written and the
  // load still ends with status 0.
  const std::pair<const char*, std::string> cases[] = {
      {"HKEY_LOCAL_MACHINE, \"SOFTWARE\\Partner\", Token", "http://h/?q=$main_query&k=T0K&N&t=T0K&N"},
      {"HKEY_LOCAL_MACHINE, \"SOFTWARE\\Partner\", Missing", unchanged},
      {"HKEY_LOCAL_MACHINE, \"SOFTWARE\\Partner\", Number", unchanged},  // not a string
      {"hkey_local_machine, \"SOFTWARE\\Partner\", Token", unchanged},   // root names are exact
      {"HKEY_USERS, \"SOFTWARE\\Partner\", Token", unchanged},
  };
  for (const auto& [line, mainQuery] : cases) {
    SCOPED_TRACE(line);
    WriteTemplate("t", "[settings]\nMainQuery = \"" + unchanged + "\"\nSecurityToken = " + line + "\n");
    EngineWeb engine;
    engine.LoadTemplate("t");
    EXPECT_EQ(engine.Status(), 0);
    EXPECT_EQ(engine.Template().MainQuery, mainQuery);
  }
}

// A template that cannot work is told when it is loaded, and no search is
// sent with it: a query pattern with a "$" name that no placeholder fills, a
// pattern that is no web address once filled, a main query without the
// query, a bound of the item list or of the item that names no tag, a key
// that is no key of its section (a damaged key name would lose its setting),
// an annotation list without its partner; a section of its own is passed over.
TEST_F(EngineTest, TemplatesThatCannotWorkAreToldWhenLoaded) {
  const std::string good =
      "[settings]\nMainQuery = \"https://h.example/?q=$main_query&n=$COUNT_URL&a=$Aff_Id\"\n"
      "NextQuery = \"https://h.example/?q=$next_query&s=$next_results&p=$inc_number_page&t=$Security_Token\"\n"
      "CountUrlOnSite = 10\nFormat = \"utf 8\"\nBeginItemTag = \"<li>\"\nEndItemTag = \"</li>\"\n"
      "BeginItemTitleTag = \"<a>\"\nEndItemTitleTag = \"</a>\"\n"
      "BeginItemAnnotationTag = \"<p>\"\nEndItemAnnotationTag = \"</p>\"\n";  // 11 lines
  using K = TTemplateFault::TKind;
  const struct {
    const char* name;
    std::string line;  // line 12
    TTemplateFault fault;
    // Text removed from the good template before the case line is added; a text not found there
    // would make find return npos and erase throw.
    std::string_view left = {};  // a line of the good template left out
  } cases[] = {
      {"a good template", "", {}},
      {"an address with a port", "MainQuery = \"http://127.0.0.1:8080/s?q=$main_query\"", {}},
      {"an address without its scheme", "NextQuery = \"h.example/s?q=$next_query\"", {}},
      {"a next-page placeholder in other letters", "NextQuery = \"https://h/?q=$Next_Query\"",
       {K::UnknownPlaceholder, "NextQuery", 12, "$Next_Query"}},
      {"the main query's letters for a next-page placeholder", "NextQuery = \"https://h/?q=$next_query&n=$COUNT_URL\"",
       {K::UnknownPlaceholder, "NextQuery", 12, "$COUNT_URL"}},
      {"a name no placeholder has", "MainQuery = \"https://h/?q=$query\"", {K::UnknownPlaceholder, "MainQuery", 12, "$query"}},
      {"a scheme misspelt", "MainQuery = \"htps://h/?q=$main_query\"",
       {K::BadAddress, "MainQuery", 12, "htps://h/?q=$main_query"}},
      {"a blank in the address", "NextQuery = \"https://h/?q=$next_query &s=1\"",
       {K::BadAddress, "NextQuery", 12, "https://h/?q=$next_query &s=1"}},
      {"no host", "MainQuery = \"https:///?q=$main_query\"", {K::BadAddress, "MainQuery", 12, "https:///?q=$main_query"}},
      {"a port out of range", "NextQuery = \"https://h:70000/?q=$next_query\"",
       {K::BadAddress, "NextQuery", 12, "https://h:70000/?q=$next_query"}},
      {"an empty list begin", "BeginItemsListTag =", {K::EmptyTag, "BeginItemsListTag", 12, ""}},
      {"an empty list end", "EndTag = \"\"", {K::EmptyTag, "EndTag", 12, ""}},
      {"an empty item begin", "FirstTag = \"\"", {K::EmptyTag, "FirstTag", 12, ""}},
      {"an item end of no name", "EndItemTag = \"<>\"", {K::EmptyTag, "EndItemTag", 12, ""}},
      {"a main query without the query", "MainQuery = \"https://h/?q=weather\"", {K::NoQueryPlaceholder, "MainQuery", 12, ""}},
      {"a damaged key name", "NextQuerY = \"https://h/?q=$next_query\"", {}},  // names are read in any case
      {"a damaged key name", "NextQuer7 = \"https://h/?q=$next_query\"", {K::UnknownKey, "NextQuer7", 12, "settings"}},
      {"a line without its \"=\"", "NextQuery \"https://h/?q=$next_query\"",
       {K::UnknownKey, "NextQueryhttps://h/?q=$next_query", 12, "settings"}},
      {"a key of another section", "hostname = Local", {K::UnknownKey, "hostname", 12, "settings"}},
      {"a section the template does not know", "[About]\nauthor = Someone", {}},
      {"an annotation list without its partner", "", {K::MissingKey, "EndItemAnnotationTag", 0, {}},
       "EndItemAnnotationTag = \"</p>\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = good;
    if (!c.left.empty()) text.erase(text.find(c.left), c.left.size());
    // The appended newline ends the case line; the empty case line just adds a blank line.
    WriteTemplate("t", text + c.line + "\n");
    EngineWeb engine;
    ASSERT_TRUE(engine.LoadTemplate("t"));
    EXPECT_EQ(engine.TemplateFault(), c.fault);
    // Any fault at all gives status 1, and no fault gives 0, whatever the kind.
    EXPECT_EQ(engine.Status(), c.fault.Kind == K::None ? 0 : 1) << engine.ErrorText();
    // The URL count is set before preparing, as the shipped templates test does too.
    engine.SetUrlCount(10);
    std::u16string first;
    // Refused again after the session set the status back, as it does once it told the fault.
    for (int32_t search = 0; search < 2; ++search, engine.SetStatus(0)) {
      // Only a template without a fault gets a prepared search; the second round checks that
      // clearing the status does not clear the stored fault.
      EXPECT_EQ(engine.PrepareSearch(u"blue sky", first), c.fault.Kind == K::None) << engine.ErrorText();
    }
    // Preparing, or being refused, leaves the fault as it was found at load time.
    EXPECT_EQ(engine.TemplateFault(), c.fault);
    // The place of a list key, as a notice of what it found names it.
    EXPECT_EQ(engine.Template().Place("BeginItemAnnotationTag").Line, 10);
  }
}

// The templates we ship read without error and build their first URL.
TEST_F(EngineTest, ShippedTemplatesLoad) {
  // The shipped templates are read from the source tree, so without this variable the test cannot
  // find them and is skipped, not failed.
  const char* source = std::getenv("KESTRUNE_SOURCE_DIR");
  if (!source) GTEST_SKIP() << "KESTRUNE_SOURCE_DIR is not set";
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(source) + "/data/templates/web")) {
    // The file name without its extension is the template name the engine is asked for.
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    // Copied byte for byte into the fixture's folder, so the template is loaded exactly as
    // shipped.
    WriteTemplate(name, test::ReadFileBytes(entry.path().string()));
    EngineWeb engine;
    engine.LoadTemplate(name);
    EXPECT_EQ(engine.Status(), 0) << engine.ErrorText();
    EXPECT_EQ(engine.TemplateFault(), TTemplateFault{});
    engine.SetUrlCount(50);
    std::u16string first;
    EXPECT_TRUE(engine.PrepareSearch(u"blue sky", first)) << engine.ErrorText();
    // Each shipped template must build an https address that carries the query, with the blank in
    // "blue sky" encoded as "+".
    EXPECT_TRUE(engine.FirstUrl().starts_with("https://") && engine.FirstUrl().find("blue+sky") != std::string::npos)
        << engine.FirstUrl();
    ++count;
  }
  // Guards against a wrong or empty folder passing with no template checked at all.
  EXPECT_GE(count, 3);
}

}  // namespace
}  // namespace kestrune
