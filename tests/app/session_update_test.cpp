// The session's update check against the tests' loopback server: the
// check's record reaches the start page's news block through the view's
// queued call; titles and dates are escaped and only web links are links.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/connect_probe.h"
#include "platform/settings_store.h"
#include "search/page_modes.h"
#include "tests/app/session_fixture.h"
#include "tests/app/update_info_text.h"
#include "tests/support/loopback_http_server.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;
using test::HttpReply;
using test::Release;

// Builds one RSS item from the given pieces, pasted in without escaping, so a case that wants
// markup or ampersands in a title writes them as entities, as the feed itself would.
std::string Item(const std::string& title, const std::string& link, const std::string& date) {
  return "<item><title>" + title + "</title><link>" + link + "</link><date:value>" + date + "</date:value></item>";
}

// Opening markup of each news paragraph; the expected blocks follow it with the date,
// "</span><br>", the title (as a link or as plain text) and "</p>".
const std::u16string kDate = u"<p><span style=\"font-weight:bold; color:#888888;\">";

// In the hostile case, the title decodes once to a script element, "Tea &amp; " and a bold
// element; the script is dropped with its text, the markup is stripped and the rest is escaped
// again. The javascript: link becomes no link, and the date's quotes become &quot;. With four
// items only the first three get paragraphs, and an empty link gives no anchor.
TEST(SessionUpdate, NewsReachesTheStartPagesNewsBlock) {
  struct TCase {
    const char* name;
    std::string items;
    bool newer;
    // An empty block means NewsString stays empty and no page is written for the news.
    std::u16string block;  // "" : nothing handed over
  } cases[] = {
      {"no news, no update", "", false, u""},
      {"one item", Item("First", "https://example.org/a?b=1&amp;c=2", "1 May"), false,
       kDate + u"1 May</span><br><a href=\"https://example.org/a?b=1&amp;c=2\">First</a></p>"},
      {"a hostile title, a script link",
       Item("&lt;script&gt;x&lt;/script&gt;Tea &amp;amp; &lt;b&gt;biscuits&lt;/b&gt;", "javascript:alert(1)", "\"d\""),
       false, kDate + u"&quot;d&quot;</span><br>Tea &amp; biscuits</p>"},
      {"an update without news", "", true, MessageStrings.UpdateText(u"01.05.303.00")},
      {"four items: three shown", Item("1", "", "") + Item("2", "", "") + Item("3", "", "") + Item("4", "", ""),
       false, kDate + u"</span><br>1</p>" + kDate + u"</span><br>2</p>" + kDate + u"</span><br>3</p>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Lets requests reach the loopback server directly, whatever proxy the environment names.
    test::ScopedEnv noProxy("no_proxy", "*");
    test::LoopbackHttpServer server;
    test::TSessionFixture f;
    {
      // The store lives only in this scope, so it is closed before the check reads the server
      // address written here.
      platform::SettingsStore store;
      ASSERT_TRUE(store.OpenKey(kSettingsKey, true));
      store.WriteString(kUpdateServerValue, server.HostAndPort());
    }
    server.Route("/news.asp?lang=en", HttpReply::Text("<?xml version=\"1.0\"?><rss><channel>" + c.items +
                                                      "</channel></rss>"));
    const std::string same = test::UpdateInfoText({Release("1.5.302.0", "1.5.300.0", "Same", "p.zip", "1")});
    const std::string newer = test::UpdateInfoText({Release("1.5.303.0", "1.5.300.0", "New", "p.zip", "1")});
    server.Route(kUpdateInfoPath, HttpReply::Text(c.newer ? newer : same));
    TKestruneSession& s = *f.session;
    TConnectProbe probe;
    probe.TimeoutMs = 10000;
    s.Run.Probe = &probe;
    // The news block belongs to the start page, so that page must be the one shown before the
    // check.
    s.ShowResults(kEditNone, kPageModeChosen);
    ASSERT_EQ(s.Results.LastPageMode, kPageModeNoQuery);
    // The count lets the check expect exactly one extra page, and only when a block was handed
    // over.
    const int32_t pagesBefore = f.view.pagesWritten;
    s.Update.MakeUpdateCheck().SetFileVersion("1.5.302.0");
    s.Update.UpdateCheck->TimeoutMs = 10000;
    s.Update1Click();
    // Polls CheckDone every 2 ms, for at most 60 seconds.
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (!s.Update.UpdateCheck->CheckDone && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(2ms);
    ASSERT_TRUE(s.Update.UpdateCheck->CheckDone);
    s.StopUpdateCheck();
    // The record reaches the news block only through the view's queued call, so the queue must run
    // before NewsString is read.
    f.view.RunAllQueued();
    EXPECT_EQ(s.Results.PageResults.NewsString, c.block);
    EXPECT_EQ(f.view.pagesWritten, pagesBefore + (c.block.empty() ? 0 : 1));
    // The probe is local to this iteration, so the session must not keep pointing at it.
    s.Run.Probe = nullptr;
  }
}

// A news link on a command host of the page is written as plain text, as a
// link of another scheme is; the title stays.
TEST(SessionUpdate, NewsLinksToCommandHostsAreNoLinks) {
  // The command hosts match case-insensitively, and "http:query" without slashes counts as one
  // too. A host that merely begins with "query." stays a link.
  const struct {
    const char* link;
    bool linked;
  } cases[] = {
      {"https://example.org/news/1", true},
      {"http://kestrunesendlastquery/1", false},
      {"http://kestrunelastproject/0", false},
      {"HTTP://KESTRUNEADDTOHISTORY/", false},
      {"http://help/", false},
      {"http:query/2", false},
      {"http://query.example.org/2", true},
      {"ftp://example.org/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    const std::u16string link = platform::Utf8ToUtf16(c.link);
    // One entry of title, link and date.
    const std::u16string html = TUpdateUnit::NewsBlockHtml({{u"Title", link, u"1 May"}}, false, u"");
    EXPECT_EQ(html, kDate + u"1 May</span><br>" +
                        (c.linked ? u"<a href=\"" + link + u"\">Title</a></p>" : std::u16string(u"Title</p>")));
  }
}

// One text of the update server reads the same in the news block and in
// the update form's memo: entities decoded, markup gone, no script.
TEST(SessionUpdate, TheNewsBlockAndTheUpdateFormReadATextAlike) {
  const struct {
    const char* text;
    const char16_t* read;
  } cases[] = {
      {"<b>Faster</b> maps &amp; fixes", u"Faster maps & fixes"},
      {"Tea &amp;amp; biscuits", u"Tea &amp; biscuits"},
      {"a<script>alert(1)</script>b<br>c &lt;i&gt;", u"ab c <i>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The same raw text is used both as the offer's info and as the news title and date.
    const std::u16string text = platform::Utf8ToUtf16(c.text);
    TUpdateOffer offer;
    offer.LocalizedInfo = c.text;
    const std::vector<std::u16string> memo = UpdateMemoLines(offer, 65001);
    // The offer's text is the memo's fourth line, so at least four lines must exist first.
    ASSERT_GE(memo.size(), 4u);
    EXPECT_EQ(memo[3], c.read);
    // With no link, both title and date come out as the read text escaped for HTML, so "<i>"
    // appears as an entity.
    const std::u16string html = TUpdateUnit::NewsBlockHtml({{text, u"", text}}, false, u"");
    EXPECT_EQ(html, kDate + TPageResults::EscapeText(c.read) + u"</span><br>" + TPageResults::EscapeText(c.read) + u"</p>");
  }
}

}  // namespace
}  // namespace kestrune
