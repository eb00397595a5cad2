// A search through a proxy that asks for a login (HTTP 407 with Basic), through
// the session and the real search worker: the proxy is the loopback server,
// the engine stands behind it. No update server is set: the login form comes
// for the search's own address, and with a login given the search goes on.
#include <algorithm>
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

TEST(SessionProxyLogin, ASearchThatMeetsAProxyAsksForTheLoginAndGoesOn) {
  const struct {
    const char* name;
    std::vector<const char*> passwords;  // per question; null: Cancel
    const char* refusals;                // per question: "1" when it said the login was refused
    size_t documents;
    int32_t state;  // ConnectState after the search
    std::u16string notice;
  } cases[] = {
      {"a good login", {"secret"}, "0", 30, 1, u""},
      {"a wrong login, then a good one", {"guess", "secret"}, "01", 30, 1, u""},
      {"cancelled", {nullptr}, "0", 0, 2, MessageStrings.smProxyLoginCancelled},
      {"a wrong login, then cancelled", {"guess", nullptr}, "01", 0, 2, MessageStrings.smProxyLoginCancelled},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetProxyCredentials("", "");
    test::TLoopbackSearch t;
    ASSERT_TRUE(t.created);
    TKestruneSession& s = *t.session;
    // The engine is reached through the proxy only.
    test::WriteEngineTemplate(t.program.Program(), "loopback",
                              test::LoopbackEngineTemplate(kEngine, test::LoopbackTemplateOptions().HostName("Loopback")));
    const test::ScopedEnv proxy("http_proxy", t.server.Url(""));
    const test::ScopedEnv noProxy("no_proxy", "");
    const auto pages = test::LoopbackEnginePages(t.server.Url(""), test::TLoopbackSearch::kServedItems);
    t.server.SetFallback([&pages](const HttpRequestRecord& r) {
      if (r.Header("Proxy-Authorization") != kGoodLogin) {
        return HttpReply::Status(407, "login").WithHeader("Proxy-Authenticate", "Basic realm=\"gate\"");
      }
      return r.path == std::string(kEngine) + "/search" ? pages(r) : HttpReply::Status(404);
    });
    TScriptedPrompt prompt;
    prompt.passwords = c.passwords;
    TConnectProbe probe;  // no address of its own: the update server's, were it asked
    probe.Prompt = &prompt;
    s.Run.Probe = &probe;

    t.Search(u"query");
    EXPECT_EQ(prompt.refusals, c.refusals);
    EXPECT_EQ(probe.ConnectState.load(), c.state);
    EXPECT_EQ(s.Project.Documents.size(), c.documents);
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

}  // namespace
}  // namespace kestrune
