// How a search's download ended, through the session and the real search
// worker against the loopback engine: a silent engine, an error answer and a
// closed port each give their own words on the page, and the map keeps the
// query word (a failure after a first page: the person's window test). A
// template the engine cannot use says why.
#include <filesystem>
#include <functional>

#include "app/engine_web_adapter.h"
#include "core/message_strings.h"
#include "platform/text.h"
#include "tests/app/loopback_search.h"
#include "tests/support/temp_dir.h"

namespace kestrune {
namespace {

using test::HttpReply;
using test::HttpRequestRecord;

// The first page (20 items) and the second (10), as the loopback engine
// serves them.
HttpReply NormalPage(const std::string& base, bool second) {
  return HttpReply::Html(test::WriteResultPage(test::NumberedItems(second ? 21 : 1, second ? 10 : 20, base)));
}

TEST(SessionSearchEnd, EachFailureSaysWhatHappenedAndKeepsTheEarlierPages) {
  enum Page { kNormal, kSilent, kError500 };
  const struct {
    const char* name;
    Page first, second;
    bool closedPort;
    size_t documents;
    int32_t mode;
    std::u16string notice;
    bool failed;  // the notice names the first page's address
  } cases[] = {
      {"complete", kNormal, kNormal, false, 30, 5, u"", false},
      {"silent engine", kSilent, kNormal, false, 0, 2, MessageStrings.smEngineTimedOut, true},
      {"500 on page 1", kError500, kNormal, false, 0, 2,
       u"The search engine answered with an error (HTTP status 500).", true},
      {"closed port", kNormal, kNormal, true, 0, 2, MessageStrings.smEngineUnreachable, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const test::ScopedEnv timeout(kReceiveTimeoutVariable, "300");
    test::TLoopbackSearch t;
    ASSERT_TRUE(t.created);
    const std::string base = t.server.Url("");
    auto reply = [&](Page page, bool second) -> test::LoopbackHttpServer::Handler {
      switch (page) {
        case kSilent: return [](const HttpRequestRecord&) { return HttpReply::Silent(); };
        case kError500:
          // The error page holds result items of the engine's own layout:
          // they are never taken.
          return [base](const HttpRequestRecord&) {
            return HttpReply::Html(test::WriteResultPage(test::NumberedItems(50, 10, base)), 500);
          };
        default: return [base, second](const HttpRequestRecord&) { return NormalPage(base, second); };
      }
    };
    const test::LoopbackHttpServer::Handler first = reply(c.first, false), second = reply(c.second, true);
    t.server.Route("/search", [first, second](const HttpRequestRecord& r) {
      return r.query.find("start=") == std::string::npos ? first(r) : second(r);
    });
    if (c.closedPort) {
      test::WriteEngineTemplate(t.program.Program(), "loopback",
                                test::LoopbackEngineTemplate(t.server.ClosedPortUrl(""),
                                                             test::LoopbackTemplateOptions().HostName("Loopback")));
      t.session->Run.Engine->LoadTemplate("loopback");
    }

    TKestruneSession& s = *t.session;
    t.Search(u"query");
    // A failed address is named with the template's key that gave it.
    const std::string asked = (c.closedPort ? t.server.ClosedPortUrl("") : base) + "/search?q=query&n=20";
    const std::u16string address =
        !c.failed ? u""
                  : u" " + FillPlaceholders(MessageStrings.smEngineAddressAsked,
                                            {platform::Utf8ToUtf16(asked), u"MainQuery",
                                             platform::Utf8ToUtf16(t.program.Program() + "templates/web/loopback.ini")});
    EXPECT_EQ(s.Project.Documents.size(), c.documents);
    EXPECT_EQ(s.Results.LastPageMode, c.mode);
    EXPECT_EQ(s.Results.PageResults.SearchNotice, c.notice + address);
    EXPECT_EQ(s.Run.Engine->Status(), ISearchEngine::kStatusOk);  // ready for the next search
    const int32_t query = t.WordId(u"query");
    EXPECT_TRUE(std::any_of(s.ContentMap.Keys().begin(), s.ContentMap.Keys().end(),
                            [query](const TKey& key) { return key.Id == query; }));
    // A change of the words is a new step: its page no longer speaks of it.
    s.SaveKeysUndoState();
    s.ShowResults(-2, 0);
    EXPECT_EQ(s.Results.PageResults.SearchNotice, s.Results.LastPageMode == 2 ? MessageStrings.smEngineUnreachable : u"");
  }
}

// The line of a text that begins with `start`, counted from 1.
int LineOf(const std::string& text, std::string_view start) {
  int line = 1;
  for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1, ++line) {
    if (text.compare(at, start.size(), start) == 0) return line;
    if (text.find('\n', at) == std::string::npos) break;
  }
  return 0;
}

std::string Replaced(std::string text, std::string_view what, std::string_view with) {
  const size_t at = text.find(what);
  EXPECT_NE(at, std::string::npos) << what;
  return at == std::string::npos ? text : text.replace(at, what.size(), with);
}

// A template the engine cannot use sends nothing; the page names its file and
// says why, as it says why a connection failed.
TEST(SessionSearchEnd, ATemplateThatCannotBeUsedSaysWhyAndSendsNothing) {
  const auto badLine = [](std::u16string_view key, int line) {
    return FillPlaceholders(MessageStrings.smTemplateBadKeyLine, {key, platform::Utf8ToUtf16(std::to_string(line))});
  };
  const auto missing = [](std::u16string_view key) {
    return FillPlaceholders(MessageStrings.smTemplateKeyMissing, {key});
  };
  const struct {
    const char* name;
    std::function<std::string(const std::string&)> text;  // the good template in, the odd one out; null: no file
    std::function<std::u16string(const std::string&)> reason;  // of the good template
  } cases[] = {
      {"no file", nullptr, [](const std::string&) { return MessageStrings.smTemplateUnreadable; }},
      {"a page count of 0",
       [](const std::string& t) { return Replaced(t, "CountUrlOnSite = 20,10", "CountUrlOnSite = 0"); },
       [&](const std::string& t) { return badLine(u"CountUrlOnSite", LineOf(t, "CountUrlOnSite")); }},
      {"a tag pattern that is no tag",
       [](const std::string& t) { return Replaced(t, "EndItemTag = \"</li>\"", "EndItemTag = li"); },
       [](const std::string& t) {
         return FillPlaceholders(MessageStrings.smTemplateEmptyTag,
                                 {u"EndItemTag", platform::Utf8ToUtf16(std::to_string(LineOf(t, "EndItemTag")))});
       }},
      {"no page count as small as the links wanted",
       [](const std::string& t) { return Replaced(t, "CountUrlOnSite = 20,10", "CountUrlOnSite = 100"); },
       [](const std::string&) { return FillPlaceholders(MessageStrings.smTemplateBadValue, {u"CountUrlOnSite"}); }},
      {"a next-page placeholder that nothing fills",
       [](const std::string& t) { return Replaced(t, "&page=$number_page", "&page=$Number_Page"); },
       [](const std::string&) {
         return FillPlaceholders(MessageStrings.smTemplateUnknownPlaceholder, {u"NextQuery", u"$Number_Page"});
       }},
      {"a main query that is no address",
       [](const std::string& t) { return Replaced(t, "MainQuery = \"http://", "MainQuery = \"http:/"); },
       [](const std::string& t) {
         const size_t begin = t.find("http://");
         const std::string pattern = "http:/" + t.substr(begin + 7, t.find('"', begin) - begin - 7);
         return FillPlaceholders(MessageStrings.smTemplateBadAddress, {u"MainQuery", platform::Utf8ToUtf16(pattern)});
       }},
      {"an item tag that names no tag",
       [](const std::string& t) { return Replaced(t, "BeginItemTag = \"<li class=\"\"result\"\">\"", "BeginItemTag = \"\""); },
       [](const std::string& t) {
         return FillPlaceholders(MessageStrings.smTemplateEmptyTag,
                                 {u"BeginItemTag", platform::Utf8ToUtf16(std::to_string(LineOf(t, "BeginItemTag")))});
       }},
      {"no title tag", [](const std::string& t) { return Replaced(t, "BeginItemTitleTag = \"<a>\"\n", ""); },
       [&](const std::string&) { return missing(u"BeginItemTitleTag"); }},
      {"tab-indented lines",
       [](const std::string& t) {
         std::string indented;
         for (size_t at = 0; at < t.size();) {
           const size_t end = t.find('\n', at);
           const std::string line = t.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
           indented += (line.starts_with("[") || line.starts_with(";") ? "" : "\t") + line;
           at = end == std::string::npos ? t.size() : end + 1;
         }
         return indented;
       },
       [&](const std::string&) { return missing(u"MainQuery"); }},
      {"a UTF-16 file",
       [](const std::string& t) {
         std::string wide = "\xFF\xFE";
         for (char c : t) wide += std::string{c, '\0'};
         return wide;
       },
       [&](const std::string&) { return missing(u"MainQuery"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TLoopbackSearch t;
    ASSERT_TRUE(t.created);
    TKestruneSession& s = *t.session;
    const std::string good =
        test::LoopbackEngineTemplate(t.server.Url(""), test::LoopbackTemplateOptions().HostName("Loopback"));
    const std::string file = t.program.Program() + "templates/web/loopback.ini";
    if (c.text) {
      test::WriteEngineTemplate(t.program.Program(), "loopback", c.text(good));
    } else {
      std::filesystem::remove(file);
    }
    s.Run.Engine->LoadTemplate("loopback");
    t.Search(u"query");
    EXPECT_EQ(t.server.RequestCount(), 0u);
    EXPECT_TRUE(s.Project.Documents.empty());
    EXPECT_EQ(s.Results.LastPageMode, 2);
    const std::u16string notice =
        FillPlaceholders(MessageStrings.smTemplateRefused, {platform::Utf8ToUtf16(file)}) + u" " +
        c.reason(good);
    EXPECT_EQ(s.Results.PageResults.SearchNotice, notice);
    // With documents of earlier searches on the page, the same words, and
    // no word of a search that ended early.
    EXPECT_EQ(TSearchRun::SearchEndText(s.Run.SearchEnd, true), notice);
    EXPECT_EQ(s.Run.Engine->Status(), ISearchEngine::kStatusOk);  // ready for the next search
  }
}

TEST(SessionSearchEnd, TheReceiveTimeOutFromTheEnvironment) {
  const struct {
    const char* value;
    int32_t ms;
  } cases[] = {{"2000", 2000}, {"1", 1}, {"600000", 600000}, {"600001", 0}, {"0", 0},
               {"", 0},        {"2s", 0}, {"-5", 0},        {"99999999999999999999", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const test::ScopedEnv variable(kReceiveTimeoutVariable, c.value);
    EXPECT_EQ(ReceiveTimeoutFromEnvironment(), c.ms);
  }
}

}  // namespace
}  // namespace kestrune
