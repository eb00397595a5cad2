/*
 * Exercises THttpRead's URL helpers and its Get against a LoopbackHttpServer on 127.0.0.1. The
 * main test is table-driven: each ReaderCase puts its routes on a new server, some held by a
 * ReplyGate, then runs its Steps in order on one reader. Open connections, proxy logins and
 * redirects carry over from one step to the next. After every step the same checks apply to the
 * result, failure cause, Size, Body and RequestHandle, and an optional check then looks at the
 * last step through an Outcome. Further tests cover the body size limit, CloseRequest outside a
 * Get, and a progress handler that throws.
 */
#include "search/http_read.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/loopback_http_server.h"
#include "tests/support/reply_gate.h"
#include "tests/support/temp_dir.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;
using test::BodyFraming;
using test::HttpReply;
using test::HttpRequestRecord;
using test::LoopbackHttpServer;

TEST(HttpReadUrl, PartsOfUrls) {
  THttpRead reader;
  struct Case {
    std::string url;
    std::string host;
    std::string path;
    int32_t port;
    std::string fileName;
  };
  const Case cases[] = {
      {"http://H:8080/x?y", "H", "x?y", 8080, "x?y"},
      {"http://H/s/r?q=1", "H", "s/r?q=1", 80, "r?q=1"},
      {"http://H", "H", "", 80, "H"},
      {"http://H/", "H", "", 80, ""},
      {"HTTP://Host.Example/Doc.html", "Host.Example", "Doc.html", 80, "Doc.html"},
      {"https://h/a/b.kqp", "h", "a/b.kqp", 443, "b.kqp"},
      {"HtTpS://h:8443/", "h", "", 8443, ""},
      {"www.example.com/a", "www.example.com", "a", 80, "a"},
      {"nourl", "nourl", "", 80, "nourl"},
      {"", "", "", 80, ""},
      {"http://h:1/", "h", "", 1, ""},
      {"http://h:65535/", "h", "", 65535, ""},
      {"http://h:0/", "h", "", -1, ""},
      {"http://h:65536/", "h", "", -1, ""},
      {"http://h:99999999999/", "h", "", -1, ""},
      {"http://h:/", "h", "", -1, ""},
      {"http://h:8o/", "h", "", -1, ""},
      {"http://h:-1/", "h", "", -1, ""},
      {"http://h:+80/", "h", "", -1, ""},
      {"http://h: 80/", "h", "", -1, ""},
      {"http://h/a:b/c", "h", "a:b/c", 80, "c"},
      {"ftp://h/x", "ftp", "x", -1, "x"},
      // The authority ends at "?" and "#" too; the query stays with the path.
      {"http://H:8080?q=x", "H", "?q=x", 8080, "H:8080?q=x"},
      {"http://H?q=a/b", "H", "?q=a/b", 80, "b"},
      {"http://H#top", "H", "#top", 80, "H#top"},
      {"http://H:81#a/b", "H", "#a/b", 81, "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(GetUrlHost(c.url), c.host);
    EXPECT_EQ(GetUrlPath(c.url), c.path);
    // The reader's own port and file-name methods are checked alongside the free functions, and
    // ExtractUrlFileName must agree with GetUrlFileName on every case.
    EXPECT_EQ(reader.GetUrlPort(c.url), c.port);
    EXPECT_EQ(reader.GetUrlFileName(c.url), c.fileName);
    EXPECT_EQ(ExtractUrlFileName(c.url), c.fileName);
  }
}

// ---------------------------------------------------------------- loopback

struct Step {
  // "{srv}" stands for the server's "http://127.0.0.1:<port>", "{port}" for its
  // port, "{closed}" for an address where nothing listens.
  std::string url;
  bool ok;
  std::string body;
  // The FailureCause the reader must report after this step, hfNone for a success.
  THttpFailure cause;
  bool abort = false;               // another thread calls CloseRequest once the server has the request
  const char* proxyUser = nullptr;  // proxy login set before the step
  // Passed as Get's second argument; with false, the WithoutReconnect case shows that an open
  // connection to another host is used as it is, and that with none open the Get fails.
  bool reconnect = true;
};

// Holds references to the case's server and reader, so it is valid only during the check call it
// is built for.
struct Outcome {
  const LoopbackHttpServer& server;
  const THttpRead& reader;
  std::vector<int32_t> progress;  // of the last step
  std::time_t before;             // local clock around the last step
  std::time_t after;
};

struct ReaderCase {
  const char* name;
  std::vector<std::pair<std::string, HttpReply>> routes;
  std::vector<Step> steps;
  // Null when the case has nothing to check beyond the per-step expectations.
  std::function<void(const Outcome&)> check = nullptr;
  LoopbackHttpServer::Options options = {};
  bool viaProxy = false;
  // Passed to SetReceiveTimeout. The timeout cases use 300 ms, and the held cases use a value
  // longer than the gate, so that only the abort can end them early.
  int32_t receiveTimeoutMs = 10000;
};

// Replaces every occurrence of each placeholder; none of the values contains a placeholder, so
// each loop ends.
std::string Expand(std::string text, const LoopbackHttpServer& server) {
  auto replace = [&](const std::string& key, const std::string& value) {
    for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
  };
  replace("{srv}", server.Url(""));
  replace("{closed}", server.ClosedPortUrl(""));
  replace("{port}", std::to_string(server.Port()));
  return text;
}

// The client's source port of each request in arrival order: two equal ports mean that the reader
// reused one connection.
std::vector<int> ClientPorts(const LoopbackHttpServer& server) {
  std::vector<int> ports;
  for (const HttpRequestRecord& r : server.Requests()) ports.push_back(r.clientPort);
  return ports;
}

// Request targets exactly as the server received them, e.g. "/?q=x" for a query given right after
// the host.
std::vector<std::string> Targets(const LoopbackHttpServer& server) {
  std::vector<std::string> targets;
  for (const HttpRequestRecord& r : server.Requests()) targets.push_back(r.target);
  return targets;
}

HttpReply RawReply(std::string bytes) { return HttpReply::Raw(std::move(bytes)); }

// A reply the case's gate holds (test::ReplyGate, 30 s of its own): its head
// and the first `bytes` of its body come, the rest waits; kHeadHeld: nothing
// comes. An abort that is not lost ends the Get while it waits.
constexpr size_t kHeadHeld = static_cast<size_t>(-1);
// Marks a reply for the case loop, which checks hold for null and routes the reply through the
// case's gate in its place; holdAt tells it where the body stops.
HttpReply Held(HttpReply reply, size_t bytes) {
  reply.holdAt = bytes;
  reply.hold = [] { return true; };  // the loop puts the gate in its place
  return reply;
}
// Longer than the gate's 30 s, so in the abort cases the receive timeout cannot end the Get before
// the abort does.
constexpr int32_t kLongerThanTheGate = 120000;

// The raw-socket transport with the second option true; kNoKeepAlive sets it false on the other
// transport, and with it the server closes every connection.
const LoopbackHttpServer::Options kRaw{LoopbackHttpServer::Transport::kRawSocket, true};
const LoopbackHttpServer::Options kNoKeepAlive{LoopbackHttpServer::Transport::kHttplib, false};

// Repeats a to z, e.g. Pattern(3) is "abc", so a body with bytes lost or shifted compares unequal.
std::string Pattern(size_t size) {
  std::string text(size, ' ');
  for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);
  return text;
}

TEST(HttpReadLoopback, Cases) {
  const std::string big = Pattern(10000);
  const std::string huge = Pattern(400000);
  // Among the statuses, 404 and 407 fail with hfStatus while a 500 with a body is read as a
  // success; an empty 200 body returns false with hfNone, and a bad Content-Length fails as
  // hfRequest with no progress.
  const ReaderCase cases[] = {
      {"Status404Fails",
       {{"/missing", HttpReply::Status(404, "not here")}},
       {{"{srv}/missing", false, "", hfStatus}},
       [](const Outcome& o) { EXPECT_EQ(o.reader.StatusCode(), 404); }},
      {"Status407Fails",
       {{"/login", HttpReply::Status(407, "<html>proxy login</html>")}},
       {{"{srv}/login", false, "", hfStatus}}},
      {"Status500WithBodyIsRead",
       {{"/err", HttpReply::Status(500, "server trouble")}},
       {{"{srv}/err", true, "server trouble", hfNone}},
       [](const Outcome& o) { EXPECT_EQ(o.reader.StatusCode(), 500); }},
      {"NoLengthReadWholeWithoutProgress",
       {{"/nolen", HttpReply::Html(big).WithFraming(BodyFraming::kUntilClose).Slow(1000, 1ms)}},
       {{"{srv}/nolen", true, big, hfNone}},
       [](const Outcome& o) { EXPECT_TRUE(o.progress.empty()); }},
      {"ChunkedReadWholeWithoutProgress",
       {{"/chunked", HttpReply::Html(big).WithFraming(BodyFraming::kChunked).Slow(999, 1ms)}},
       {{"{srv}/chunked", true, big, hfNone}},
       [](const Outcome& o) { EXPECT_TRUE(o.progress.empty()); }},
      {"Http10AnswerEndingByClose",
       {{"/old", RawReply("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\nold server")}},
       {{"{srv}/old", true, "old server", hfNone}, {"{srv}/old", true, "old server", hfNone}},
       [](const Outcome& o) {
         // An HTTP/1.0 reply with no length ends when the connection closes, so the second Get
         // must open a new one.
         const std::vector<int> ports = ClientPorts(o.server);
         EXPECT_NE(ports[0], ports[1]);
       },
       kRaw},
      {"FramingsOfTheRawTransport",
       {{"/chunked", HttpReply::Html(big).WithFraming(BodyFraming::kChunked).Slow(999, 1ms)},
        {"/nolen", HttpReply::Html(big).WithFraming(BodyFraming::kUntilClose)},
        {"/short", HttpReply::Html(big).WithFraming(BodyFraming::kShort)},
        {"/late", HttpReply::Html("late").DelayHead(50ms)}},
       {{"{srv}/chunked", true, big, hfNone},
        {"{srv}/late", true, "late", hfNone},
        {"{srv}/nolen", true, big, hfNone},
        {"{srv}/short", false, "", hfRead}},
       [](const Outcome& o) {
         const std::vector<int> ports = ClientPorts(o.server);
         EXPECT_EQ(ports[0], ports[1]);  // kept open after a chunked body
         EXPECT_NE(ports[2], ports[3]);  // closed after a body without length
       },
       kRaw},
      {"EmptyBodyGivesFalse", {{"/empty", HttpReply::Html("")}}, {{"{srv}/empty", false, "", hfNone}}},
      {"PortAndPath",
       {{"/p/q.html?x=1&y=2", HttpReply::Html("pq")}},
       {{"http://127.0.0.1:{port}/p/q.html?x=1&y=2", true, "pq", hfNone}},
       [](const Outcome& o) {
         EXPECT_EQ(o.server.LastRequest().target, "/p/q.html?x=1&y=2");
         EXPECT_EQ(o.reader.Host, "127.0.0.1");
         EXPECT_EQ(o.reader.Path, "p/q.html?x=1&y=2");
         // Size counts the body bytes, two for "pq".
         EXPECT_EQ(o.reader.Size, 2);
       }},
      {"HostAloneRequestsRoot",
       {{"/", HttpReply::Html("root")}},
       {{"{srv}", true, "root", hfNone},
        {"{srv}/", true, "root", hfNone},
        {"HTTP://127.0.0.1:{port}/", true, "root", hfNone}},
       [](const Outcome& o) {
         // A bare host, a trailing slash and an upper-case scheme all request "/".
         EXPECT_EQ(Targets(o.server), (std::vector<std::string>{"/", "/", "/"}));
       }},
      {"BytesOutsideTheRequestLineAreEscaped",
       {{"/a%20b%C3%A9", HttpReply::Html("escaped")}},
       {{"{srv}/a b\xC3\xA9", true, "escaped", hfNone}}},
      {"SameHostOneConnectionOtherHostANewOne",
       {{"/a", HttpReply::Html("a")}, {"/b", HttpReply::Html("b")}},
       {{"{srv}/a", true, "a", hfNone},
        {"{srv}/b", true, "b", hfNone},
        {"http://localhost:{port}/a", true, "a", hfNone},
        {"{srv}/b", true, "b", hfNone}},
       [](const Outcome& o) {
         const std::vector<int> ports = ClientPorts(o.server);
         ASSERT_EQ(ports.size(), 4u);
         EXPECT_EQ(ports[0], ports[1]);
         EXPECT_NE(ports[1], ports[2]);
         EXPECT_NE(ports[2], ports[3]);  // the cache holds one connection
         EXPECT_NE(ports[0], ports[3]);
         // After the last step the cached connection is still the one to 127.0.0.1.
         EXPECT_EQ(o.reader.ConnectedHost, "127.0.0.1");
       }},
      {"SameHostOtherPortIsAnotherServer",
       {{"/a", HttpReply::Html("a")}},
       {{"{srv}/a", true, "a", hfNone}, {"{closed}/a", false, "", hfRequest}},
       [](const Outcome& o) { EXPECT_EQ(o.server.RequestCount(), 1u); }},
      {"WithoutReconnectTheOpenTargetServes",
       {{"/a", HttpReply::Html("a")}, {"/b", HttpReply::Html("b")}},
       {{"http://localhost:{port}/b", false, "", hfRequest, false, nullptr, false},
        {"{srv}/a", true, "a", hfNone},
        {"http://localhost:{port}/b", true, "b", hfNone, false, nullptr, false}},
       [](const Outcome& o) {
         const std::vector<HttpRequestRecord> log = o.server.Requests();
         // The first step sent nothing: without reconnect and with no connection open, it failed
         // before any request.
         ASSERT_EQ(log.size(), 2u);
         EXPECT_EQ(log[1].Header("Host"), o.server.HostAndPort());
         EXPECT_EQ(log[0].clientPort, log[1].clientPort);
         EXPECT_EQ(o.reader.Host, "localhost");
       }},
      {"ServerClosingEveryConnection",
       {{"/a", HttpReply::Html("a")}},
       {{"{srv}/a", true, "a", hfNone}, {"{srv}/a", true, "a", hfNone}},
       [](const Outcome& o) {
         const std::vector<int> ports = ClientPorts(o.server);
         // The server closes after each reply, so each Get connects anew.
         EXPECT_NE(ports[0], ports[1]);
       },
       kNoKeepAlive},
      {"LastModifiedOfTheResponseInUtc",
       {{"/dated", HttpReply::Html("d").WithHeader("Last-Modified", "Tue, 15 Nov 1994 08:12:31 GMT")}},
       {{"{srv}/dated", true, "d", hfNone}},
       [](const Outcome& o) {
         const TSystemTime& t = o.reader.LastModified;
         // Parsed as UTC and not shifted to local time; day of week 2 is the Tuesday in the
         // header.
         EXPECT_EQ(std::vector<int>(
                       {t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds}),
                   std::vector<int>({1994, 11, 2, 15, 8, 12, 31, 0}));
       }},
      {"LastModifiedAbsentIsTheLocalTime",
       {{"/undated", HttpReply::Html("u")}},
       {{"{srv}/undated", true, "u", hfNone}},
       [](const Outcome& o) {
         // Without the header the reader stores the local time of the request. It is turned back
         // into a time_t with DST left to mktime (tm_isdst -1), then checked against the clock
         // read before and after the step, allowing one second either side.
         const TSystemTime& t = o.reader.LastModified;
         std::tm local{};
         local.tm_year = t.wYear - 1900;
         local.tm_mon = t.wMonth - 1;
         local.tm_mday = t.wDay;
         local.tm_hour = t.wHour;
         local.tm_min = t.wMinute;
         local.tm_sec = t.wSecond;
         local.tm_isdst = -1;
         const std::time_t seen = std::mktime(&local);
         EXPECT_GE(seen, o.before - 1);
         EXPECT_LE(seen, o.after + 1);
       }},
      {"RequestAsTheServerSawIt",
       {{"/who", HttpReply::Html("w")}},
       {{"{srv}/who", true, "w", hfNone}},
       [](const Outcome& o) {
         const HttpRequestRecord r = o.server.LastRequest();
         EXPECT_EQ(r.method, "GET");
         EXPECT_EQ(r.version, "HTTP/1.0");
         EXPECT_EQ(r.Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 6.0b; Windows NT 5.0; .NET CLR 1.0.2914)");
         EXPECT_EQ(r.Header("Referrer"), "http://www.kestrune.example/\\n");
         EXPECT_EQ(r.Header("Connection"), "Keep-Alive");
         EXPECT_EQ(r.Header("Host"), o.server.HostAndPort());
         EXPECT_FALSE(r.HasHeader("Cookie"));
         EXPECT_FALSE(r.HasHeader("Referer"));
         EXPECT_FALSE(r.HasHeader("Accept-Encoding"));
         EXPECT_FALSE(r.HasHeader("Accept"));
         EXPECT_FALSE(r.HasHeader("Proxy-Authorization"));
       }},
      {"ProgressPerBlockUpTo100",
       {{"/slow", HttpReply::Html(big).Slow(1000, 5ms)}},
       {{"{srv}/slow", true, big, hfNone}},
       [](const Outcome& o) {
         ASSERT_GE(o.progress.size(), 2u);
         // Progress comes once per received block, rises strictly and ends at 100; the bodies
         // without a length report none.
         for (size_t i = 1; i < o.progress.size(); ++i) EXPECT_GT(o.progress[i], o.progress[i - 1]);
         EXPECT_GT(o.progress.front(), 0);
         EXPECT_EQ(o.progress.back(), 100);
       }},
      {"RedirectFollowed",
       {{"/old", HttpReply::Redirect("/new")}, {"/new", HttpReply::Html("moved here")}},
       {{"{srv}/old", true, "moved here", hfNone}},
       [](const Outcome& o) {
         EXPECT_EQ(Targets(o.server), (std::vector<std::string>{"/old", "/new"}));
         // The redirected request carries the same Referrer line as the first one.
         EXPECT_EQ(o.server.LastRequest().Header("Referrer"), "http://www.kestrune.example/\\n");
         // Url keeps the address that was asked for, while EffectiveUrl gives the one the body
         // came from.
         EXPECT_EQ(o.reader.Url, o.server.Url("/old"));
         EXPECT_TRUE(o.reader.Redirected());
         EXPECT_EQ(o.reader.EffectiveUrl(), o.server.Url("/new"));
       }},
      {"NoRedirectKeepsTheAddressAsGiven",
       {{"/old", HttpReply::Redirect("/new")}, {"/new", HttpReply::Html("moved here")}},
       {{"{srv}/old", true, "moved here", hfNone}, {"HTTP://127.0.0.1:{port}/new", true, "moved here", hfNone}},
       [](const Outcome& o) {
         EXPECT_FALSE(o.reader.Redirected());
         // A later Get without a redirect clears the flag, and its effective URL is the given text
         // with its letter case kept.
         EXPECT_EQ(o.reader.EffectiveUrl(), "HTTP://127.0.0.1:" + std::to_string(o.server.Port()) + "/new");
       }},
      {"QueryRightAfterTheHost",
       {{"/", HttpReply::Html("root")}},
       {{"http://127.0.0.1:{port}?q=x", true, "root", hfNone}, {"http://127.0.0.1:{port}#top", true, "root", hfNone}},
       [](const Outcome& o) { EXPECT_EQ(Targets(o.server), (std::vector<std::string>{"/?q=x", "/"})); }},
      {"RedirectLoopEndsAfterTen",
       {{"/loop", HttpReply::Redirect("/loop", 301)}},
       {{"{srv}/loop", false, "", hfRequest}},
       [](const Outcome& o) { EXPECT_EQ(o.server.RequestCount(), 11u); }},
      {"RedirectToAnotherSchemeRefused",
       {{"/file", HttpReply::Redirect("file:///etc/passwd")}, {"/ftp", HttpReply::Redirect("ftp://127.0.0.1/x")}},
       {{"{srv}/file", false, "", hfRequest}, {"{srv}/ftp", false, "", hfRequest}}},
      {"RedirectToA404Fails",
       {{"/old", HttpReply::Redirect("/gone")}, {"/gone", HttpReply::Status(404, "gone")}},
       {{"{srv}/old", false, "", hfStatus}}},
      {"BadPortsNeverConnect",
       {},
       {{"http://127.0.0.1:0/", false, "", hfConnect},
        {"http://127.0.0.1:65536/", false, "", hfConnect},
        {"http://127.0.0.1:8o/", false, "", hfConnect},
        {"http://127.0.0.1:/", false, "", hfConnect},
        {"http://127.0.0.1:-1/", false, "", hfConnect},
        {"http:///path", false, "", hfConnect}},
       [](const Outcome& o) {
         // Bad ports and an empty host fail before connecting: the server counts no request, and
         // the reader keeps no handle and no connected host.
         EXPECT_EQ(o.server.RequestCount(), 0u);
         EXPECT_EQ(o.reader.ConnectHandle, nullptr);
         EXPECT_EQ(o.reader.ConnectedHost, "");
       }},
      {"ClosedPortFails", {}, {{"{closed}/x", false, "", hfRequest}}},
      {"ShortBodyFails",
       {{"/short", HttpReply::Html(big).WithFraming(BodyFraming::kShort, 20000)}},
       {{"{srv}/short", false, "", hfRead}}},
      {"NegativeOrTextLengthFailsQuietly",
       {{"/negative", RawReply("HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nhello")},
        {"/text", RawReply("HTTP/1.1 200 OK\r\nContent-Length: many\r\n\r\nhello")}},
       {{"{srv}/negative", false, "", hfRequest}, {"{srv}/text", false, "", hfRequest}},
       [](const Outcome& o) { EXPECT_TRUE(o.progress.empty()); },
       kRaw},
      {"DelayedHeadIsWaitedFor",
       {{"/late", HttpReply::Html("late").DelayHead(150ms)}},
       {{"{srv}/late", true, "late", hfNone}}},
      {"AbortDuringSlowBody",
       {{"/slow", Held(HttpReply::Html(huge), 100000)}, {"/after", HttpReply::Html("after")}},
       {{"{srv}/slow", false, "", hfRead, true}, {"{srv}/after", true, "after", hfNone}},
       nullptr,
       {},
       false,
       kLongerThanTheGate},
      {"AbortWhileTheServerIsSilent",
       {{"/silent", Held(HttpReply::Html("late"), kHeadHeld)}},
       {{"{srv}/silent", false, "", hfRead, true}},
       [](const Outcome& o) { EXPECT_EQ(o.reader.StatusCode(), 0); },
       {},
       false,
       kLongerThanTheGate},
      {"SilentServerTimesOut",
       {{"/silent", HttpReply::Silent()}},
       {{"{srv}/silent", false, "", hfRequest}},
       nullptr,
       kRaw,
       false,
       300},
      {"StalledBodyTimesOut",
       {{"/stall", HttpReply::Html("x").Slow(1, 5000ms)}},
       {{"{srv}/stall", false, "", hfRead}},
       nullptr,
       {},
       false,
       300},
      {"ProxyAsksForLoginThenGetsIt",
       {},
       {{"http://www.kestrune.example/news", false, "", hfStatus},
        {"http://www.kestrune.example/news", true, "news for ken", hfNone, false, "ken"}},
       [](const Outcome& o) {
         const HttpRequestRecord r = o.server.LastRequest();
         EXPECT_EQ(r.target, "http://www.kestrune.example/news");
         EXPECT_EQ(r.Header("Proxy-Authorization"), "Basic a2VuOnNlY3JldA==");
         EXPECT_EQ(o.reader.Host, "www.kestrune.example");
       },
       {},
       true},
  };
  // Each case gets a new server, gate and reader, so connections, routes and held replies never
  // cross between cases.
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackHttpServer server(c.options);
    test::ReplyGate gate(30s);
    for (const auto& [target, reply] : c.routes) {
      // Plain replies are routed as they are; a reply held at its head is copied with hold cleared
      // before the gate wraps it, and one held in its body sends holdAt bytes first.
      if (!reply.hold) {
        server.Route(target, reply);
      } else if (reply.holdAt == kHeadHeld) {
        HttpReply plain = reply;
        plain.hold = nullptr;
        server.Route(target, gate.Hold(plain));
      } else {
        server.Route(target, gate.HoldBody(reply, reply.holdAt));
      }
    }
    if (c.viaProxy) {
      // The proxy answers 407 until the request carries a login.
      server.Route("http://www.kestrune.example/news", [](const HttpRequestRecord& r) {
        if (r.HasHeader("Proxy-Authorization")) return HttpReply::Html("news for ken");
        return HttpReply::Status(407, "<html>proxy login</html>")
            .WithHeader("Proxy-Authenticate", "Basic realm=\"gate\"");
      });
    }
    // The proxy variables are set for this case only; no_proxy is emptied so that the proxied host
    // is not excluded from the proxy.
    std::optional<test::ScopedEnv> proxy, noProxy;
    if (c.viaProxy) {
      proxy.emplace("http_proxy", server.Url(""));
      noProxy.emplace("no_proxy", "");
    }
    THttpRead reader;
    reader.SetReceiveTimeout(c.receiveTimeoutMs);
    std::vector<int32_t> progress;
    reader.OnProgress = [&](int32_t percent) { progress.push_back(percent); };
    std::time_t before = 0, after = 0;
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.url);
      // Cleared for each step, so the Outcome sees only the last step's progress.
      progress.clear();
      // The login is set before the step and stays for the later steps of the case; it is reset
      // after the case.
      if (step.proxyUser) SetProxyCredentials(step.proxyUser, "secret");
      std::thread aborter;
      if (step.abort) {
        // Once the server holds the reply (in its body, or before its head).
        const size_t held = gate.Held();
        aborter = std::thread([&, held] {
          ASSERT_TRUE(gate.WaitForHeld(held + 1));
          // Called from another thread while Get blocks inside the held transfer; the abort steps
          // expect hfRead.
          reader.CloseRequest();
        });
      }
      // The clock around the step gives the bounds for the Last-Modified fallback check.
      before = std::time(nullptr);
      const bool ok = reader.Get(Expand(step.url, server), step.reconnect);
      after = std::time(nullptr);
      // Joined before any check, so the aborter's own assertion is finished and its CloseRequest
      // cannot reach a later step.
      if (aborter.joinable()) {
        aborter.join();
        // Before the transfer could have ended: the abort woke it.
        EXPECT_EQ(gate.TimedOut(), 0u);
      }
      EXPECT_EQ(ok, step.ok);
      EXPECT_EQ(reader.FailureCause(), step.cause);
      // A failed Get leaves Size 0 and an empty Body, and any Get leaves the Body rewound to
      // position 0.
      EXPECT_EQ(reader.Size, static_cast<int32_t>(step.body.size()));
      EXPECT_EQ(std::string(reader.Body.Bytes().begin(), reader.Body.Bytes().end()), step.body);
      EXPECT_EQ(reader.Body.Position(), 0);
      // No request handle outlives its Get, including one that was aborted.
      EXPECT_EQ(reader.RequestHandle.load(), nullptr);
    }
    // Resets the login, so the next case begins without it.
    SetProxyCredentials("", "");
    if (c.check) c.check(Outcome{server, reader, progress, before, after});
  }
}

// A body over the reader's limit is not read: the read ends with hfTooLarge
// (at the announced length, or when the bytes pass the limit), the reader
// serves the next request, and a 404 is still a 404.
TEST(HttpReadLoopback, BodyLimit) {
  const std::string body = Pattern(5000);
  const struct {
    const char* name;
    int32_t limit;  // -1: the reader's default
    HttpReply reply;
    bool ok;
    THttpFailure cause;
  } cases[] = {
      {"announced over the default limit", -1, HttpReply::Html(body).WithFraming(BodyFraming::kShort, 40 << 20), false,
       hfTooLarge},
      {"announced length at the limit", 5000, HttpReply::Html(body), true, hfNone},
      {"announced length one over", 4999, HttpReply::Html(body), false, hfTooLarge},
      {"chunked over the limit", 1000, HttpReply::Html(body).WithFraming(BodyFraming::kChunked), false,
       hfTooLarge},
      {"until close over the limit", 1000, HttpReply::Html(body).WithFraming(BodyFraming::kUntilClose), false,
       hfTooLarge},
      {"chunked within the limit", 5000, HttpReply::Html(body).WithFraming(BodyFraming::kChunked), true, hfNone},
      {"a 404 with a long body", 1000, HttpReply::Status(404, body), false, hfStatus},
      {"a limit of 0", 0, HttpReply::Html("x"), false, hfTooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackHttpServer server;
    server.Route("/page", c.reply);
    server.Route("/next", HttpReply::Html("next"));
    THttpRead reader;
    EXPECT_EQ(reader.MaxBodySize(), THttpRead::kDefaultMaxBodySize);
    if (c.limit >= 0) reader.SetMaxBodySize(c.limit);
    EXPECT_EQ(reader.Get(server.Url("/page")), c.ok);
    EXPECT_EQ(reader.FailureCause(), c.cause);
    // A refused body is not kept: Size is 0 and Body is empty after any failure.
    EXPECT_EQ(reader.Size, c.ok ? 5000 : 0);
    EXPECT_EQ(reader.Body.Bytes().size(), static_cast<size_t>(reader.Size));
    // A 4-byte limit exactly fits the 4-byte "next" body, and the read passes, so a limit equal to
    // the length is allowed and the earlier failure does not stick.
    reader.SetMaxBodySize(4);
    EXPECT_TRUE(reader.Get(server.Url("/next")));
    EXPECT_EQ(reader.FailureCause(), hfNone);
  }
}

// A request that is not running is not aborted, and no abort outlives its Get.
TEST(HttpReadLoopback, CloseRequestOnlyAbortsARunningGet) {
  LoopbackHttpServer server;
  server.Route("/a", HttpReply::Html("a"));
  THttpRead reader;
  // A CloseRequest before or after a Get leaves nothing pending, and the next Get runs normally.
  reader.CloseRequest();
  EXPECT_TRUE(reader.Get(server.Url("/a")));
  reader.CloseRequest();
  EXPECT_TRUE(reader.Get(server.Url("/a")));
}

// A progress handler that throws does not stop the download.
TEST(HttpReadLoopback, ProgressHandlerExceptionsAreSwallowed) {
  LoopbackHttpServer server;
  const std::string body = Pattern(5000);
  server.Route("/p", HttpReply::Html(body).Slow(500, 5ms));
  THttpRead reader;
  int calls = 0;
  reader.OnProgress = [&](int32_t) {
    ++calls;
    // The throw happens on every call, yet the whole body is read.
    throw std::runtime_error("handler trouble");
  };
  EXPECT_TRUE(reader.Get(server.Url("/p")));
  EXPECT_EQ(reader.Size, 5000);
  // At least two calls show that progress keeps being reported after the handler has thrown.
  EXPECT_GE(calls, 2);
}

}  // namespace
}  // namespace kestrune
