// A search through a proxy that asks for a login, as a person meets it through
// the display server: no update server is set; the search's own request meets
// the proxy's 407, the login form shows, a wrong login is refused and said so,
// the right one lets the search go on.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/window/kestrune_main.h"
#include "search/http_read.h"
#include "tests/app/loopback_search.h"
#include "tests/app/window/program_copy.h"
#include "tests/app/window/window_driver.h"
#include "ui/connect.h"

namespace kestrune {
namespace {

using test::Center;
using test::HttpReply;
using test::HttpRequestRecord;
using test::TPerson;

constexpr const char* kEngine = "http://engine.kestrune.example";
constexpr const char* kGoodLogin = "Basic a2VuOnNlY3JldA==";  // ken:secret

// The login form, shown on the screen.
bool FormShown() {
  return FConnect && FConnect->isVisible() && FConnect->windowHandle() && FConnect->windowHandle()->isExposed();
}

// The person fills the shown form and clicks OK.
void GiveLogin(TPerson& person, const std::string& password) {
  ASSERT_TRUE(person.WaitFor(FormShown)) << "the login form did not show";
  person.ClickAt(person.OnUi([] { return Center(FConnect->TEdUName); }));
  person.Type("ken");
  person.ClickAt(person.OnUi([] { return Center(FConnect->TEdPassword); }));
  person.Type(password);
  ASSERT_TRUE(person.WaitFor([&] { return FConnect->TEdPassword->text().toStdString() == password; }));
  person.ClickAt(person.OnUi([] { return Center(FConnect->TBOk); }));
}

TEST(ProxyLoginE2E, ASearchThroughAProxyAsksForTheLoginAndGoesOn) {
  SetProxyCredentials("", "");
  test::LoopbackHttpServer server({test::LoopbackHttpServer::Transport::kRawSocket, true});
  // The proxy: the engine's requests need the login; anything else (the
  // maker's site) is not there.
  const auto pages = test::LoopbackEnginePages(server.Url(""), 30);
  server.SetFallback([&pages](const HttpRequestRecord& r) {
    if (r.path != std::string(kEngine) + "/search") return HttpReply::Status(404);
    if (r.Header("Proxy-Authorization") != kGoodLogin) {
      return HttpReply::Status(407, "login").WithHeader("Proxy-Authenticate", "Basic realm=\"gate\"");
    }
    return pages(r);
  });
  test::TCopiedProgram copied(kEngine);
  const test::ScopedEnv proxy("http_proxy", server.Url(""));
  const test::ScopedEnv noProxy("no_proxy", "");

  const int status = TPerson::Run([&](TPerson& person, TFKestruneMain& window) {
    TKestruneSession& s = window.Session();
    person.ClickAt(person.OnUi([&] { return Center(window.IComboBox1); }));
    person.Type("weather");
    person.Key("Return");
    // A wrong login: the form comes again and says it was refused.
    GiveLogin(person, "guess");
    ASSERT_TRUE(person.WaitFor([] { return FormShown() && FConnect->TLRefused->isVisible(); }))
        << "the refused login was not told";
    EXPECT_TRUE(person.OnUi([] { return FConnect->TEdUName->text().isEmpty(); }));
    GiveLogin(person, "secret");
    EXPECT_TRUE(person.WaitFor([&] { return s.Project.StepNumber == 1 && !s.SearchRunning(); }, std::chrono::minutes(1)));
    EXPECT_EQ(person.OnUi([&] { return s.Project.Documents.size(); }), 30u);
    EXPECT_FALSE(person.OnUi([] { return FConnect->isVisible(); }));
    EXPECT_EQ(person.OnUi([&] { return s.Results.LastPageMode; }), 5);  // the results, no failure
  });
  EXPECT_EQ(status, 0);
  SetProxyCredentials("", "");
}

}  // namespace
}  // namespace kestrune
