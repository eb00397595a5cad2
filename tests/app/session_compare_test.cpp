// A harness, not a check: with KESTRUNE_COMPARE_OUT=<file> it runs fixed
// searches, map clicks, typed refinements, exclusions and Refresh over the
// manuals that Debian ships (English and Russian) and over the pages about
// names, through the loopback engine and the built dictionaries, and writes
// what each step shows (the query, the listed documents, the map's words) to
// the file, so that two builds' files can be compared line by line.
// Without the variable the test is skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "search/query_url.h"
#include "tests/app/loopback_search.h"
#include "tests/app/name_pages_corpus.h"
#include "tests/app/shipped_program.h"
#include "tests/app/subject_maps_corpus.h"

namespace kestrune {
namespace {

using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;

// Replays a fixed script of searches, map clicks, typed words, exclusions and refreshes over three
// corpora, and writes each step's query, listed documents and visible map words to the file the
// environment names. Each corpus is a list of TPage, a result item paired with its lowercased
// text, and RoutePages serves that list as the loopback engine's /search route. RunQuery builds a
// fresh TCompareWorld for each query, so no session carries over between queries. Within a query,
// each step after the first search is settled, written through View, and then undone with Undo,
// except the final refresh step.
struct TPage {
  test::ResultItem item;
  std::u16string lower;
};

// The engine: the pages that hold a word beginning with an included word
// and none beginning with an excluded one, in the corpus's order.
void RoutePages(test::LoopbackHttpServer& server, std::vector<TPage> pages) {
  // Splits the decoded q parameter on blanks and strips quotes. A word starting with '-' and
  // longer than one character is excluded; a lone "-" stays included. Words are lowercased, so
  // matching ignores case.
  server.Route("/search", [pages = std::move(pages)](const test::HttpRequestRecord& r) {
    std::vector<std::u16string> included, excluded;
    std::istringstream words(PercentDecode(test::QueryParameter(r, "q"), true));
    for (std::string word; words >> word;) {
      std::erase(word, '"');
      const bool minus = word.size() > 1 && word[0] == '-';
      const std::u16string lower = platform::WideLowerCase(Utf8ToUtf16(minus ? word.substr(1) : word));
      if (!lower.empty()) (minus ? excluded : included).push_back(lower);
    }
    // True when any listed word begins some word of the page. An empty list gives false, so a
    // query with no included words matches no page.
    auto holds = [](const TPage& page, const std::vector<std::u16string>& list) {
      return std::any_of(list.begin(), list.end(), [&](const std::u16string& w) { return test::HasWordStarting(page.lower, w); });
    };
    std::vector<test::ResultItem> items;
    for (const TPage& page : pages) {
      if (holds(page, included) && !holds(page, excluded)) items.push_back(page.item);
    }
    // The start parameter is 1-based, and a missing one (atoi gives 0) becomes 0 after the clamp.
    // With 15 matches, start=11 and n=10 give first=10 and last=min(20,15)=15, so five items are
    // served. A missing or negative n serves none.
    const int first = std::clamp(std::atoi(test::QueryParameter(r, "start").c_str()) - 1, 0, static_cast<int>(items.size()));
    const int last = std::min(first + std::max(std::atoi(test::QueryParameter(r, "n").c_str()), 0), static_cast<int>(items.size()));
    return test::HttpReply::Html(test::WriteResultPage({items.begin() + first, items.begin() + last}));
  });
}

// Writes at most 25 listed documents, each by the text after its URL's last '/' (the whole URL
// when there is none). Then it writes every map key not hidden, with "*" marking keys flagged as
// query words.
std::string View(TKestruneSession& s) {
  std::ostringstream out;
  out << "  query: " << Utf16ToUtf8(s.GetQueryText()) << "\n  listed " << s.Results.PageDocumentIds.size() << ":";
  for (size_t i = 0; i < std::min<size_t>(s.Results.PageDocumentIds.size(), 25); ++i) {
    const std::string& url = s.Project.Documents.at(static_cast<size_t>(s.Results.PageDocumentIds[i])).Url;
    out << " " << url.substr(url.rfind('/') + 1);
  }
  out << "\n  map:";
  for (const TKey& key : s.ContentMap.Keys()) {
    if ((key.Flags & KF_HIDDEN) == 0) out << " " << Utf16ToUtf8(key.Name) << ((key.Flags & KF_QUERY) ? "*" : "");
  }
  out << "\n";
  return out.str();
}

class TCompareWorld {
 public:
  explicit TCompareWorld(std::vector<TPage> pages) : t(std::chrono::milliseconds(0), test::CopyShippedDictionaries) {
    RoutePages(t.server, std::move(pages));
    t.session->Config.LinksToDownload = 40;
    t.session->Config.Settings.askforsave = false;
  }
  // Runs posted work, then completes a pending build as if the page had finished loading. This
  // puts a step's results in place before View reads them.
  void Settle() {
    t.view.RunPosted();
    if (t.session->Results.PendingBuild.Pending) t.session->EmbeddedWB1DocumentComplete();
  }
  void Type(std::u16string_view text) {
    t.Search(text);
    Settle();
  }
  // Ids of map keys that are neither hidden nor query words, in map order: the words the script
  // clicks, types and excludes.
  std::vector<int32_t> MapWords() const {
    std::vector<int32_t> ids;
    for (const TKey& key : t.session->ContentMap.Keys()) {
      if ((key.Flags & (KF_HIDDEN | KF_QUERY)) == 0) ids.push_back(key.Id);
    }
    return ids;
  }
  void Undo() {
    t.session->BtnBackClick();
    Settle();
  }
  test::TLoopbackSearch t;
};

// One query's steps, written to `out`.
void RunQuery(std::vector<TPage> pages, const std::u16string& query, const std::u16string& absent, std::ostream& out) {
  TCompareWorld w(std::move(pages));
  TKestruneSession& s = *w.t.session;
  w.Type(query);
  out << "search " << Utf16ToUtf8(query) << "\n" << View(s);
  // Taken once after the first search; every later step reuses these ids.
  const std::vector<int32_t> words = w.MapWords();
  for (size_t i = 0; i < std::min<size_t>(words.size(), 3); ++i) {
    const std::u16string text = s.ContentMapGetKeyName(words[i]);
    // Adds the word to the query through the map's add-to-query group, as a click on it would.
    s.DrawAndEventMap1GroupSelect(1, kGroupAddToQuery, true, {{words[i], 1.0f}});
    w.Settle();
    out << "click " << Utf16ToUtf8(text) << "\n" << View(s);
    w.Undo();
    w.Type(text);
    out << "type " << Utf16ToUtf8(text) << "\n" << View(s);
    w.Undo();
  }
  // The fourth word is excluded twice, first typed with a leading '-' and then through the map's
  // exclude group, with an undo between.
  if (words.size() > 3) {
    const std::u16string text = s.ContentMapGetKeyName(words[3]);
    w.Type(u"-" + text);
    out << "type -" << Utf16ToUtf8(text) << "\n" << View(s);
    w.Undo();
    s.DrawAndEventMap1GroupSelect(1, kGroupExclude, true, {{words[3], 1.0f}});
    w.Settle();
    out << "exclude " << Utf16ToUtf8(text) << "\n" << View(s);
    w.Undo();
  }
  w.Type(absent);
  out << "type " << Utf16ToUtf8(absent) << "\n" << View(s);
  w.Undo();
  // The fifth word is typed and then refreshed; this last step is not undone, and the world is
  // dropped when RunQuery returns.
  if (words.size() > 4) {
    const std::u16string text = s.ContentMapGetKeyName(words[4]);
    w.Type(text);
    s.BtnMetasearchClick();
    w.Settle();
    out << "type " << Utf16ToUtf8(text) << ", refresh\n" << View(s);
  }
}

TEST(SessionCompare, WritesWhatSearchesClicksAndTypedWordsShow) {
  const char* file = std::getenv("KESTRUNE_COMPARE_OUT");
  // With no output file or no built dictionaries there is nothing to compare, so the test is
  // skipped rather than failed.
  if (file == nullptr) GTEST_SKIP() << "KESTRUNE_COMPARE_OUT names no file";
  if (!test::ShippedPresent()) GTEST_SKIP() << "no built dictionaries in " << test::ShippedFolder();
  std::ofstream out(file);
  auto manuals = [](const std::string& language) {
    std::vector<TPage> pages;
    for (test::TManualItem& item : test::ManualItems(language, "http://manuals.example")) {
      pages.push_back({std::move(item.item), std::move(item.lower)});
    }
    return pages;
  };
  const std::vector<TPage> english = manuals("en");
  const std::vector<TPage> russian = manuals("ru");
  for (const char16_t* query : {u"package", u"maintainer", u"upload", u"kernel", u"archive", u"release"}) {
    RunQuery(english, query, u"zebra", out);
  }
  for (const char16_t* query : {u"пакет", u"ошибка", u"архив", u"ядро"}) RunQuery(russian, query, u"зебра", out);
  std::vector<TPage> names;
  auto add = [&](const auto& items) {
    for (const test::TCorpusItem& item : items) {
      const std::string title = item.title, snippet = item.snippet;
      // URLs are numbered by position across all added lists, so each page's address is distinct.
      // The matching text is the lowercased title plus snippet.
      names.push_back({{"http://names.example/page" + std::to_string(names.size()) + ".html", title, snippet},
                       platform::WideLowerCase(Utf8ToUtf16(title + " " + snippet))});
    }
  };
  add(test::kWindowsEnglishItems);
  add(test::kQueensItems);
  add(test::kWellsItems);
  add(test::kGatesItems);
  add(test::kBrooksItems);
  add(test::kBanksItems);
  add(test::kNiceItems);
  add(test::kAppleItems);
  for (const char16_t* query : {u"Windows", u"Queens", u"Wells", u"Gates", u"city"}) RunQuery(names, query, u"zebra", out);
}

}  // namespace
}  // namespace kestrune
