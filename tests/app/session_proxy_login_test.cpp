// A search through a proxy that asks for a login (HTTP 407 with Basic), through
// the session and the real search worker: the proxy is the loopback server,
// the engine stands behind it. No update server is set: the login form comes
// for the search's own address, and with a login given the search goes on
// from the page the proxy refused, the pages before kept.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "app/connect_probe.h"
#include "app/engine_web_adapter.h"
#include "core/message_strings.h"
#include "tests/app/loopback_search.h"

namespace kestrune {
namespace {

using test::HttpReply;
using test::HttpRequestRecord;

constexpr const char* kEngine = "http://engine.kestrune.example";
constexpr const char* kGoodLogin = "Basic a2VuOnNlY3JldA==";  // ken:secret

// The login form: answers its questions from a script, a null password
// cancelling; records whether each question said the last login was refused.
struct TScriptedPrompt : IProxyLoginPrompt {
  std::vector<const char*> passwords;
  std::string refusals;
  bool AskProxyLogin(std::string& user, std::string& password, bool refused) override {
    refusals += refused ? '1' : '0';
    const size_t at = refusals.size() - 1;
    if (at >= passwords.size() || !passwords[at]) return false;
    user = "ken";
    password = passwords[at];
    return true;
  }
  void CancelProxyLogin() override {}
};

// The loopback engine behind a proxy that asks for a login (for the second
// result page on only when `fromSecondPage`); its items from `first` on.
struct TProxiedEngine {
  explicit TProxiedEngine(test::TLoopbackSearch& t, bool fromSecondPage = false)
      : proxy("http_proxy", t.server.Url("")), noProxy("no_proxy", "") {
    // The engine is reached through the proxy only.
    test::WriteEngineTemplate(t.program.Program(), "loopback",
                              test::LoopbackEngineTemplate(kEngine, test::LoopbackTemplateOptions().HostName("Loopback")));
    const std::string base = t.server.Url("");
    t.server.SetFallback([this, base, fromSecondPage](const HttpRequestRecord& r) {
      const bool asks = !fromSecondPage || r.query.find("start=") != std::string::npos;
      if (asks && r.Header("Proxy-Authorization") != kGoodLogin) {
        return HttpReply::Status(407, "login").WithHeader("Proxy-Authenticate", "Basic realm=\"gate\"");
      }
      if (r.path != std::string(kEngine) + "/search") return HttpReply::Status(404);
      return test::ResultPageOf(test::NumberedItems(first, test::TLoopbackSearch::kServedItems, base), r.query);
    });
  }
  std::atomic<int> first{1};
  test::ScopedEnv proxy;
  test::ScopedEnv noProxy;
};

// The search's requests for the first result page (not the probe's).
size_t FirstPageRequests(const test::LoopbackHttpServer& server) {
  const std::vector<HttpRequestRecord> requests = server.Requests();
  return static_cast<size_t>(std::count_if(requests.begin(), requests.end(), [](const HttpRequestRecord& r) {
    return r.Header("User-Agent") != kConnectProbeUserAgent && r.query.find("start=") == std::string::npos;
  }));
}

TEST(SessionProxyLogin, ASearchThatMeetsAProxyAsksForTheLoginAndGoesOn) {
  const std::u16string later = MessageStrings.smProxyLoginCancelledLater + u" " + MessageStrings.smSearchEndedEarly;
  const struct {
    const char* name;
    bool fromSecondPage;                 // the proxy asks for the second result page on
    std::vector<const char*> passwords;  // per question; null: Cancel
    const char* refusals;                // per question: "1" when it said the login was refused
    size_t documents;
    int32_t state;  // ConnectState after the search
    std::u16string notice;
  } cases[] = {
      {"a good login", false, {"secret"}, "0", 30, 1, u""},
      {"a wrong login, then a good one", false, {"guess", "secret"}, "01", 30, 1, u""},
      {"cancelled", false, {nullptr}, "0", 0, 2, MessageStrings.smProxyLoginCancelled},
      {"a wrong login, then cancelled", false, {"guess", nullptr}, "01", 0, 2, MessageStrings.smProxyLoginCancelled},
      {"a later page: a good login", true, {"secret"}, "0", 30, 1, u""},
      {"a later page: cancelled", true, {nullptr}, "0", 20, 2, later},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetProxyCredentials("", "");
    test::TLoopbackSearch t;
    ASSERT_TRUE(t.created);
    TKestruneSession& s = *t.session;
    TProxiedEngine engine(t, c.fromSecondPage);
    TScriptedPrompt prompt;
    prompt.passwords = c.passwords;
    TConnectProbe probe;  // no address of its own: the update server's, were it asked
    probe.Prompt = &prompt;
    s.Run.Probe = &probe;

    t.Search(u"query");
    EXPECT_EQ(prompt.refusals, c.refusals);
    EXPECT_EQ(probe.ConnectState.load(), c.state);
    EXPECT_EQ(s.Project.Documents.size(), c.documents);
    // After a later page's login the search goes on there, never from the
    // first page again.
    if (c.fromSecondPage) {
      EXPECT_EQ(FirstPageRequests(t.server), 1u);
    }
    EXPECT_EQ(s.Results.PageResults.SearchNotice, c.notice);
    EXPECT_EQ(s.Results.LastPageMode, c.documents ? 5 : 2);
    EXPECT_EQ(s.Run.Engine->Status(), ISearchEngine::kStatusOk);  // ready for the next search
    // Everything asked went to the engine's address: no update server.
    for (const HttpRequestRecord& r : t.server.Requests()) {
      EXPECT_EQ(r.target.rfind(std::string(kEngine) + "/search?", 0), 0u) << r.target;
    }

    // The next search: with the login given it is asked no more; after a
    // cancel the search asks again before it sends anything.
    const size_t requests = t.server.Requests().size();
    s.ClearProject();
    prompt.passwords.push_back("secret");
    t.Search(u"second");
    EXPECT_EQ(prompt.refusals.size(), strlen(c.refusals) + (c.state == 2 ? 1 : 0));
    EXPECT_EQ(probe.ConnectState.load(), 1);
    EXPECT_EQ(s.Project.Documents.size(), 30u);
    const std::vector<HttpRequestRecord> later = t.server.Requests();
    EXPECT_TRUE(std::all_of(later.begin() + static_cast<std::ptrdiff_t>(requests), later.end(),
                            [](const HttpRequestRecord& r) { return r.target.find("update.txt") == std::string::npos; }));
  }
  SetProxyCredentials("", "");
}

// The full refresh meets a proxy that asks for a login again (it forgot the
// one given): once it has one, the scope's search goes on.
TEST(SessionProxyLogin, TheFullRefreshGoesOnAfterALogin) {
  SetProxyCredentials("", "");
  test::TLoopbackSearch t;
  ASSERT_TRUE(t.created);
  TKestruneSession& s = *t.session;
  TProxiedEngine engine(t);
  TScriptedPrompt prompt;
  prompt.passwords = {"secret", "secret"};
  TConnectProbe probe;
  probe.Prompt = &prompt;
  s.Run.Probe = &probe;
  t.Search(u"query");
  ASSERT_EQ(s.Project.Documents.size(), 30u);

  SetProxyCredentials("", "");
  engine.first = 31;  // the engine lists 30 other documents now
  s.fullRefreshClick();
  t.view.RunPosted();
  EXPECT_EQ(prompt.refusals, "00");
  EXPECT_EQ(s.Project.Documents.size(), 60u);
  EXPECT_EQ(s.Project.Counters.AllNewLinks, 30);
  EXPECT_EQ(s.Results.PageResults.SearchNotice, u"");
  SetProxyCredentials("", "");
}

}  // namespace
}  // namespace kestrune
