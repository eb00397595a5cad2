#include "app/site_of_url.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(SiteOfUrl, Cases) {
  const struct {
    const char* url;
    const char* site;
  } cases[] = {
      {"http://www.example.com/a/b.html", "example.com"},
      {"http://WWW.Example.COM/Path", "example.com"},
      {"http://news.bbc.co.uk/story", "bbc.co.uk"},  // a two-label suffix
      {"http://co.uk/", "co.uk"},                    // a suffix is its own site
      {"http://www.com/", "www.com"},                // a registrable domain keeps its "www"
      {"http://192.168.0.1:8080/x", "192.168.0.1"},
      {"http://[2001:DB8::1]:8080/x", "[2001:db8::1]"},
      {"http://user:secret@shop.example.com:81/", "example.com"},
      {"http:\\\\host.example.org\\dir\\page", "example.org"},
      {"http://a.b.example.net?q=1/2", "example.net"},
      {"http://example.com.\r\nX: y", "example.com"},
      {"example.com", "example.com"},                    // no separator: all of it is the host
      {"http://user.github.io/page", "user.github.io"},  // a private suffix
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SiteOfUrl(c.url), c.site) << c.url;
}

}  // namespace
}  // namespace kestrune
