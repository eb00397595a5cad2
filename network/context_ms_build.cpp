// Building the context model from parsed results: word elements for the words
// of the titles, annotations and addresses, word-word relations within a
// window of two words, and word-page relations to each document's page.
// Every weight is a single; a relation's growth is computed in extended
// precision and rounded once, the rest in single precision, in the order
// written here.
#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <thread>
#include <unordered_map>

#include "language/parsing_text.h"
#include "network/context_ms.h"
#include "network/context_ms_internal.h"

namespace kestrune {

using namespace context_ms_detail;

namespace {

// The sentences of a paragraph that the parse result really holds.
struct SentenceRange {
  int32_t First = 0;
  int32_t End = 0;
};

SentenceRange SentencesOf(const TParsingText& text, int32_t paragraph) {
  if (paragraph < 0 || paragraph >= text.ParagraphCount || !text.Paragraphs || !text.Sentences) return {};
  if (static_cast<size_t>(paragraph) >= text.Paragraphs->size()) return {};
  const TParsingParagraph& record = text.Paragraph(paragraph);
  const int64_t first = std::max<int64_t>(0, record.FirstSentence);
  const int64_t end = std::min<int64_t>(int64_t{record.FirstSentence} + record.SentenceCount, text.SentenceCount);
  if (end <= first) return {};
  return SentenceRange{static_cast<int32_t>(first), static_cast<int32_t>(end)};
}

// The words of a sentence that the parse result really holds; empty for a
// sentence marked empty.
SentenceRange WordsOf(const TParsingText& text, int32_t sentence) {
  const TParsingSentence& record = text.Sentence(sentence);
  if ((record.Empty & 1) != 0 || !text.Words) return {};
  const int64_t first = std::max<int64_t>(0, record.FirstWord);
  const int64_t end = std::min<int64_t>(int64_t{record.FirstWord} + record.WordCount, text.WordCount);
  if (end <= first) return {};
  return SentenceRange{static_cast<int32_t>(first), static_cast<int32_t>(end)};
}

float AnchorOfFlags(int16_t flags) { return (flags & TParsingWord::kLeftOut) != 0 ? 0.0f : 1.0f; }

// A word-word relation met again: old + (1 - old) x w in extended
// precision, rounded to single once.
float GrownWordWeight(float old, float weight) {
  const long double value = old;
  return static_cast<float>(value + (1.0L - value) * static_cast<long double>(weight));
}

// A word-page relation met again: the sum, saturating.
float GrownPageWeight(float old, float weight) { return SaturatingWeight(TIContextMS::kPageLimit, old + weight); }

// One step of AddPages' relations, in the order the calls make them: a
// sentence's word elements (Begin..End-1 of the element list) related to
// each other and to the page, or one listed word (Begin) whose page relation
// becomes Weight.
struct TRelationRun {
  int32_t Page = -1;
  int32_t Begin = 0;
  int32_t End = 0;
  float Weight = 0.0f;
  bool Listed = false;
};

// One relation event of a source element in a batch: its target element,
// with kToPage when the target is a page and kSetWeight when the weight is
// set (a listed word's page weight) rather than grown.
struct TRelationEvent {
  uint32_t Target;
  float Weight;
};
constexpr uint32_t kToPage = 0x80000000u;
constexpr uint32_t kSetWeight = 0x40000000u;
constexpr uint32_t kTargetMask = 0x3FFFFFFFu;

bool Stopped(const std::atomic<bool>* stop) { return stop && stop->load(std::memory_order_relaxed); }

// Runs work(part) for every part 0..threads-1, part 0 on the calling thread,
// and rethrows the first failure once all have ended.
template <typename Work>
void RunParts(int32_t threads, Work&& work) {
  std::vector<std::exception_ptr> failures(static_cast<size_t>(threads));
  auto guarded = [&](int32_t part) {
    try {
      work(part);
    } catch (...) {
      failures[static_cast<size_t>(part)] = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> workers;
    workers.reserve(static_cast<size_t>(threads) - 1);
    for (int32_t part = 1; part < threads; ++part) workers.emplace_back(guarded, part);
    guarded(0);
  }
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

// The relations of AddPages on a network that holds none yet, inserted in
// one batch: every relation event (both directions of each relation the
// one-by-one calls make or grow) is sorted to its source element, in the
// order of those calls, by counting; then each source element's lists are
// made whole at once, each relation's weight grown through its events in
// order, its nodes numbered in the order of their first events. So every
// list holds what the calls would give it, node for node and bit for bit;
// only the shape of its tree may differ. The sources are dealt to the threads
// in blocks, so each list is made by one thread.
class TRelationBatch {
 public:
  TRelationBatch(TIASN& network, const std::vector<int32_t>& elements, const std::vector<TRelationRun>& runs,
                 std::vector<float> anchors, int32_t pages, int32_t window, float base)
      : network_(network), elements_(elements), runs_(runs), anchors_(std::move(anchors)),
        words_(static_cast<int32_t>(anchors_.size())), pages_(pages), window_(window), base_(base) {}

  void Insert(int32_t threads, const std::atomic<bool>* stop) {
    const int32_t sources = words_ + pages_;
    auto mine = [threads](int32_t source, int32_t part) { return source / kBlock % threads == part; };
    // 1. How many events each source takes, then where they go.
    std::vector<int64_t> starts(static_cast<size_t>(sources) + 1, 0);
    RunParts(threads, [&](int32_t part) {
      Walk([&](int32_t source, TRelationEvent) {
        if (mine(source, part)) ++starts[static_cast<size_t>(source) + 1];
      });
    });
    for (size_t i = 1; i < starts.size(); ++i) starts[i] += starts[i - 1];
    if (Stopped(stop)) return;
    // 2. The events, each source's in order.
    events_.reset(new TRelationEvent[static_cast<size_t>(starts.back())]);
    std::vector<int64_t> next(starts.begin(), starts.end() - 1);
    RunParts(threads, [&](int32_t part) {
      Walk([&](int32_t source, TRelationEvent event) {
        if (mine(source, part)) events_[static_cast<size_t>(next[static_cast<size_t>(source)]++)] = event;
      });
    });
    // 3. The lists.
    if (Stopped(stop)) return;
    RunParts(threads, [&](int32_t part) {
      TListMaker maker(*this);
      for (int32_t source = 0; source < sources; ++source) {
        if (mine(source, part)) maker.Make(source, starts[static_cast<size_t>(source)], starts[static_cast<size_t>(source) + 1]);
      }
    });
  }

 private:
  // Sources dealt to a thread at a time: neighbouring counters stay with one
  // thread.
  static constexpr int32_t kBlock = 16;

  // Every relation event, in the order of the one-by-one calls: emit(source,
  // event), the source a word element or words_ + a page element.
  template <typename Emit>
  void Walk(Emit&& emit) const {
    for (const TRelationRun& run : runs_) {
      const auto page = static_cast<uint32_t>(run.Page);
      const int32_t pageSource = words_ + run.Page;
      if (run.Listed) {
        emit(run.Begin, TRelationEvent{kToPage | kSetWeight | page, run.Weight});
        emit(pageSource, TRelationEvent{kSetWeight | static_cast<uint32_t>(run.Begin), run.Weight});
        continue;
      }
      for (int32_t p = run.Begin; p < run.End; ++p) {
        const int32_t from = elements_[static_cast<size_t>(p)];
        if (from < 0) continue;
        const float fromAnchor = anchors_[static_cast<size_t>(from)];
        if (fromAnchor == -1.0f) continue;
        for (int32_t q = p - 1; q >= run.Begin; --q) {
          const int32_t d = p - q;
          if (d > window_) break;
          const int32_t to = elements_[static_cast<size_t>(q)];
          if (to < 0 || to == from) continue;
          const float toAnchor = anchors_[static_cast<size_t>(to)];
          if (toAnchor == -1.0f || toAnchor == 0.0f || fromAnchor == 0.0f) continue;
          const float ratio = base_ / static_cast<float>(d);
          const float weight = ratio * ratio;
          emit(from, TRelationEvent{static_cast<uint32_t>(to), weight});
          emit(to, TRelationEvent{static_cast<uint32_t>(from), weight});
        }
        emit(from, TRelationEvent{kToPage | page, run.Weight});
        emit(pageSource, TRelationEvent{static_cast<uint32_t>(from), run.Weight});
      }
    }
  }

  // One thread's maker of lists, with its scratch: per target element, the
  // last source that met it (plus one) and its node there.
  class TListMaker {
   public:
    explicit TListMaker(TRelationBatch& batch)
        : batch_(batch), slots_{std::vector<TSlot>(static_cast<size_t>(batch.words_)),
                                std::vector<TSlot>(static_cast<size_t>(batch.pages_))} {}

    void Make(int32_t source, int64_t first, int64_t end) {
      const bool fromWord = source < batch_.words_;
      const auto stamp = static_cast<uint32_t>(source) + 1;
      int32_t order[2] = {-1, -1};  // the target layers in the order of their lists
      int32_t lists = 0;
      for (int64_t e = first; e < end; ++e) {
        const TRelationEvent& event = batch_.events_[static_cast<size_t>(e)];
        const int32_t layer = (event.Target & kToPage) != 0 ? TIContextMS::kPageLayer : TIContextMS::kWordLayer;
        const auto target = static_cast<int32_t>(event.Target & kTargetMask);
        TSlot& slot = slots_[layer][static_cast<size_t>(target)];
        std::vector<float>& weights = weights_[layer];
        if (slot.Stamp != stamp) {
          if (targets_[layer].empty()) order[lists++] = layer;
          slot = TSlot{stamp, static_cast<int32_t>(targets_[layer].size())};
          targets_[layer].push_back(target);
          weights.push_back(event.Weight);
          continue;
        }
        float& weight = weights[static_cast<size_t>(slot.Node)];
        if ((event.Target & kSetWeight) != 0) {
          weight = event.Weight;
        } else if (fromWord && layer == TIContextMS::kWordLayer) {
          weight = GrownWordWeight(weight, event.Weight);
        } else {
          weight = GrownPageWeight(weight, event.Weight);
        }
      }
      const TASNAddress address = fromWord ? TASNAddress{TIContextMS::kWordLayer, source}
                                           : TASNAddress{TIContextMS::kPageLayer, source - batch_.words_};
      for (int32_t i = 0; i < lists; ++i) {
        const int32_t layer = order[i];
        batch_.network_.AddRelationRun(address, layer, targets_[layer], std::move(weights_[layer]), scratch_);
        targets_[layer].clear();
        weights_[layer] = {};
      }
    }

   private:
    struct TSlot {
      uint32_t Stamp = 0;
      int32_t Node = 0;
    };
    TRelationBatch& batch_;
    std::vector<TSlot> slots_[2];
    std::vector<int32_t> targets_[2];
    std::vector<float> weights_[2];
    std::vector<uint64_t> scratch_;
  };

  TIASN& network_;
  const std::vector<int32_t>& elements_;
  const std::vector<TRelationRun>& runs_;
  const std::vector<float> anchors_;
  const int32_t words_;
  const int32_t pages_;
  const int32_t window_;
  const float base_;
  std::unique_ptr<TRelationEvent[]> events_;
};

}  // namespace

int32_t TIContextMS::WordElementOf(int32_t wordId, int16_t flags) {
  const int32_t element = wordIds_.Find(wordId);
  return element >= 0 ? element : NewWordElement(wordId, AnchorOfFlags(flags));
}

int32_t TIContextMS::BuildingPage(int32_t indexFile) {
  const int32_t record = files_.Find(indexFile);
  if (record < 0) return -1;
  const TFileRange& range = files_.Record(record);
  if (range.Count < 1) return -1;
  const int32_t page = ValidatePageElement(range.First);
  if (page < 0 || Anchor(kPageLayer, page) == -1.0f) return -1;  // a deleted page takes no relations
  return page;
}

void TIContextMS::AddWordsSearch(const TParsingText& parsingText) {
  Trace("TIContextMS.AddWordsSearch (TParsingText)");
  for (int32_t paragraph = 0; paragraph < parsingText.ParagraphCount; ++paragraph) {
    const SentenceRange sentences = SentencesOf(parsingText, paragraph);
    for (int32_t s = sentences.First; s < sentences.End; ++s) {
      const SentenceRange words = WordsOf(parsingText, s);
      for (int32_t w = words.First; w < words.End; ++w) {
        const TParsingWord& word = parsingText.Word(w);
        WordElementOf(word.WordId, word.Flags);
      }
    }
  }
  Trace("TIContextMS.AddWordsSearch end");
}

void TIContextMS::AddParagraphRelations(const TParsingText& parsingText, int32_t paragraph, int32_t indexFile,
                                        float pageWeight) {
  const int32_t page = BuildingPage(indexFile);
  if (page < 0) return;
  const TASNAddress pageAddress{kPageLayer, page};
  TASNElement* pageElement = network_->GetElement(pageAddress);
  const SentenceRange sentences = SentencesOf(parsingText, paragraph);
  TRelationPosition position;
  TRelationPosition reverse;
  for (int32_t s = sentences.First; s < sentences.End; ++s) {
    const SentenceRange words = WordsOf(parsingText, s);
    sentence_.clear();
    for (int32_t w = words.First; w < words.End; ++w) {
      const TParsingWord& word = parsingText.Word(w);
      sentence_.push_back(WordElementOf(word.WordId, word.Flags));
    }
    const auto n = static_cast<int32_t>(sentence_.size());
    for (int32_t p = 0; p < n; ++p) {
      const int32_t from = sentence_[p];
      if (from < 0) continue;
      const TASNAddress fromAddress{kWordLayer, from};
      TASNElement* fromElement = network_->GetElement(fromAddress);
      const float fromAnchor = fromElement->GetAnchor();
      if (fromAnchor == -1.0f) continue;

      // Word-word relations with the words before it in the window.
      for (int32_t q = p - 1; q >= 0; --q) {
        const int32_t d = p - q;
        if (d > coWindow_) break;
        const float ratio = coBase_ / static_cast<float>(d);
        const float weight = ratio * ratio;
        const int32_t to = sentence_[q];
        if (to < 0) continue;
        const float toAnchor = Anchor(kWordLayer, to);
        if (toAnchor == -1.0f || toAnchor == 0.0f || fromAnchor == 0.0f) continue;
        const TASNAddress toAddress{kWordLayer, to};
        if (!network_->FindOrSetRelation(fromAddress, toAddress, position, weight)) {
          network_->SetRelation(toAddress, fromAddress, reverse, weight);
        } else {
          const float grown = GrownWordWeight(fromElement->GetRelationWeight(position), weight);
          fromElement->SetRelationWeight(position, grown);
          network_->FindRelation(toAddress, fromAddress, reverse);
          network_->GetElement(toAddress)->SetRelationWeight(reverse, grown);
        }
      }

      // The word-page relation.
      if (!network_->FindOrSetRelation(fromAddress, pageAddress, position, pageWeight)) {
        network_->SetRelation(pageAddress, fromAddress, reverse, pageWeight);
      } else {
        const float grown = GrownPageWeight(fromElement->GetRelationWeight(position), pageWeight);
        fromElement->SetRelationWeight(position, grown);
        network_->FindRelation(pageAddress, fromAddress, reverse);
        pageElement->SetRelationWeight(reverse, grown);
      }
    }
  }
}

void TIContextMS::AddTitleMSPage(const TParsingText& parsingText, int32_t paragraph, int32_t indexFile) {
  Trace("TIContextMS.AddTitleMSPage (TParsingText, IndexFile: " + IntText(indexFile) + ")");
  AddParagraphRelations(parsingText, paragraph, indexFile, kTitleWeight);
  Trace("TIContextMS.AddTitleMSPage end");
}

void TIContextMS::AddAnnotateMSPage(const TParsingText& parsingText, int32_t paragraph, int32_t indexFile) {
  Trace("TIContextMS.AddAnnotateMSPage (TParsingText, IndexFile: " + IntText(indexFile) + ")");
  AddParagraphRelations(parsingText, paragraph, indexFile, kAnnotationWeight);
  Trace("TIContextMS.AddAnnotateMSPage end");
}

void TIContextMS::AddUrlMSPage(const TParsingText& parsingText, int32_t paragraph, int32_t indexFile,
                               const TNNKeys& words, float weight) {
  Trace("TIContextMS.AddUrlMSPage (TParsingText, IndexFile: " + IntText(indexFile) + ")");
  const int32_t page = BuildingPage(indexFile);
  const SentenceRange sentences = SentencesOf(parsingText, paragraph);
  const bool walk = page >= 0 && paragraph >= 0 && paragraph < parsingText.ParagraphCount;
  if (walk) {
    // The address words that the document's word list holds.
    for (int32_t s = sentences.First; s < sentences.End; ++s) {
      const SentenceRange range = WordsOf(parsingText, s);
      for (int32_t w = range.First; w < range.End; ++w) {
        const TParsingWord& word = parsingText.Word(w);
        const bool listed =
            std::any_of(words.begin(), words.end(), [&](const TNNKey& key) { return key.Id == word.WordId; });
        if (listed) WordElementOf(word.WordId, word.Flags);
      }
    }
  }
  // The rest of the word list gets elements (after the address words, in
  // list order), and every listed word's page relations become the document
  // weight. One walk does both: an entry's relations touch no element that a
  // later entry adds.
  if (page >= 0) {
    const TASNAddress pageAddress{kPageLayer, page};
    TRelationPosition position;
    TRelationPosition reverse;
    for (const TNNKey& key : words) {
      int32_t element = wordIds_.Find(key.Id);
      if (element < 0 && walk) element = NewWordElement(key.Id, 1.0f);
      if (element < 0 || Anchor(kWordLayer, element) == -1.0f) continue;
      const TASNAddress wordAddress{kWordLayer, element};
      if (!network_->FindOrSetRelation(wordAddress, pageAddress, position, weight)) {
        network_->SetRelation(pageAddress, wordAddress, reverse, weight);
      } else {
        network_->GetElement(wordAddress)->SetRelationWeight(position, weight);
        network_->FindRelation(pageAddress, wordAddress, reverse);
        network_->GetElement(pageAddress)->SetRelationWeight(reverse, weight);
      }
    }
  }
  Trace("TIContextMS.AddUrlMSPage end");
}

bool TIContextMS::HoldsNoRelation() const {
  for (const int32_t layer : {kWordLayer, kPageLayer}) {
    const TASNLayer* elements = network_->GetLayer(layer);
    const int32_t count = elements ? elements->GetCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
      const TASNElement* element = network_->GetElement(TASNAddress{static_cast<int8_t>(layer), i});
      if (element && element->GetRelationListCount() > 0) return false;
    }
  }
  return true;
}

void TIContextMS::AddPages(const TParsingText& parsingText, const std::vector<TPageFeed>& documents,
                           int32_t threads, const std::atomic<bool>* stop) {
  if (network_->OrganizationData() == TOrganizationData::cAVL && HoldsNoRelation()) {
    AddPagesInBatch(parsingText, documents, std::max(threads, 1), stop);
    return;
  }
  const TNNKeys none;
  for (const TPageFeed& document : documents) {
    if (Stopped(stop)) return;
    AddFile(document.File);
    if (document.Title < 0) continue;
    AddTitleMSPage(parsingText, document.Title, document.File);
    AddAnnotateMSPage(parsingText, document.Annotation, document.File);
    AddUrlMSPage(parsingText, document.Address, document.File, document.Words ? *document.Words : none,
                 document.Weight);
  }
}

void TIContextMS::AddPagesInBatch(const TParsingText& parsingText, const std::vector<TPageFeed>& documents,
                                  int32_t threads, const std::atomic<bool>* stop) {
  Trace("TIContextMS.AddPages (" + IntText(static_cast<int64_t>(documents.size())) + " documents, " +
        IntText(threads) + " threads)");
  // 1. The pages and word elements, made in the order AddFile and the
  // AddTitleMSPage, AddAnnotateMSPage and AddUrlMSPage calls make them, and
  // the relations those calls would make, in their order.
  std::vector<int32_t> elements;
  std::vector<TRelationRun> runs;
  std::unordered_map<int32_t, int32_t> made;  // word id -> element
  auto registered = [&](int32_t wordId) {
    const auto found = made.find(wordId);
    if (found != made.end()) return found->second;
    const int32_t element = wordIds_.Find(wordId);
    if (element >= 0) made.emplace(wordId, element);
    return element;
  };
  auto elementOf = [&](int32_t wordId, int16_t flags) {
    int32_t element = registered(wordId);
    if (element < 0) {
      element = NewWordElement(wordId, AnchorOfFlags(flags));
      if (element >= 0) made.emplace(wordId, element);
    }
    return element;
  };
  const TNNKeys none;
  for (const TPageFeed& document : documents) {
    AddFile(document.File);
    if (document.Title < 0) continue;
    const int32_t page = BuildingPage(document.File);
    if (page < 0) continue;
    for (const auto& [paragraph, weight] :
         {std::pair{document.Title, kTitleWeight}, std::pair{document.Annotation, kAnnotationWeight}}) {
      const SentenceRange sentences = SentencesOf(parsingText, paragraph);
      for (int32_t s = sentences.First; s < sentences.End; ++s) {
        const SentenceRange words = WordsOf(parsingText, s);
        const auto begin = static_cast<int32_t>(elements.size());
        for (int32_t w = words.First; w < words.End; ++w) {
          const TParsingWord& word = parsingText.Word(w);
          elements.push_back(elementOf(word.WordId, word.Flags));
        }
        runs.push_back(TRelationRun{page, begin, static_cast<int32_t>(elements.size()), weight, false});
      }
    }
    const TNNKeys& listed = document.Words ? *document.Words : none;
    const bool walk = document.Address >= 0 && document.Address < parsingText.ParagraphCount;
    if (walk) {
      const SentenceRange sentences = SentencesOf(parsingText, document.Address);
      for (int32_t s = sentences.First; s < sentences.End; ++s) {
        const SentenceRange range = WordsOf(parsingText, s);
        for (int32_t w = range.First; w < range.End; ++w) {
          const TParsingWord& word = parsingText.Word(w);
          if (std::any_of(listed.begin(), listed.end(), [&](const TNNKey& key) { return key.Id == word.WordId; })) {
            elementOf(word.WordId, word.Flags);
          }
        }
      }
    }
    for (const TNNKey& key : listed) {
      int32_t element = registered(key.Id);
      if (element < 0 && walk) {
        element = NewWordElement(key.Id, 1.0f);
        if (element >= 0) made.emplace(key.Id, element);
      }
      if (element < 0 || Anchor(kWordLayer, element) == -1.0f) continue;
      runs.push_back(TRelationRun{page, element, element, document.Weight, true});
    }
  }

  // 2. The relations, in one batch.
  if (Stopped(stop)) return;
  std::vector<float> anchors(static_cast<size_t>(WordElementCount()));
  for (size_t e = 0; e < anchors.size(); ++e) anchors[e] = Anchor(kWordLayer, static_cast<int32_t>(e));
  const TASNLayer* pageLayer = network_->GetLayer(kPageLayer);
  TRelationBatch batch(*network_, elements, runs, std::move(anchors), pageLayer ? pageLayer->GetCount() : 0,
                       coWindow_, coBase_);
  batch.Insert(threads, stop);
  Trace("TIContextMS.AddPages end");
}

}  // namespace kestrune
