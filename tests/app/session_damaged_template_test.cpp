// Damaged copies of an engine's template searched through the session
// against the loopback engine (44 documents on three pages): each lists what
// the whole template lists, or the notice names a key of the template, or (cut
// before every annotation key) it lists the same documents without annotations.
// The copies: cut at the start and middle of every line, every byte's low bit flipped.
#include <iostream>
#include <string>
#include <vector>

#include "core/message_strings.h"
#include "platform/text.h"
#include "tests/app/loopback_search.h"

namespace kestrune {
namespace {

// The documents listed: addresses, with titles and annotations unless `addressesOnly`.
std::vector<std::string> Listed(const TKestruneSession& s, bool addressesOnly = false) {
  std::vector<std::string> listed;
  for (const TMetaSearchList& d : s.Project.Documents) {
    listed.push_back(addressesOnly ? d.Url : d.Url + "\n" + platform::Utf16ToUtf8(d.Title + u"\n" + d.Annotation));
  }
  return listed;
}

// What a notice may name: the keys of the template's lines (the text before
// "=" without blanks and quotes) and the names its description gives them.
std::vector<std::u16string> KeyNames(const std::string& text) {
  std::vector<std::u16string> keys = {u"MainQuery",         u"NextQuery",       u"CountUrlOnSite",
                                      u"format",            u"BeginItemsListTag", u"EndItemsListTag",
                                      u"BeginItemTag",      u"EndItemTag",      u"BeginItemTitleTag",
                                      u"EndItemTitleTag",   u"BeginItemAnnotationTag", u"EndItemAnnotationTag"};
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    if (!line.starts_with(";") && !line.starts_with("[")) {
      std::string key;
      for (const char c : line.substr(0, line.find('='))) {
        if (c != ' ' && c != '"') key += c;
      }
      if (!key.empty()) keys.push_back(platform::Utf8ToUtf16(key));
    }
    at = end + 1;
  }
  return keys;
}

TEST(SessionDamagedTemplate, EachDamageListsAllOrTellsTheKey) {
  test::TLoopbackSearch t;
  ASSERT_TRUE(t.created);
  TKestruneSession& s = *t.session;
  test::RouteLoopbackItems(t.server, test::NumberedItems(1, 44, t.server.Url("")));
  s.Config.LinksToDownload = 60;
  const std::string whole =
      test::LoopbackEngineTemplate(t.server.Url(""), test::LoopbackTemplateOptions().HostName("Loopback"));
  auto search = [&](const std::string& text) {
    test::WriteEngineTemplate(t.program.Program(), "loopback", text);
    s.ClearProject();  // the engine reads the template again
    t.Search(u"query");
    return Listed(s);
  };
  const std::vector<std::string> all = search(whole), addresses = Listed(s, true);
  ASSERT_EQ(all.size(), 44u);

  struct TCopy {
    std::string what;
    std::string text;
    bool lineStart = false;  // cut at the start of a line
  };
  std::vector<TCopy> copies;
  for (size_t at = 0; at < whole.size();) {
    const size_t end = std::min(whole.find('\n', at), whole.size());
    copies.push_back({"cut at " + std::to_string(at), whole.substr(0, at), true});
    copies.push_back({"cut at " + std::to_string((at + end) / 2), whole.substr(0, (at + end) / 2)});
    for (size_t i = at; i < end; ++i) {
      std::string copy = whole;
      copy[i] = static_cast<char>(copy[i] ^ 1);
      copies.push_back({"byte " + std::to_string(i) + " '" + whole.substr(i, 1) + "'", copy});
    }
    at = end + 1;
  }
  int unchanged = 0, told = 0, shorter = 0;
  for (const TCopy& copy : copies) {
    const std::vector<std::string> listed = search(copy.text);
    const std::u16string& notice = s.Results.PageResults.SearchNotice;
    bool named = false;
    for (const std::u16string& key : KeyNames(copy.text)) named = named || notice.find(key) != std::u16string::npos;
    if (listed == all) {
      ++unchanged;
    } else if (named) {
      ++told;
    } else if (copy.lineStart && copy.text.find("AnnotationTag") == std::string::npos && notice.empty() &&
               Listed(s, true) == addresses) {
      ++shorter;
    } else {
      ADD_FAILURE() << copy.what << ": " << listed.size() << " of 44 listed, the page says \""
                    << platform::Utf16ToUtf8(notice) << "\"";
    }
  }
  // An engine that finds nothing: the page says so, whatever the tags.
  test::RouteLoopbackItems(t.server, {});
  for (const std::string& text : {whole, whole.substr(0, whole.find("result\"\">")) + "resulx" +
                                             whole.substr(whole.find("result\"\">") + 6)}) {
    search(text);
    EXPECT_EQ(s.Results.LastPageMode, kPageModeNothingFound);
    EXPECT_EQ(s.Results.PageResults.SearchNotice, u"");
  }
  std::cout << copies.size() << " damaged copies: " << unchanged << " list all 44 documents, " << told
            << " tell the key, " << shorter << " cut before their annotation keys list the documents without them\n";
}

}  // namespace
}  // namespace kestrune
