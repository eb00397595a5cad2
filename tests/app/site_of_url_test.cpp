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
      {"http://news.example.com/", "example.com"},
      {"http://WWW.Example.COM/Path", "example.com"},
      {"http://news.bbc.co.uk/story", "bbc.co.uk"},  // two-label suffix
      {"http://www.bbc.co.uk", "bbc.co.uk"},
      {"http://co.uk/", "co.uk"},  // a suffix is its own site
      {"http://192.168.0.1/x", "192.168.0.1"},
      {"http://192.168.0.1:8080/x", "192.168.0.1"},
      {"http://[2001:DB8::1]:8080/x", "[2001:db8::1]"},
      {"http://example.com:8080/x", "example.com"},
      {"http://user:secret@shop.example.com:81/", "example.com"},
      {"http:\\\\host.example.org\\dir\\page", "example.org"},
      {"http://a.b.c.example.net?q=1/2", "example.net"},
      {"https://example.com#top", "example.com"},
      {"http://example.com.", "example.com"},
      {"example.com", "example.com"},  // no separator: all of it is the host
      {"localhost", "localhost"},
      {"http://localhost:631/", "localhost"},
      {"http://www.com/", "www.com"},          // a registrable domain keeps its "www"
      {"http://www.co.uk/", "www.co.uk"},
      {"http://user.github.io/page", "user.github.io"},  // a private suffix
      {"http://example.com\r\nX: y", "example.com"},
      {"", ""},
      {"http://", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SiteOfUrl(c.url), c.site) << c.url;
  }
}

}  // namespace
}  // namespace kestrune
