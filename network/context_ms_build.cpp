// Building the context model from parsed results: word elements for the words
// of the titles, annotations and addresses, word-word relations within a
// window of two words, and word-page relations to each document's page.
// Every weight is a single; a relation's growth is computed in extended
// precision and rounded once, the rest in single precision, in the order
// written here.
#include <algorithm>
#include <exception>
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

// The relation From -> To takes a sentence's weight: made with it, or grown
// from its own weight; Grow gives the new weight of an old one.
template <typename Grow>
void GrowRelation(TIASN& network, const TASNAddress& from, const TASNAddress& to, float weight, Grow grow) {
  TRelationPosition position;
  if (!network.FindOrSetRelation(from, to, position, weight)) return;
  TASNElement* element = network.GetElement(from);
  element->SetRelationWeight(position, grow(element->GetRelationWeight(position)));
}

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
                           int32_t threads) {
  if (threads > 1 && network_->OrganizationData() == TOrganizationData::cAVL && HoldsNoRelation()) {
    AddPagesInParallel(parsingText, documents, threads);
    return;
  }
  const TNNKeys none;
  for (const TPageFeed& document : documents) {
    AddFile(document.File);
    if (document.Title < 0) continue;
    AddTitleMSPage(parsingText, document.Title, document.File);
    AddAnnotateMSPage(parsingText, document.Annotation, document.File);
    AddUrlMSPage(parsingText, document.Address, document.File, document.Words ? *document.Words : none,
                 document.Weight);
  }
}

void TIContextMS::AddPagesInParallel(const TParsingText& parsingText, const std::vector<TPageFeed>& documents,
                                     int32_t threads) {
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

  // 2. The relations: each thread walks them all and inserts those whose
  // source is its own element, word or page. Every relation is made in both
  // directions with one weight and grown the same way on both sides, so
  // each side's copy of the old weight is the other's.
  std::vector<float> anchors(static_cast<size_t>(WordElementCount()));
  for (size_t e = 0; e < anchors.size(); ++e) anchors[e] = Anchor(kWordLayer, static_cast<int32_t>(e));
  auto work = [&](int32_t part) {
    auto mine = [part, threads](int32_t element) { return element % threads == part; };
    TIASN& network = *network_;
    TRelationPosition position;
    for (const TRelationRun& run : runs) {
      const TASNAddress pageAddress{kPageLayer, run.Page};
      const bool pageMine = mine(run.Page);
      if (run.Listed) {
        const TASNAddress wordAddress{kWordLayer, run.Begin};
        if (mine(run.Begin)) network.SetRelation(wordAddress, pageAddress, position, run.Weight);
        if (pageMine) network.SetRelation(pageAddress, wordAddress, position, run.Weight);
        continue;
      }
      const float pageWeight = run.Weight;
      auto growPage = [pageWeight](float old) { return GrownPageWeight(old, pageWeight); };
      for (int32_t p = run.Begin; p < run.End; ++p) {
        const int32_t from = elements[static_cast<size_t>(p)];
        if (from < 0) continue;
        const float fromAnchor = anchors[static_cast<size_t>(from)];
        if (fromAnchor == -1.0f) continue;
        const TASNAddress fromAddress{kWordLayer, from};
        const bool fromMine = mine(from);
        for (int32_t q = p - 1; q >= run.Begin; --q) {
          const int32_t d = p - q;
          if (d > coWindow_) break;
          const int32_t to = elements[static_cast<size_t>(q)];
          if (to < 0 || to == from) continue;
          const float toAnchor = anchors[static_cast<size_t>(to)];
          if (toAnchor == -1.0f || toAnchor == 0.0f || fromAnchor == 0.0f) continue;
          const bool toMine = mine(to);
          if (!fromMine && !toMine) continue;
          const float ratio = coBase_ / static_cast<float>(d);
          const float weight = ratio * ratio;
          auto grow = [weight](float old) { return GrownWordWeight(old, weight); };
          const TASNAddress toAddress{kWordLayer, to};
          if (fromMine) GrowRelation(network, fromAddress, toAddress, weight, grow);
          if (toMine) GrowRelation(network, toAddress, fromAddress, weight, grow);
        }
        if (fromMine) GrowRelation(network, fromAddress, pageAddress, pageWeight, growPage);
        if (pageMine) GrowRelation(network, pageAddress, fromAddress, pageWeight, growPage);
      }
    }
  };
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
  Trace("TIContextMS.AddPages end");
}

}  // namespace kestrune
