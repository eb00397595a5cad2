// The merge of a search's results into the project's documents, the network
// built from all documents, and the hiding of a site's documents.
#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "app/kestrune_session.h"
#include "app/site_of_url.h"
#include "core/log_file.h"
#include "platform/cpu_load.h"
#include "platform/text.h"
#include "search/page_command_hosts.h"

namespace kestrune {

namespace {

// The page weight of a document at list position p: the engine's first
// results weigh most.
float PageWeight(int32_t position) { return static_cast<float>(0.9 - position * 0.00001); }

// The threads of a part of a build with `work` to do: at most the build's, one
// for every `perThread` of the work, and no more than the cores no other task
// wants now besides this thread's own. A busy machine gets the one pass, as
// more threads would only wait there for cores.
int32_t BuildThreads(const TKestruneSession::TNetworkBuild& build, int64_t work, int64_t perThread) {
  if (build.Threads <= 1 || work / perThread <= 1) return 1;
  const int64_t idle = build.IdleCores ? build.IdleCores() : platform::IdleCores();
  const int64_t threads = std::min<int64_t>({build.Threads, work / perThread, 1 + idle});
  return static_cast<int32_t>(std::max<int64_t>(threads, 1));
}
// Text units and words of the documents a thread is given at least.
constexpr int64_t kUnitsPerThread = 65536;
constexpr int64_t kWordsPerThread = 10000;
// The progress bar while a project opens: the text read, the relations
// made, then the map.
constexpr int32_t kProgressParse = 10;
constexpr int32_t kProgressRelations = 60;
constexpr int32_t kProgressBuilt = 90;

std::u16string WidenUtf8(std::string_view bytes) { return platform::Utf8ToUtf16(bytes); }

// Runs `work` here, or, while a project opens in a window, on a worker thread
// while the window answers (IMainView::WaitUntil), as a search waits for its
// download: the progress bar shows `percent`, the map and the page wait
// (NetworkBuild.Lent), and Stop reaches the work through the build's stop
// flag. A failure of the work is raised here.
void RunAside(TKestruneSession& s, int32_t percent, const std::function<void()>& work) {
  TKestruneSession::TNetworkBuild& build = s.NetworkBuild;
  IMainView* view = s.View;
  if (!build.Opening || !view) {
    work();
    return;
  }
  s.Run.SearchProgress(percent);
  struct TLent {
    bool& Lent;
    ~TLent() { Lent = false; }
  } lent{build.Lent};
  build.Lent = true;
  std::atomic<bool> done{false};
  std::exception_ptr failure;
  std::thread worker;
  try {
    worker = std::thread([&] {
      try {
        if (build.OnWorkerStart) build.OnWorkerStart();
        work();
      } catch (...) {
        failure = std::current_exception();
      }
      done.store(true, std::memory_order_release);
      view->PostToUi([] {});  // wakes the wait
    });
  } catch (const std::system_error&) {
    work();  // no thread to be had: here, as without a window
    return;
  }
  view->WaitUntil([&] {
    if (s.Run.StopRequested) build.Stop.store(true, std::memory_order_relaxed);
    return done.load(std::memory_order_acquire);
  });
  worker.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

bool TKestruneSession::IsCommandAddress(std::string_view url) const {
  return AddressHasPageCommandHost(url) || IsLocalPageCommand(ClassifyPageUrl(url, PageUrlContext()).Row);
}

void TKestruneSession::MergeResults(std::u16string_view queryText) {
  const TMetaSearchList2 results = Run.Engine ? Run.Engine->SearchResults() : TMetaSearchList2();
  if (!results.empty()) {
    // After Undo a download starts a new branch: the undone searches go first.
    DropUndoneSearches();
    IControlKeys& steps = ContentMap.Steps();
    // 1.-3. The query's keys and the items into the documents.
    TNNKeys queryWords;
    GetStepKeys(queryWords, QueryKind());
    Project.MergeResults(results, std::move(queryWords), steps,
                         [this](std::string_view url) { return IsCommandAddress(url); });

    // 4.-6. The network; the hidden sites stay hidden.
    FeedNetwork(queryText, TFeedReason::Search);
    const std::vector<std::string> hidden = Project.HiddenSites;
    HideDocumentsOfSites(hidden);
    Steps.SetHiddenSites(Project.Counters.HiddenSites);
    MarkProjectChanged();
  }
  Project.ProjectJustOpened = false;
}

std::u16string TKestruneSession::FeedPart(std::u16string_view part) {
  // Every line break becomes blanks, one a character (CR LF two).
  std::u16string text;
  text.reserve(part.size() + 6);
  text = part;
  std::replace_if(text.begin(), text.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; }, u' ');
  // A lone blank is no text; an empty part would make no paragraph and
  // becomes ". " as every other part ends.
  if (text == u" ") text.clear();
  text += u". \r\n\r\n";
  return text;
}

void TKestruneSession::FeedNetworkAgain() {
  const auto keep = Steps.KeepForward();
  FeedNetwork(GetQueryText(), TFeedReason::Again);
}

const TNNKeys* TKestruneSession::DocumentQueryKeys(const TMetaSearchList& document) const {
  // The keys of a search shown (a project file keeps no other).
  const int32_t k = document.QueryNumber;
  const int32_t shown = std::min(Project.StepNumber, static_cast<int32_t>(std::min<size_t>(Project.StepKeys.size(), INT32_MAX)));
  return k >= 0 && k < shown ? &Project.StepKeys[static_cast<size_t>(k)] : nullptr;
}

int32_t TKestruneSession::ParseWithDocuments(std::u16string_view queryText) {
  // 1.-2. One text: three parts a document, then the query. The documents
  // of undone searches wait outside until Redo brings them back.
  const int32_t documentCount = Project.FedDocumentCount();
  const bool shopTemplate = Config.CurrentEngineTemplate == "amazon";
  std::vector<std::u16string> parts;
  parts.reserve(static_cast<size_t>(documentCount) * 3 + 1);
  for (int32_t j = 0; j < documentCount; ++j) {
    const TMetaSearchList& document = Project.Documents[static_cast<size_t>(j)];
    parts.push_back(FeedPart(document.Title));
    std::u16string annotation = document.Annotation;
    if (shopTemplate) {
      annotation += u" ";
      if (const TNNKeys* keys = DocumentQueryKeys(document)) {
        for (const TNNKey& key : *keys) annotation += u" " + ContentMapGetKeyName(key.Id);
      }
    }
    parts.push_back(FeedPart(annotation));
    parts.push_back(FeedPart(WidenUtf8(document.Url)));
  }
  parts.push_back(FeedPart(queryText));
  const int32_t expected = static_cast<int32_t>(parts.size());
  // The text, and where its last part, the query, begins.
  size_t queryStart = 0;
  auto joined = [&parts, &queryStart] {
    size_t length = 0;
    for (const std::u16string& part : parts) length += part.size();
    std::u16string text;
    text.reserve(length);
    for (const std::u16string& part : parts) {
      queryStart = text.size();
      text += part;
    }
    return text;
  };

  // 3. One parse, in which the query reads as the documents do. Every part
  // is one line with a full stop, so it makes one paragraph; should the
  // parser see it otherwise, each part is parsed by itself and one that is
  // not a single paragraph becomes ". ".
  std::u16string text = joined();
  // A large text is read on the build's threads; the same bytes as one pass.
  TextParsing.SetThreads(BuildThreads(NetworkBuild, static_cast<int64_t>(text.size()), kUnitsPerThread));
  TextParsing.SetStopFlag(NetworkBuild.Opening ? &NetworkBuild.Stop : nullptr);
  RunAside(*this, kProgressParse, [&] {
    TextParsing.ParseWithQuery(text, queryStart, &NetworkBuild.Readings);
    if (TextParsing.Stopped() || TextParsing.ParsingText().ParagraphCount == expected) return;
    LogFile.Log("FeedNetwork: " + std::to_string(TextParsing.ParsingText().ParagraphCount) + " paragraphs for " +
                    std::to_string(expected) + " parts; the parts are checked one by one",
                1);
    for (std::u16string& part : parts) {
      TextParsing.Parse(part);
      if (TextParsing.ParsingText().ParagraphCount != 1) part = u". \r\n\r\n";
    }
    text = joined();
    TextParsing.ParseWithQuery(text, queryStart, &NetworkBuild.Readings);
  });
  TextParsing.SetStopFlag(nullptr);
  TextParsing.SetThreads(1);
  return documentCount;
}

void TKestruneSession::ParseQueryText(std::u16string_view text, TParsingText& query) {
  if (Project.FedDocumentCount() == 0) {
    TextParsing.Parse(text);
    query = TextParsing.ParsingText();
    return;
  }
  if (NetworkBuild.Readings.Valid) {
    TextParsing.ParseQueryOf(NetworkBuild.Readings, FeedPart(text));
    query = TextParsing.ParsingText();
    return;
  }
  const int32_t documents = ParseWithDocuments(text);
  TParsingText& parse = TextParsing.ParsingText();
  CopyParsingParagraphs(parse, 3 * documents, std::max(parse.ParagraphCount - 3 * documents, 0), query);
  query.Variants = parse.Variants;
  query.VariantCount = parse.VariantCount;
}

void TKestruneSession::FeedNetwork(std::u16string_view queryText, TFeedReason reason) {
  const int32_t s = static_cast<int32_t>(Project.StepKeys.size()) - 1;
  const int32_t documentCount = ParseWithDocuments(queryText);
  // A stopped open is given up: what was built is cleared with it.
  if (NetworkBuild.Stop.load(std::memory_order_relaxed)) return;
  TParsingText& parse = TextParsing.ParsingText();
  int32_t paragraphs = parse.ParagraphCount;
  std::u16string scopeText;
  for (int32_t k = 0; k < Project.Scope.Count(); ++k) scopeText += u" " + Project.Scope.GetQueryText(k);

  // The query's paragraphs. For a search or an opened project its phrases
  // (quoted runs, hyphenated compounds) are made first, so that the
  // documents' runs of them are marked as a reopened project marks them.
  TParsingText query;
  const bool hasQuery = !queryText.empty() && paragraphs > 3 * documentCount;
  auto copyQuery = [&] {
    CopyParsingParagraphs(parse, 3 * documentCount, paragraphs - 3 * documentCount, query);
    query.Variants = parse.Variants;
    query.VariantCount = parse.VariantCount;
  };
  if (hasQuery) {
    copyQuery();
    if (reason != TFeedReason::Again) {
      Entry.wordsToIndex2(query);
      // A word of the query that was a stop word reads in the documents as
      // in a project opened later, whose stop words lack it: the text is
      // parsed again when the documents left it out.
      NoteLeftOutWords(parse, 3 * documentCount);
      const bool again = std::any_of(Entry.UnmarkedWords.begin(), Entry.UnmarkedWords.end(),
                                     [this](int32_t id) { return NetworkBuild.LeftOutWords.count(id) != 0; });
      if (again) {
        // The same text makes the same paragraphs.
        ParseWithDocuments(queryText);
        if (NetworkBuild.Stop.load(std::memory_order_relaxed)) return;
        paragraphs = parse.ParagraphCount;
        copyQuery();
        Entry.wordsToIndex2(query);
        }
    }
  }

  // 4.-5. The words' forms and phrases, of the documents and the scopes.
  FormsStore.Clear();
  WordDictionary.FindPhrases(parse);
  FormsStore.MergeForms(parse);
  if (Project.Scope.Count() > 0) {
    ITextParsing1.Parse(scopeText);
    WordDictionary.FindPhrases(ITextParsing1.ParsingText());
    FormsStore.TakeForms(ITextParsing1.ParsingText());
    ITextParsing1.Clear();
  }

  // 6. The query's keys anew from its own paragraph. The query text holds
  // the query words and the excluded words after "-" in either view: the
  // keys are written in the query view's form, and the excluded-words view
  // trades them back, so that each word keeps its side and this view's
  // weight; an opened project keeps the StepKeys its file stored. Fed again
  // for another reason, the network takes only the query's forms, and its
  // words are no stop words: the step's keys and StepKeys stay.
  // The words the documents leave out, before the query's words are taken
  // back among them.
  NoteLeftOutWords(parse, 3 * documentCount);
  if (hasQuery) {
    FormsStore.TakeForms(query);
    if (reason != TFeedReason::Again) {
      // wordsToIndex reads the query's paragraphs as they were parsed (their
      // phrases marked since): the quotes that the phrases' pass above took
      // out would pair the quotes left across words otherwise.
      copyQuery();
      SetQueryKeysFromFeed(query, parse, reason == TFeedReason::Search ? s : -1);
    } else {
      // The query's words are no stop words in the network either, as a
      // search and an opened project build it.
      TNNKeys queryWords;
      GetStepKeys(queryWords, QueryKind());
      UnstopQueryWords(queryWords, parse);
    }
  }

  // 7.-8. The network: each document's three paragraphs, then the scopes'
  // words.
  NetworkBuild.QueryWords = QueryKeyWordsLeftOut();
  Entry.UnmarkedWords.clear();
  std::vector<TIContextMS::TPageFeed> pages(static_cast<size_t>(documentCount));
  for (int32_t j = 0; j < documentCount; ++j) {
    const TMetaSearchList& document = Project.Documents[static_cast<size_t>(j)];
    TIContextMS::TPageFeed& page = pages[static_cast<size_t>(j)];
    page.File = j;
    if (3 * j + 2 >= paragraphs) continue;
    page.Title = 3 * j;
    page.Annotation = 3 * j + 1;
    page.Address = 3 * j + 2;
    page.Words = DocumentQueryKeys(document);
    page.Weight = PageWeight(document.Position);
  }
  const int32_t threads = BuildThreads(NetworkBuild, parse.WordCount, kWordsPerThread);
  RunAside(*this, kProgressRelations, [&] {
    IContextMS1.Clear();
    IContextMS1.AddPages(parse, pages, threads, NetworkBuild.Opening ? &NetworkBuild.Stop : nullptr);
  });
  if (NetworkBuild.Stop.load(std::memory_order_relaxed)) return;
  if (NetworkBuild.Opening) Run.SearchProgress(kProgressBuilt);
  for (int32_t k = 0; k < Project.Scope.Count(); ++k) {
    for (int32_t i = 0; i < Project.Scope.GetIncludedCount(k); ++i) IContextMS1.AddWord(Project.Scope.GetIncludedKey(k, i).Id);
    for (int32_t i = 0; i < Project.Scope.GetExcludedCount(k); ++i) IContextMS1.AddWord(Project.Scope.GetExcludedKey(k, i).Id);
  }
  // The words typed into the query that no document holds keep their
  // elements.
  AddQueryKeyElements();
}

void TKestruneSession::AddQueryKeyElements() {
  for (const int32_t kind : {QueryKind(), ExcludedKind()}) {
    TNNKeys keys;
    GetStepKeys(keys, kind);
    IContextMS1.AddQueryWords(keys);
  }
}

void TKestruneSession::SetQueryKeysFromFeed(TParsingText& query, TParsingText& parse, int32_t stepKeysEntry) {
  const bool excludedView = ContentMap.ExcludedMode();
  if (excludedView) ContentMap.SetExcludedMode(false);
  IControlKeys& steps = ContentMap.Steps();
  for (int32_t kind : {kKindQuery, kKindExcluded, kKindHovered}) steps.ClearKind(kind, true);
  std::u16string error;
  Entry.wordsToIndex(query, true, error);
  TNNKeys queryWords;
  GetStepKeys(queryWords, QueryKind());
  UnstopQueryWords(queryWords, parse);
  Project.SetStepKeys(stepKeysEntry, std::move(queryWords));
  if (excludedView) {
    ContentMap.SetExcludedMode(true);
    SwapQueryAndExcluded();
  }
}

void TKestruneSession::TakeOffStopWords(std::u16string_view text, int32_t wordId, std::unordered_set<int32_t>& words,
                                        std::unordered_set<int32_t>* unmarked) {
  if (text.empty()) return;
  const std::u16string lower = platform::WideLowerCase(text);
  TWordVariant hit;
  if (WordDictionary.FindFirst(lower, hit, 0) <= 0) return;
  std::vector<int32_t> marked;
  for (int32_t id = hit.WordIndex; id >= 0; id = WordDictionary.FindNext(hit)) {
    words.insert(id);
    if (TWDWord* word = WordDictionary.GetWord(id)) {
      if ((word->GetFlags() & TWDWord::kFlagMark) != 0) marked.push_back(id);
      word->SetFlags(static_cast<uint16_t>(word->GetFlags() & ~TWDWord::kFlagMark));
    }
  }
  if (unmarked) unmarked->insert(marked.begin(), marked.end());
  // The list holds a word once, in any letter case. A word of the stop
  // lists of the dictionaries is one again when the query no longer holds
  // it (RestoreQueryStopMarks), as in a project opened.
  if (Project.RemoveStopWord(lower)) {
    RecordStopWordTakenOff(wordId);
  } else {
    NetworkBuild.GeneralStopWordsTakenOff.insert(marked.begin(), marked.end());
  }
}

void TKestruneSession::RestoreQueryStopMarks() {
  std::unordered_set<int32_t> keyWords;
  for (const int32_t kind : {QueryKind(), ExcludedKind()}) {
    TNNKeys keys;
    GetStepKeys(keys, kind);
    for (const TNNKey& key : keys) {
      const std::u16string text = ContentMapGetKeyName(key.Id);
      TWordVariant hit;
      if (text.empty() || WordDictionary.FindFirst(platform::WideLowerCase(text), hit, 0) <= 0) continue;
      for (int32_t id = hit.WordIndex; id >= 0; id = WordDictionary.FindNext(hit)) keyWords.insert(id);
    }
  }
  auto setMark = [this](int32_t id, bool mark) {
    TWDWord* word = WordDictionary.GetWord(id);
    if (!word || ((word->GetFlags() & TWDWord::kFlagMark) != 0) == mark) return false;
    word->SetFlags(static_cast<uint16_t>(mark ? word->GetFlags() | TWDWord::kFlagMark : word->GetFlags() & ~TWDWord::kFlagMark));
    return true;
  };
  bool changed = false;
  std::unordered_set<int32_t>& takenOff = NetworkBuild.GeneralStopWordsTakenOff;
  for (auto it = takenOff.begin(); it != takenOff.end();) {
    if (keyWords.count(*it) != 0) {
      ++it;
      continue;
    }
    changed = setMark(*it, true) || changed;
    it = takenOff.erase(it);
  }
  for (const int32_t id : keyWords) {
    const TWDWord* word = WordDictionary.GetWord(id);
    if (!word || (word->GetFlags() & TWDWord::kFlagMark) == 0 || Project.IsStopWordListed(word->GetText())) continue;
    changed = setMark(id, false) || changed;
    takenOff.insert(id);
  }
  if (changed) FeedNetworkAgain();
}

void TKestruneSession::RecordStopWordTakenOff(int32_t wordId) {
  if (wordId < 0 || wordId >= kPhraseBase) return;
  Steps.NoteStopWordTakenOff(wordId);
}

void TKestruneSession::UnstopQueryWords(const TNNKeys& keys, TParsingText& parse) {
  std::unordered_set<int32_t> words;
  for (const TNNKey& key : keys) TakeOffStopWords(ContentMapGetKeyName(key.Id), key.Id, words);
  if (words.empty() || !parse.Words) return;
  for (int32_t w = 0; w < parse.WordCount; ++w) {
    TParsingWord& word = parse.Word(w);
    bool query = words.count(word.WordId) != 0;
    for (int32_t v = 0; !query && v < word.VariantCount && parse.Variants; ++v) {
      query = words.count(parse.Variant(word.FirstVariant + v).WordIndex) != 0;
    }
    if (query) word.Flags = static_cast<int16_t>(word.Flags & ~TParsingWord::kLeftOut);
  }
}

void TKestruneSession::NoteLeftOutWords(const TParsingText& parse, int32_t paragraphs) {
  NetworkBuild.LeftOutWords.clear();
  if (!parse.Words || !parse.Sentences || !parse.Paragraphs) return;
  paragraphs = std::min(paragraphs, parse.ParagraphCount);
  for (int32_t p = 0; p < paragraphs; ++p) {
    const TParsingParagraph& paragraph = parse.Paragraph(p);
    for (int32_t k = 0; k < paragraph.SentenceCount; ++k) {
      const TParsingSentence& sentence = parse.Sentence(paragraph.FirstSentence + k);
      for (int32_t w = 0; w < sentence.WordCount; ++w) {
        const TParsingWord& word = parse.Word(sentence.FirstWord + w);
        if ((word.Flags & TParsingWord::kLeftOut) == 0) continue;
        NetworkBuild.LeftOutWords.insert(word.WordId);
        for (int32_t v = 0; v < word.VariantCount && parse.Variants; ++v) {
          NetworkBuild.LeftOutWords.insert(parse.Variant(word.FirstVariant + v).WordIndex);
        }
      }
    }
  }
}

std::unordered_set<int32_t> TKestruneSession::QueryKeyWordsLeftOut() {
  std::unordered_set<int32_t> words;
  TNNKeys keys;
  GetStepKeys(keys, QueryKind());
  for (const TNNKey& key : keys) {
    const std::u16string text = ContentMapGetKeyName(key.Id);
    TWordVariant hit;
    if (text.empty() || WordDictionary.FindFirst(platform::WideLowerCase(text), hit, 0) <= 0) continue;
    for (int32_t id = hit.WordIndex; id >= 0; id = WordDictionary.FindNext(hit)) {
      if (NetworkBuild.LeftOutWords.count(id) != 0) words.insert(id);
    }
  }
  return words;
}

bool TKestruneSession::QueryWordsLeftOutOfNetwork(const std::unordered_set<int32_t>& unmarked) {
  for (const int32_t id : unmarked) {
    if (NetworkBuild.LeftOutWords.count(id) != 0) return true;
  }
  return QueryKeyWordsLeftOut() != NetworkBuild.QueryWords;
}

void TKestruneSession::HideSiteDocuments(std::string_view site) { HideDocumentsOfSites({std::string(site)}); }

void TKestruneSession::HideDocumentsOfSites(const std::vector<std::string>& sites) {
  if (sites.empty()) return;
  Project.HideDocumentsOfSites(sites, ContentMap.Steps());
  TNNKeys documentKeys;
  GetStepKeys(documentKeys, kKindDocuments);
  IContextMS1.ClearContextWords();
  IContextMS1.AddContextWords(documentKeys);
}

}  // namespace kestrune
