// Seeded random runs of the user's actions over the loopback engine: after
// every action the session's state holds together (Broken below) and Undo
// then Redo gives it back; a failure names its seed, step and actions. Over a
// second corpus of English and Russian sentences and the built dictionaries,
// the project saved after every action reopens as the live session shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "app/site_of_url.h"
#include "search/query_url.h"
#include "tests/app/loopback_search.h"
#include "tests/app/name_pages_corpus.h"
#include "tests/app/shipped_program.h"

namespace kestrune {
namespace {

using test::ResultItem;

constexpr const char* kWords[] = {"cloud", "winter", "harbor", "gamma", "delta", "amber",
                                  "river", "stone", "maple", "orbit", "cedar", "lantern"};
constexpr int kWordCount = static_cast<int>(std::size(kWords));
constexpr int kCorpus = 36;

// Document i: three words of the list, on one of seven sites.
std::vector<std::string> WordsOf(int i) {
  return {kWords[i % kWordCount], kWords[(i * 5 + 1) % kWordCount], kWords[(i * 7 + 3) % kWordCount]};
}

ResultItem CorpusItem(int i) {
  const std::vector<std::string> words = WordsOf(i);
  return {"http://site" + std::to_string(i % 7) + ".example/page" + std::to_string(i), words[0] + " " + words[1],
          words[1] + " " + words[2] + " notes"};
}

// The loopback engine: the documents that hold a query word and none of the
// excluded ones ("-word"), as many a page as "n=" asks from "start=".
void RouteCorpus(test::LoopbackHttpServer& server) {
  server.Route("/search", [](const test::HttpRequestRecord& r) {
    auto parameter = [&r](const std::string& name) { return test::QueryParameter(r, name); };
    std::set<std::string> included, excluded;
    std::istringstream words(PercentDecode(parameter("q"), true));
    for (std::string word; words >> word;) {
      std::erase(word, '"');
      if (word.size() > 1 && word[0] == '-') {
        excluded.insert(word.substr(1));
      } else if (!word.empty()) {
        included.insert(word);
      }
    }
    std::vector<ResultItem> items;
    for (int i = 0; i < kCorpus; ++i) {
      const std::vector<std::string> w = WordsOf(i);
      const auto holds = [&w](const std::set<std::string>& set) {
        return std::any_of(w.begin(), w.end(), [&set](const std::string& x) { return set.count(x) != 0; });
      };
      if (holds(included) && !holds(excluded)) items.push_back(CorpusItem(i));
    }
    return test::ResultPageOf(items, r.query);
  });
}

// A session with the English page templates over the loopback engine.
class TWorld {
 public:
  TWorld() : server({test::LoopbackHttpServer::Transport::kRawSocket, true}) {
    RouteCorpus(server);
    test::WriteEngineTemplate(program.Program(), "loopback",
                              test::LoopbackEngineTemplate(server.Url(""), test::LoopbackTemplateOptions().HostName("Loopback")));
    std::filesystem::copy(std::string(KESTRUNE_SOURCE_DIR) + "/data/templates/en", program.Program() + "templates/en",
                          std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
    LogFile.Open(program.Dir().WFile("kestrune.log"));
    session = std::make_unique<TKestruneSession>(program.WProgram());
    session->ReadLanguageTable();
    session->Config.ReadStartupSettings();
    auto adapter = std::make_unique<TEngineWebAdapter>();
    session->Run.EngineObject = &adapter->Engine();
    created = session->Create(&view, &map, std::move(adapter));
    session->Opener = &opener;
    session->ContentMap.SetMapSize(view.mapWidth, view.mapHeight);
    session->Config.LinksToDownload = 20;
    view.messageAnswer = platform::kIdYes;
  }
  ~TWorld() {
    session.reset();
    LogFile.Open(std::u16string());
  }

  void Type(const std::string& text) {
    view.queryText = platform::Utf8ToUtf16(text);
    view.Control(TMainControl::IComboBox1).Visible = true;
    session->QueryKeyUp(13);
  }
  bool Click(const std::string& rest) {
    return session->EmbeddedWB1BeforeNavigate2(session->PageUrlContext().TemplateFolderUrl + rest);
  }
  int32_t WordId(const std::string& word) {
    TWordVariant hit;
    return session->WordDictionary.FindFirst(platform::Utf8ToUtf16(word), hit, 0) > 0 ? hit.WordIndex : -1;
  }

  test::LoopbackHttpServer server;
  test::TestProgram program;
  test::TThreadedMainView view;
  test::TRecordingMapView map;
  test::TRecordingOpener opener;
  std::unique_ptr<TKestruneSession> session;
  bool created = false;
};

// What Undo and Redo restore, as text.
std::string StateText(TKestruneSession& s) {
  std::ostringstream out;
  const TControlKeyLists& step = s.ContentMap.Steps().GetCurrent();
  auto kind = [&](int32_t k) {
    std::vector<std::pair<int32_t, float>> cells;
    for (const TControlKeyCell& cell : step[static_cast<size_t>(k)]) cells.emplace_back(cell.Key.Id, cell.Key.Weight);
    std::sort(cells.begin(), cells.end());
    std::string text;
    for (const auto& [id, weight] : cells) text += std::to_string(id) + "=" + std::to_string(weight) + " ";
    return text;
  };
  out << "steps=" << s.Project.StepNumber << "/" << s.Project.StepKeys.size() << "\nk0=" << kind(0) << "\nk1=" << kind(1)
      << "\nk3=" << kind(3) << "\nnoquery=" << s.ContentMap.NoQueryMode() << " excludedview=" << s.ContentMap.ExcludedMode()
      << "\nscopes=";
  for (int32_t k = 0; k < s.Project.Scope.Count(); ++k) out << platform::Utf16ToUtf8(s.Project.Scope.GetQueryText(k)) << "|";
  out << " current=" << s.Project.Scope.CurrentIndex() << "\nstop=";
  std::vector<std::u16string> stops = s.Project.StopWords;
  std::sort(stops.begin(), stops.end());
  for (const std::u16string& word : stops) out << platform::Utf16ToUtf8(word) << "|";
  std::vector<std::string> sites = s.Project.HiddenSites;
  std::sort(sites.begin(), sites.end());
  out << "\nsites=";
  for (const std::string& site : sites) out << site << "|";
  // The old-link flag (and the new and old counters that follow it) is
  // worked out from the network again by Undo and Redo (MarkScopeDocuments).
  out << "\ndocs=";
  for (const TMetaSearchList& d : s.Project.Documents) {
    out << d.Url.substr(d.Url.rfind('/') + 1) << ":" << d.Step << ":" << (d.Flags & ~2) << " ";
  }
  const TDocumentCounters& c = s.Project.Counters;
  out << "\ncounters=" << c.Total << " " << c.RemovedLinks << " " << c.HiddenSites << " " << c.AllFavoriteLinks
      << "\npage=";
  // The views of new and old links list by the old-link flag.
  if (s.Results.ViewMode != 3 && s.Results.ViewMode != 4) {
    for (int32_t id : s.Results.PageDocumentIds) out << id << " ";
  }
  return out.str();
}

// The invariants; an empty text when they hold.
std::string Broken(TKestruneSession& s) {
  std::ostringstream out;
  const int32_t n = static_cast<int32_t>(s.Project.Documents.size());
  std::set<std::string> urls;
  for (const TMetaSearchList& d : s.Project.Documents) {
    if (!urls.insert(d.Url).second) out << "the address " << d.Url << " stands twice; ";
  }
  if (s.Project.IMetaList.Count() != n) out << "the URL index holds " << s.Project.IMetaList.Count() << " for " << n << " documents; ";
  for (int32_t i = 0; i < std::min(n, s.Project.IMetaList.Count()); ++i) {
    const TWDWord* word = s.Project.IMetaList.GetWord(i);
    if (!word || word->GetText() != TProject::MetaListKey(s.Project.Documents[static_cast<size_t>(i)].Url)) {
      out << "the URL index's entry " << i << " is not document " << i << "; ";
    }
  }
  if (s.Project.StepNumber < 0 || s.Project.StepNumber > static_cast<int32_t>(s.Project.StepKeys.size())) {
    out << "StepNumber " << s.Project.StepNumber << " lies outside the " << s.Project.StepKeys.size() << " step keys; ";
  }
  const TControlKeyLists& step = s.ContentMap.Steps().GetCurrent();
  std::map<int32_t, float> marks;
  for (const TControlKeyCell& cell : step[kKindMarks]) {
    if (cell.Key.Id < 0 || cell.Key.Id >= n) out << "a mark names document " << cell.Key.Id << " of " << n << "; ";
    marks[cell.Key.Id] = cell.Key.Weight;
  }
  for (size_t e = 0; e < s.Results.PageDocumentIds.size(); ++e) {
    const int32_t id = s.Results.PageDocumentIds[e];
    if (id < 0 || id >= n) {
      out << "page entry " << e << " names document " << id << "; ";
      continue;
    }
    if (s.Project.Documents[static_cast<size_t>(id)].Step > s.Project.StepNumber) out << "page entry " << e << " is of an undone search; ";
    const bool hidesMarked = s.Results.ViewMode != 1 && s.Results.ViewMode != 2;
    if (hidesMarked && marks.count(id) != 0) out << "page entry " << e << " is marked " << marks[id] << " in view " << s.Results.ViewMode << "; ";
  }
  // The counters: removed links and hidden sites from the marks; favourites,
  // old and new links among the documents shown.
  int32_t removed = 0;
  std::set<std::string> sites;
  for (const auto& [id, mark] : marks) {
    if (id < 0 || id >= n) continue;
    if (mark == -1.0f || mark == -3.0f) ++removed;
    if (mark == -2.0f || mark == -3.0f) sites.insert(SiteOfUrl(s.Project.Documents[static_cast<size_t>(id)].Url));
  }
  if (removed != s.Project.Counters.RemovedLinks) out << "removed links " << s.Project.Counters.RemovedLinks << " for " << removed << " marks; ";
  if (static_cast<int32_t>(sites.size()) != s.Project.Counters.HiddenSites) {
    out << "hidden sites " << s.Project.Counters.HiddenSites << " for " << sites.size() << " marked sites; ";
  }
  if (std::set<std::string>(s.Project.HiddenSites.begin(), s.Project.HiddenSites.end()) != sites) out << "the hidden-site list is not the marks' sites; ";
  int32_t favorites = 0;
  for (int32_t i = 0; i < n; ++i) {
    const TMetaSearchList& d = s.Project.Documents[static_cast<size_t>(i)];
    if (d.Step <= s.Project.StepNumber && marks.count(i) == 0 && (d.Flags & 1) != 0) ++favorites;
  }
  if (favorites != s.Project.Counters.AllFavoriteLinks) out << "favourites " << s.Project.Counters.AllFavoriteLinks << " for " << favorites << " shown; ";
  return out.str();
}

class TRandomRun {
 public:
  TRandomRun(TWorld& world, uint32_t seed) : w_(world), s_(*world.session), random_(seed) {}

  // One random action; its name goes to the log.
  std::string Act() {
    const int roll = Pick(100);
    std::string action;
    if (s_.Project.Documents.empty() || roll < 4) {
      action = "new " + Query();
      s_.IBitmapButtonNewClick();
      w_.Type(action.substr(4));
    } else if (roll < 12) {
      action = "type " + std::string(Pick(3) == 0 ? "-" : "") + Word();
      w_.Type(action.substr(5));
    } else if (roll < 20) {
      const int32_t id = MapWord();
      action = "map add " + std::to_string(id);
      if (id >= 0) s_.DrawAndEventMap1GroupSelect(1, 0, true, {{id, 1.0f}});
    } else if (roll < 26) {
      const int32_t id = MapWord();
      action = "map exclude " + std::to_string(id);
      if (id >= 0) s_.DrawAndEventMap1GroupSelect(1, 1, true, {{id, 1.0f}});
    } else if (roll < 38) {
      action = "undo";
      s_.BtnBackClick();
    } else if (roll < 44) {
      action = "redo";
      s_.BtnNextClick();
    } else if (roll < 61) {
      // What the page of the view offers for an entry.
      if (s_.Results.ViewMode == 1) {
        action = ClickEntry("RestoreLink");
      } else if (s_.Results.ViewMode == 2) {
        action = ClickEntry("RestoreSite");
      } else {
        const char* commands[] = {"ExcludeContextFile", "ExcludeURL", "AddToFavorites", "DeleteFromFavorites"};
        action = ClickEntry(commands[Pick(4)]);
      }
    } else if (roll < 65) {
      // The map's popup offers "Add to stop words" for a word that is no
      // query word.
      const int32_t id = MapWord();
      action = "stop word " + std::to_string(id);
      const TControlKeyList& query = s_.ContentMap.Steps().GetCurrent()[kKindQuery];
      const bool queryWord =
          std::any_of(query.begin(), query.end(), [id](const TControlKeyCell& cell) { return cell.Key.Id == id; });
      if (id >= 0 && !queryWord) {
        s_.Map.MarkedGroup = {{id, 1.0f}};
        s_.pmAddToStopWordsClick();
      }
    } else if (roll < 68) {
      action = "revive stop word";
      if (!s_.Project.StopWords.empty()) action = Click("reanimate_stop_word" + std::to_string(Pick(static_cast<int>(s_.Project.StopWords.size()))));
    } else if (roll < 70) {
      action = Web("http://kestruneaddtohistory/");
    } else if (roll < 73) {
      action = Web("http://query/" + std::to_string(Pick(std::max(1, s_.Project.Scope.Count()))));
    } else if (roll < 75) {
      action = Web("http://kestrunedeletefromhistory/" + std::to_string(Pick(std::max(1, s_.Project.Scope.Count()))));
    } else if (roll < 76) {
      action = Web("http://kestruneupdatehistory/");
    } else if (roll < 78) {
      action = "scope view";
      s_.pmScopeClick();
    } else if (roll < 80) {
      action = "full refresh";
      s_.fullRefreshClick();
    } else if (roll < 84) {
      action = "refresh";
      s_.BtnMetasearchClick();
    } else if (roll < 86) {
      const char* classes[] = {"delete_all_oldlinks", "delete_all_excluded_links", "delete_all_excluded_sites"};
      action = Click(classes[Pick(3)]);
    } else if (roll < 90) {
      action = ClickEntry(s_.Results.ViewMode == 1 || s_.Results.ViewMode == 2 ? "toPage" : "AddToFavorites");
    } else {
      const char* views[] = {"news_links", "old_links", "favorites_links", "deleted_files", "deleted_sites", "GoToNormal"};
      action = Click(views[Pick(6)]);
    }
    w_.view.RunPosted();
    if (s_.Results.PendingBuild.Pending) s_.EmbeddedWB1DocumentComplete();
    return action;
  }

 private:
  int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
  std::string Word() { return kWords[Pick(kWordCount)]; }
  std::string Query() { return Pick(2) == 0 ? Word() : Word() + " " + Word(); }
  // A word of the map, or of the list when the map holds none.
  int32_t MapWord() {
    const TKeys& keys = s_.ContentMap.Keys();
    if (!keys.empty() && Pick(4) != 0) return keys[static_cast<size_t>(Pick(static_cast<int>(keys.size())))].Id;
    return w_.WordId(Word());
  }
  std::string Click(const std::string& link) {
    w_.Click(link);
    return "click " + link;
  }
  std::string Web(const std::string& url) {
    s_.EmbeddedWB1BeforeNavigate2(url);
    return "web " + url;
  }
  std::string ClickEntry(const std::string& command) {
    if (s_.Results.PageList.empty()) return command + " (no entry)";
    return Click(command + std::to_string(Pick(static_cast<int>(s_.Results.PageList.size()))));
  }

  TWorld& w_;
  TKestruneSession& s_;
  std::mt19937 random_;
};

// The last twelve actions, numbered.
std::string Trail(const std::vector<std::string>& actions) {
  std::string text;
  for (size_t i = actions.size() > 12 ? actions.size() - 12 : 0; i < actions.size(); ++i) {
    text += "\n  " + std::to_string(i) + ": " + actions[i];
  }
  return text;
}

// Runs `steps` actions of one seed; false at the first broken invariant.
void RunSeed(uint32_t seed, int steps) {
  TWorld world;
  ASSERT_TRUE(world.created);
  TKestruneSession& s = *world.session;
  TRandomRun run(world, seed);
  std::vector<std::string> actions;
  for (int step = 0; step < steps; ++step) {
    actions.push_back(run.Act());
    const std::string broken = Broken(s);
    ASSERT_TRUE(broken.empty()) << "seed " << seed << ", step " << step << ": " << broken << Trail(actions) << "\n" << StateText(s);
    if (!s.ContentMap.Steps().CanBack() || s.SearchRunning()) continue;
    // Undo then Redo gives back the state. The network is fed again first:
    // a network built before the last scope or stop-word change ranks
    // otherwise than one fed after it, as Undo may feed it.
    s.FeedNetworkAgain();
    s.ContentMapReGenerate();
    world.view.RunPosted();
    const std::string before = StateText(s);
    s.BtnBackClick();
    world.view.RunPosted();
    ASSERT_TRUE(Broken(s).empty()) << "seed " << seed << ", step " << step << ", after Undo: " << Broken(s) << Trail(actions);
    s.BtnNextClick();
    world.view.RunPosted();
    const std::string after = StateText(s);
    ASSERT_EQ(before, after) << "seed " << seed << ", step " << step << ": Undo then Redo changed the state" << Trail(actions);
  }
}

// KESTRUNE_INVARIANT_SEED=<n> runs that seed alone (KESTRUNE_INVARIANT_STEPS
// steps, 100 unless given), to follow a failure.
TEST(SessionInvariants, RandomRunsKeepTheSessionWhole) {
  std::vector<uint32_t> seeds = {1u, 2u, 3u};
  int steps = 100;
  if (const char* seed = std::getenv("KESTRUNE_INVARIANT_SEED")) seeds = {static_cast<uint32_t>(std::strtoul(seed, nullptr, 10))};
  if (const char* count = std::getenv("KESTRUNE_INVARIANT_STEPS")) steps = std::atoi(count);
  for (uint32_t seed : seeds) {
    RunSeed(seed, steps);
    if (HasFatalFailure()) return;
  }
}

// ---------------------------------------------------------------------------
// The second corpus: the pages about names and the Russian pages on bees and
// boats, over the built dictionaries.

struct TCorpusPage {
  ResultItem item;
  std::set<std::u16string> tokens;
};

std::vector<TCorpusPage> SecondCorpus(const std::string& base) {
  std::vector<TCorpusPage> pages;
  auto add = [&](const auto& items) {
    for (const test::TCorpusItem& item : items) {
      pages.push_back({{base + "/page" + std::to_string(pages.size()) + ".html", item.title, item.snippet},
                       test::CorpusTokens(std::string(item.title) + " " + item.snippet)});
    }
  };
  add(test::kWindowsRussianItems);
  add(test::kWindowsEnglishItems);
  add(test::kQueensItems);
  add(test::kWellsItems);
  add(test::kGatesItems);
  add(test::kBrooksItems);
  add(test::kBanksItems);
  add(test::kNiceItems);
  add(test::kAppleItems);
  add(test::kLinuxRussianItems);
  add(test::kAngaraItems);
  add(test::kRussianItems);
  return pages;
}

// Words as the pages write them; typed so or in lower case.
constexpr const char16_t* kSecondWords[] = {
    u"Windows", u"Queens",  u"Flushing", u"Wells",   u"Gates",    u"Brooks", u"Banks",   u"Nice",   u"Apple",
    u"Linux",   u"Ангара",  u"printer",  u"city",    u"market",   u"food",   u"gates",   u"brooks", u"banks",
    u"wells",   u"windows", u"novels",   u"phone",   u"система",  u"драйвер", u"ульи",   u"пчелы",  u"матки",
    u"рамки",   u"лодки",   u"паруса",   u"Байкала", u"ангара",   u"trains", u"сеть",    u"файлы",
    u"\"Flushing Meadows\"",  u"\"система Windows\"",
};

// The loopback engine over the corpus: the pages that hold a query word and
// none of the excluded ones, in lower case, as many a page as "n=" asks.
void RouteSecondCorpus(test::LoopbackHttpServer& server, std::vector<TCorpusPage> pages) {
  server.Route("/search", [pages = std::move(pages)](const test::HttpRequestRecord& r) {
    auto parameter = [&r](const std::string& name) { return test::QueryParameter(r, name); };
    std::set<std::u16string> included, excluded;
    std::istringstream words(PercentDecode(parameter("q"), true));
    for (std::string word; words >> word;) {
      std::erase(word, '"');
      const bool minus = word.size() > 1 && word[0] == '-';
      for (const std::u16string& token : test::CorpusTokens(minus ? word.substr(1) : word)) {
        (minus ? excluded : included).insert(token);
      }
    }
    std::vector<ResultItem> items;
    for (const TCorpusPage& page : pages) {
      auto holds = [&page](const std::set<std::u16string>& set) {
        return std::any_of(set.begin(), set.end(), [&page](const std::u16string& w) { return page.tokens.count(w) != 0; });
      };
      if (holds(included) && !holds(excluded)) items.push_back(page.item);
    }
    const int first = std::clamp(std::atoi(parameter("start").c_str()) - 1, 0, static_cast<int>(items.size()));
    const int last = std::min(first + std::max(std::atoi(parameter("n").c_str()), 0), static_cast<int>(items.size()));
    return test::HttpReply::Html(test::WriteResultPage({items.begin() + first, items.begin() + last}));
  });
}

// What a reopened project must show as the live session does: the query, the
// step keys, the listed documents and the map's words, as texts.
std::string ProjectView(TKestruneSession& s) {
  std::ostringstream out;
  out << "query: " << platform::Utf16ToUtf8(s.GetQueryText()) << "\nstep keys:";
  // The steps of the searches shown (a file keeps no undone search).
  for (int32_t k = 0; k < std::min<int32_t>(s.Project.StepNumber, static_cast<int32_t>(s.Project.StepKeys.size())); ++k) {
    const TNNKeys& keys = s.Project.StepKeys[static_cast<size_t>(k)];
    out << " [";
    for (const TNNKey& key : keys) out << " " << platform::Utf16ToUtf8(s.ContentMapGetKeyName(key.Id));
    out << " ]";
  }
  out << "\nlisted:";
  for (const int32_t id : s.Results.PageDocumentIds) {
    const std::string& url = s.Project.Documents.at(static_cast<size_t>(id)).Url;
    out << " " << url.substr(url.rfind('/') + 1);
  }
  // The query's keys by their readings: the language's dictionary and the
  // word's place in it (a word added while running, and a phrase, by its
  // text), so that two readings of one text are told apart.
  out << "\nreadings:";
  for (const int32_t kind : {kKindQuery, kKindExcluded}) {
    for (const TControlKeyCell& cell : s.ContentMap.Steps().GetCurrent()[static_cast<size_t>(kind)]) {
      const int32_t id = cell.Key.Id;
      const TWDWord* word = id >= 0 && id < kPhraseBase ? s.WordDictionary.GetWord(id) : nullptr;
      const int32_t local = word ? s.WordDictionary.LocalWordIndex(id) : -1;
      out << " " << platform::Utf16ToUtf8(s.ContentMapGetKeyName(id));
      if (local >= 0 && word->GetDictionaryID() != 0 &&
          s.WordDictionary.GlobalWordIndex(word->GetDictionaryID(), local, false) == id) {
        out << "/" << word->GetDictionaryID() << ":" << local;
      }
    }
    out << " |";
  }
  std::vector<std::string> words;
  for (const TKey& key : s.ContentMap.Keys()) {
    if ((key.Flags & KF_HIDDEN) == 0) words.push_back(platform::Utf16ToUtf8(key.Name) + ((key.Flags & KF_QUERY) ? "*" : ""));
  }
  std::sort(words.begin(), words.end());
  out << "\nmap:";
  for (const std::string& word : words) out << " " << word;
  return out.str();
}

// A session over the built dictionaries and the second corpus.
struct TSecondWorld {
  TSecondWorld() : t(std::chrono::milliseconds(0), test::CopyShippedDictionaries) {
    RouteSecondCorpus(t.server, SecondCorpus(t.server.Url("")));
    t.session->Config.LinksToDownload = 100;
    t.session->Config.Settings.askforsave = false;
  }
  void Settle() {
    t.view.RunPosted();
    if (t.session->Results.PendingBuild.Pending) t.session->EmbeddedWB1DocumentComplete();
  }
  // Enter in the query box with the text.
  void Type(std::u16string_view text) {
    t.Search(text);
    Settle();
  }
  // A click that adds the map word to the query, or excludes it.
  void Click(int32_t id, int32_t group = kGroupAddToQuery) {
    if (id >= 0) t.session->DrawAndEventMap1GroupSelect(1, group, true, {{id, 1.0f}});
    Settle();
  }
  // The map's words that are no query words, in the map's order.
  std::vector<int32_t> MapWords() const {
    std::vector<int32_t> ids;
    for (const TKey& key : t.session->ContentMap.Keys()) {
      if ((key.Flags & (KF_HIDDEN | KF_QUERY)) == 0) ids.push_back(key.Id);
    }
    return ids;
  }
  // The project saved now, as a fresh session that opens it shows it;
  // `opened` sees that session after the open.
  std::string Reopened(bool autoRefresh = false, const std::function<void(TSecondWorld&)>& opened = {}) {
    const std::u16string file = t.program.Dir().WFile("second.kqp");
    if (t.session->SaveProjectFile(file, false, u"") != 0) return "not saved";
    TSecondWorld reopened;
    reopened.t.session->Config.Settings.AutoRefresh = autoRefresh;
    if (!reopened.t.session->OpenProject(file)) return "not opened";
    reopened.Settle();
    if (opened) opened(reopened);
    return ProjectView(*reopened.t.session);
  }
  // The query of the engine's last request; empty when none came.
  std::string LastSearched() const {
    const std::vector<test::HttpRequestRecord> requests = t.server.Requests();
    return requests.empty() ? std::string() : PercentDecode(test::QueryParameter(requests.back(), "q"), true);
  }
  test::TLoopbackSearch t;
};

class TSecondRun {
 public:
  TSecondRun(TSecondWorld& world, uint32_t seed) : w_(world), s_(*world.t.session), random_(seed) {}

  std::string Act() {
    const int roll = Pick(100);
    std::string action;
    if (s_.Project.Documents.empty() || roll < 8) {
      action = "new " + Word();
      s_.IBitmapButtonNewClick();
      w_.Type(platform::Utf8ToUtf16(action.substr(4)));
    } else if (roll < 40) {
      action = "type " + std::string(Pick(5) == 0 ? "-" : "") + Word();
      w_.Type(platform::Utf8ToUtf16(action.substr(5)));
    } else if (roll < 56) {
      const int32_t id = MapWord();
      action = "map add " + Named(id);
      w_.Click(id);
    } else if (roll < 64) {
      const int32_t id = MapWord();
      action = "map exclude " + Named(id);
      w_.Click(id, kGroupExclude);
    } else if (roll < 76) {
      action = "refresh";
      s_.BtnMetasearchClick();
    } else if (roll < 90) {
      action = "undo";
      s_.BtnBackClick();
    } else {
      action = "redo";
      s_.BtnNextClick();
    }
    w_.Settle();
    return action;
  }

 private:
  int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
  // A word as the pages write it, or in lower case.
  std::string Word() {
    const std::u16string word = kSecondWords[Pick(static_cast<int>(std::size(kSecondWords)))];
    return platform::Utf16ToUtf8(Pick(2) == 0 ? word : platform::WideLowerCase(word));
  }
  int32_t MapWord() {
    const std::vector<int32_t> ids = w_.MapWords();
    return ids.empty() ? -1 : ids[static_cast<size_t>(Pick(static_cast<int>(ids.size())))];
  }
  std::string Named(int32_t id) { return id < 0 ? "(none)" : platform::Utf16ToUtf8(s_.ContentMapGetKeyName(id)); }

  TSecondWorld& w_;
  TKestruneSession& s_;
  std::mt19937 random_;
};

void RunSecondSeed(uint32_t seed, int steps) {
  TSecondWorld world;
  ASSERT_TRUE(world.t.created);
  TKestruneSession& s = *world.t.session;
  TSecondRun run(world, seed);
  std::vector<std::string> actions;
  for (int step = 0; step < steps; ++step) {
    actions.push_back(run.Act());
    const std::string trail = Trail(actions);
    ASSERT_TRUE(Broken(s).empty()) << "seed " << seed << ", step " << step << ": " << Broken(s) << trail;
    if (s.Project.Documents.empty() || s.GetQueryText().empty()) continue;
    ASSERT_EQ(world.Reopened(), ProjectView(s))
        << "seed " << seed << ", step " << step << ": the reopened project shows otherwise" << trail;
  }
}

// KESTRUNE_INVARIANT_SEED and KESTRUNE_INVARIANT_STEPS as above. One test a
// seed, so that the seeds run side by side.
class SessionInvariantsReopen : public ::testing::TestWithParam<uint32_t> {};

TEST_P(SessionInvariantsReopen, ASavedProjectReopensAsTheSessionShowsIt) {
  if (!test::ShippedPresent()) GTEST_SKIP() << "no built dictionaries in " << test::ShippedFolder();
  uint32_t seed = GetParam();
  int steps = 40;
  if (const char* chosen = std::getenv("KESTRUNE_INVARIANT_SEED")) seed = static_cast<uint32_t>(std::strtoul(chosen, nullptr, 10));
  if (const char* count = std::getenv("KESTRUNE_INVARIANT_STEPS")) steps = std::atoi(count);
  RunSecondSeed(seed, steps);
}

// Seeds 12 and 14 restore a step past a search within 40 steps, where the
// network is built again.
INSTANTIATE_TEST_SUITE_P(Seeds, SessionInvariantsReopen, ::testing::Values(11u, 12u, 14u));

// A typed word no document holds lists nothing, live and reopened, unless
// "Autorefresh" searches it again; a word one document holds lists it.
TEST(SessionInvariants, ATypedWordNoDocumentHoldsListsNothing) {
  if (!test::ShippedPresent()) GTEST_SKIP() << "no built dictionaries in " << test::ShippedFolder();
  const struct {
    const char* name;
    const char16_t* word;
  } words[] = {{"a dictionary word", u"umbrella"}, {"no word", u"qzvxtrel"}, {"a typo", u"Flushnig"}};
  for (const auto& word : words) {
    for (const bool afterClick : {false, true}) {
      for (const bool autoRefresh : {false, true}) {
        SCOPED_TRACE(std::string(word.name) + (afterClick ? ", after a click" : ", after a search") +
                     (autoRefresh ? ", Autorefresh on" : ", Autorefresh off"));
        TSecondWorld w;
        ASSERT_TRUE(w.t.created);
        TKestruneSession& s = *w.t.session;
        s.Config.Settings.AutoRefresh = autoRefresh;
        w.Type(u"Queens");
        ASSERT_FALSE(s.Results.PageDocumentIds.empty());
        if (afterClick) {
          const std::vector<int32_t> map = w.MapWords();
          ASSERT_FALSE(map.empty());
          w.Click(map.front());
          ASSERT_FALSE(s.Results.PageDocumentIds.empty()) << ProjectView(s);
        }
        const size_t requests = w.t.server.RequestCount();
        w.Type(word.word);
        // The query writes the word as the word-form store keeps it.
        const std::string typed = platform::Utf16ToUtf8(platform::WideLowerCase(word.word));
        if (!autoRefresh) {
          EXPECT_NE(platform::Utf16ToUtf8(s.GetQueryText()).find(typed), std::string::npos) << ProjectView(s);
          EXPECT_TRUE(s.Results.PageDocumentIds.empty()) << ProjectView(s);
          EXPECT_EQ(s.Results.LastPageMode, kPageModeNoMatch);
          EXPECT_EQ(w.t.server.RequestCount(), requests);
          int32_t reopenedMode = -1;
          EXPECT_EQ(w.Reopened(false, [&](TSecondWorld& o) { reopenedMode = o.t.session->Results.LastPageMode; }),
                    ProjectView(s));
          EXPECT_EQ(reopenedMode, kPageModeNoMatch);
          // Opened where Autorefresh is on, the project's query is searched.
          std::string searched;
          w.Reopened(true, [&](TSecondWorld& o) { searched = o.LastSearched(); });
          EXPECT_NE(searched.find(typed), std::string::npos) << searched;
        } else {
          // Searched again at once: the new search brings the pages that
          // hold its other words, and its words relate to them.
          EXPECT_GT(w.t.server.RequestCount(), requests);
          EXPECT_NE(w.LastSearched().find(typed), std::string::npos) << w.LastSearched();
          EXPECT_FALSE(s.Results.PageDocumentIds.empty()) << ProjectView(s);
          EXPECT_EQ(w.Reopened(true), ProjectView(s));
        }
      }
    }
  }
  // A word one document holds: that document, after a search and after a
  // click, live and reopened.
  const struct {
    const char16_t* click;  // a map word to click first, or null
    const char16_t* word;
    const char16_t* title;  // of the one document listed
  } held[] = {{nullptr, u"tennis", u"US Open"}, {u"museum", u"building", u"Museum"}};
  for (const auto& c : held) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.word));
    TSecondWorld w;
    ASSERT_TRUE(w.t.created);
    TKestruneSession& s = *w.t.session;
    w.Type(u"Queens");
    if (c.click) {
      const std::vector<int32_t> map = w.MapWords();
      const auto word = std::find_if(map.begin(), map.end(), [&](int32_t id) { return s.ContentMapGetKeyName(id) == c.click; });
      ASSERT_NE(word, map.end()) << ProjectView(s);
      w.Click(*word);
    }
    w.Type(c.word);
    ASSERT_EQ(s.Results.PageDocumentIds.size(), 1u) << ProjectView(s);
    EXPECT_NE(s.Project.Documents[static_cast<size_t>(s.Results.PageDocumentIds[0])].Title.find(c.title),
              std::u16string::npos);
    EXPECT_EQ(w.Reopened(), ProjectView(s));
  }
}

// Fixed steps over the second corpus reopen as the session shows them (typed
// keys read as the documents read them); a map word typed refines as a click.
TEST(SessionInvariants, ClickedTypedAndRefreshedQueriesReopenAsShown) {
  if (!test::ShippedPresent()) GTEST_SKIP() << "no built dictionaries in " << test::ShippedFolder();
  // Steps: "search <text>", "type <text>", "click <map word>", "refresh".
  const struct {
    const char* name;
    std::vector<std::string> steps;
  } cases[] = {
      {"a click, Refresh and a click", {"search Windows", "click update", "refresh", "click зависло"}},
      {"a click and a typed word", {"search windows", "click install", "type Linux"}},
      {"typed in lower case, then Refresh", {"search Queens", "type flushing", "refresh", "click food"}},
      {"Russian names", {"search Ангара", "type байкала", "refresh", "click вытекает"}},
      {"a typed word no page holds, Undo, a typed phrase",
       {"search Queens", "type паруса", "undo", "type \"Flushing Meadows\""}},
      {"a typed stop word, then Undo", {"search Queens", "type the", "undo"}},
      {"a typed word two dictionaries read", {"search Queens", "type in"}},
      {"typed words among a stop word", {"search Queens", "type food in Flushing"}},
      {"a stop word and a word typed", {"search Windows", "type the printer"}},
      {"a typed stop word, then a click", {"search Queens", "type the", "click food"}},
      {"a Russian stop word typed", {"search Ангара", "type и"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSecondWorld w;
    ASSERT_TRUE(w.t.created);
    TKestruneSession& s = *w.t.session;
    for (const std::string& step : c.steps) {
      SCOPED_TRACE(step);
      const std::string argument = step.substr(step.find(' ') + 1);
      if (step.rfind("search ", 0) == 0 || step.rfind("type ", 0) == 0) {
        w.Type(platform::Utf8ToUtf16(argument));
      } else if (step.rfind("click ", 0) == 0) {
        const std::vector<int32_t> words = w.MapWords();
        const auto word = std::find_if(words.begin(), words.end(), [&](int32_t id) {
          return s.ContentMapGetKeyName(id) == platform::Utf8ToUtf16(argument);
        });
        ASSERT_NE(word, words.end()) << ProjectView(s);
        w.Click(*word);
      } else if (step == "undo") {
        s.BtnBackClick();
        w.Settle();
      } else {
        s.BtnMetasearchClick();
        w.Settle();
      }
      // A typed word no page holds lists nothing.
      ASSERT_EQ(s.Results.PageDocumentIds.empty(), step == "type паруса") << ProjectView(s);
      EXPECT_EQ(w.Reopened(), ProjectView(s));
    }
  }
  // Each of the first map words: clicked, then (after Undo) typed.
  TSecondWorld w;
  ASSERT_TRUE(w.t.created);
  TKestruneSession& s = *w.t.session;
  w.Type(u"Windows");
  const std::vector<int32_t> words = w.MapWords();
  ASSERT_GE(words.size(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    const std::u16string text = s.ContentMapGetKeyName(words[i]);
    SCOPED_TRACE(platform::Utf16ToUtf8(text));
    w.Click(words[i]);
    const std::string clicked = ProjectView(s);
    for (const std::u16string& typed : {text, platform::WideUpperCase(text.substr(0, 1)) + text.substr(1)}) {
      s.BtnBackClick();
      w.Settle();
      w.Type(typed);
      EXPECT_EQ(ProjectView(s), clicked) << platform::Utf16ToUtf8(typed);
    }
    s.BtnBackClick();
    w.Settle();
  }
}

}  // namespace
}  // namespace kestrune
