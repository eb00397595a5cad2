// TITextParsing: a large text read in ranges of paragraphs by several
// threads, and the ranges' tokens placed into the result in text order.
//
// What a token reads as depends on its text and on the dictionary's words;
// while a parse runs the dictionary only gains words, each added with a text
// and no lexeme, and such a word changes the readings of the texts equal to
// its own when letter case is folded, and of no other (the look-up memo
// relies on the same). So the workers look every distinct text up once in
// the dictionary as it was before the parse, without changing it; the
// placing, in text order, takes those readings for every token whose text
// folds like no word added so far, and looks the others up as a single pass
// does (adding the words the dictionary lacks), and so makes the same words,
// in the same order, with the same ids.
#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>

#include "language/text_parsing.h"
#include "language/word_lookup_memo.h"

namespace kestrune {

void TITextParsing::TRangeWork::Clear() {
  SentenceCounts.clear();
  Sentences.clear();
  Entries.clear();
  Texts.clear();
  Chars.clear();
  Readings.clear();
  Slots.clear();
  Hashes.clear();
}

bool TITextParsing::ParseInRanges(int32_t& paragraphCount) {
  rangesRead_ = 1;
  if (threads_ <= 1 || length_ < parallelThreshold_) return false;
  // The paragraphs, as the single pass meets them.
  paragraphs_.clear();
  const size_t lineCount = lines_.size();
  bool inQuery = false;
  for (size_t k = 0; k < lineCount;) {
    if (lines_[k].Blank()) {
      ++k;
      continue;
    }
    if (lines_[k].Start >= queryPosition_) inQuery = true;
    size_t last = k;
    while (last + 1 < lineCount && !lines_[last + 1].Blank() && !lines_[last + 1].ParagraphStart) ++last;
    paragraphs_.push_back({static_cast<int32_t>(k), static_cast<int32_t>(last), inQuery});
    k = last + 1;
  }
  const size_t count = paragraphs_.size();
  const size_t most = std::min(static_cast<size_t>(threads_), count);
  if (most < 2 || !dictionary_->PrepareConcurrentSearch()) return false;

  // Ranges of about equal length: range r begins at the first paragraph that
  // begins r/most of the way through the text or later.
  const int64_t origin = lines_[static_cast<size_t>(paragraphs_.front().First)].Start;
  const int64_t total = int64_t{lines_[static_cast<size_t>(paragraphs_.back().Last)].End} - origin + 1;
  std::vector<size_t> cuts{0};
  for (size_t p = 1; p < count && cuts.size() < most; ++p) {
    const int64_t before = lines_[static_cast<size_t>(paragraphs_[p].First)].Start - origin;
    if (before * static_cast<int64_t>(most) >= total * static_cast<int64_t>(cuts.size())) cuts.push_back(p);
  }
  cuts.push_back(count);
  const size_t ranges = cuts.size() - 1;
  while (ranges_.size() < ranges) ranges_.push_back(std::make_unique<TRangeWork>());
  while (workers_.size() + 1 < ranges) workers_.push_back(std::make_unique<TITextParsing>());

  // Range 0 is read here, the others on threads of their own; a range whose
  // thread cannot start is read here too.
  std::vector<std::exception_ptr> failures(ranges);
  std::vector<std::thread> threads;
  std::vector<size_t> here{0};
  for (size_t r = 1; r < ranges; ++r) {
    TITextParsing& worker = *workers_[r - 1];
    worker.TakeSettings(*this);
    auto read = [this, &worker, &cuts, &failures, r] {
      try {
        worker.ReadRange(*this, cuts[r], cuts[r + 1], *ranges_[r]);
      } catch (...) {
        failures[r] = std::current_exception();
      }
    };
    try {
      threads.emplace_back(read);
    } catch (const std::system_error&) {
      here.push_back(r);
    }
  }
  for (const size_t r : here) {
    try {
      TITextParsing& reader = r == 0 ? *this : *workers_[r - 1];
      reader.ReadRange(*this, cuts[r], cuts[r + 1], *ranges_[r]);
    } catch (...) {
      failures[r] = std::current_exception();
    }
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }

  // The placing, in text order.
  addedFollowed_ = dictionary_->Count();
  rangeCount_ = ranges;
  int32_t paragraph = 0;
  for (size_t r = 0; r < ranges; ++r) {
    if (!StopSeen()) PlaceRange(r, cuts[r], paragraph);
    // A large text's tables are not kept for the next parse.
    ranges_[r] = std::make_unique<TRangeWork>();
  }
  paragraphCount = paragraph;
  rangesRead_ = static_cast<int32_t>(ranges);
  return true;
}

void TITextParsing::ReadRange(const TITextParsing& owner, size_t first, size_t end, TRangeWork& work) {
  work.Clear();
  const std::vector<TParagraphLines>& paragraphs = owner.paragraphs_;
  // A worker copies the range's lines; the owner reads its own.
  int32_t base = 0;
  if (this != &owner) {
    text_ = owner.text_;
    length_ = owner.length_;
    base = paragraphs[first].First;
    lines_.assign(owner.lines_.begin() + base, owner.lines_.begin() + paragraphs[end - 1].Last + 1);
  }
  for (size_t p = first; p < end; ++p) {
    const TParagraphLines& lines = paragraphs[p];
    inQuery_ = lines.InQuery;
    JoinParagraph(static_cast<size_t>(lines.First - base), static_cast<size_t>(lines.Last - base));
    mapCursor_ = 0;
    const size_t before = work.Sentences.size();
    int32_t pos = 0;
    while (pos != used_) {
      const int32_t start = pos;
      while (!FindSentenceEnd(pos)) {
      }
      ReadRangeSentence(start, pos, work);
    }
    work.SentenceCounts.push_back(static_cast<uint32_t>(work.Sentences.size() - before));
  }
  inQuery_ = false;
  used_ = 0;
  mapCount_ = 0;
  if (this != &owner) {
    text_ = nullptr;
    length_ = 0;
    lines_.clear();
  }
}

void TITextParsing::ReadRangeSentence(int32_t s0, int32_t e0, TRangeWork& work) {
  TRangeWork::TSentence sentence;
  sentence.Start = MapPosition(s0) + 1;
  sentence.FirstEntry = static_cast<uint32_t>(work.Entries.size());
  CollectTokens(s0, e0);
  // The entry of one token; 0 when the token is dropped.
  auto add = [this, &work](int32_t bp, int32_t length) -> uint16_t {
    TTokenForm token;
    if (!ReadToken(bp, length, token)) return 0;
    TRangeWork::TEntry entry;
    entry.Text = RangeText(token.Text, work);
    entry.Start = token.Start;
    entry.Length = token.Length;
    entry.Flags = token.Flags;
    entry.LanguageWord = token.LanguageWord;
    entry.Spanned = token.Spanned;
    work.Entries.push_back(entry);
    return 1;
  };
  for (const TToken& token : tokens_) {
    if (token.Hyphen == 0) {
      add(token.Start, token.End - token.Start + 1);
      continue;
    }
    // Both ways of reading a hyphenated token; the placing chooses.
    LowerWholeToken(token);
    const size_t mark = work.Entries.size();
    TRangeWork::TEntry hyphen;
    hyphen.Hyphen = true;
    hyphen.Text = RangeText(lookup_, work);
    work.Entries.push_back(hyphen);
    // The parts' spans are read from where the whole token's began.
    const int32_t cursor = mapCursor_;
    const uint16_t whole = add(token.Start, token.End - token.Start + 1);
    mapCursor_ = cursor;
    uint16_t parts = add(token.Start, token.Hyphen - token.Start);
    parts += add(token.Hyphen, 1);
    parts += add(token.Hyphen + 1, token.End - token.Hyphen);
    work.Entries[mark].Start = whole;
    work.Entries[mark].Length = parts;
  }
  sentence.EntryCount = static_cast<uint32_t>(work.Entries.size() - sentence.FirstEntry);
  sentence.Length = MapPosition(e0) - sentence.Start + 1;
  work.Sentences.push_back(sentence);
}

int32_t TITextParsing::RangeText(std::u16string_view text, TRangeWork& work) {
  uint32_t key = 2166136261u;  // FNV-1a over the units
  for (const char16_t unit : text) key = (key ^ unit) * 16777619u;
  if ((work.Texts.size() + 1) * 2 > work.Slots.size()) {
    work.Slots.assign(std::max<size_t>(1024, work.Slots.size() * 2), 0);
    const size_t mask = work.Slots.size() - 1;
    for (size_t t = 0; t < work.Texts.size(); ++t) {
      size_t slot = work.Texts[t].Key & mask;
      while (work.Slots[slot] != 0) slot = (slot + 1) & mask;
      work.Slots[slot] = static_cast<int32_t>(t) + 1;
    }
  }
  const size_t mask = work.Slots.size() - 1;
  size_t slot = key & mask;
  for (; work.Slots[slot] != 0; slot = (slot + 1) & mask) {
    const int32_t known = work.Slots[slot] - 1;
    const TRangeWork::TText& entry = work.Texts[static_cast<size_t>(known)];
    if (entry.Key == key && std::u16string_view(work.Chars).substr(entry.First, entry.Length) == text) return known;
  }
  const int32_t id = static_cast<int32_t>(work.Texts.size());
  work.Slots[slot] = id + 1;
  TRangeWork::TText entry;
  entry.Key = key;
  entry.First = static_cast<uint32_t>(work.Chars.size());
  entry.Length = static_cast<uint32_t>(text.size());
  work.Chars.append(text);
  entry.Hash = TWordLookupMemo::FoldedHash(TIWordDictionary::StorableText(text));
  entry.Found = dictionary_->SearchConcurrent(text, variants_, scratch_, stemHeads_);
  entry.FirstReading = static_cast<uint32_t>(work.Readings.size());
  if (entry.Found > 0) work.Readings.insert(work.Readings.end(), variants_.begin(), variants_.begin() + entry.Found);
  int32_t& last = work.Hashes.try_emplace(entry.Hash, -1).first->second;
  entry.NextSameHash = last;
  last = id;
  work.Texts.push_back(entry);
  return id;
}

void TITextParsing::FollowAddedWords(size_t from) {
  const int32_t count = dictionary_->Count();
  if (count == addedFollowed_) return;
  auto staleAll = [this, from] {
    for (size_t r = from; r < rangeCount_; ++r) {
      for (TRangeWork::TText& text : ranges_[r]->Texts) text.Stale = true;
    }
  };
  if (count < addedFollowed_) staleAll();
  for (; addedFollowed_ < count; ++addedFollowed_) {
    const TWDWord* word = dictionary_->GetWord(addedFollowed_);
    const std::u16string text = word != nullptr ? word->GetStoredText() : std::u16string();
    // A word without text, or of a lexeme, may change any reading.
    if (text.empty() || word->GetGroup() >= 0) {
      staleAll();
      continue;
    }
    const uint64_t hash = TWordLookupMemo::FoldedHash(text);
    for (size_t r = from; r < rangeCount_; ++r) {
      TRangeWork& work = *ranges_[r];
      const auto found = work.Hashes.find(hash);
      if (found == work.Hashes.end()) continue;
      for (int32_t t = found->second; t >= 0; t = work.Texts[static_cast<size_t>(t)].NextSameHash) {
        work.Texts[static_cast<size_t>(t)].Stale = true;
      }
    }
  }
  addedFollowed_ = count;
}

void TITextParsing::PlaceRange(size_t current, size_t first, int32_t& paragraph) {
  TRangeWork& work = *ranges_[current];
  // The readings of a text: kept ones while no word added since may have
  // changed them; else looked up again, and kept when that added no word.
  // `search` looks up as the hyphen test does, else as a token does.
  auto readings = [this, &work, current](TRangeWork::TText& text, bool search, int16_t flags) {
    const std::u16string_view view = std::u16string_view(work.Chars).substr(text.First, text.Length);
    if (text.Found > 0 && !text.Stale) {
      if (variants_.size() < static_cast<size_t>(text.Found)) variants_.resize(static_cast<size_t>(text.Found));
      std::copy_n(work.Readings.begin() + text.FirstReading, text.Found, variants_.begin());
      return text.Found;
    }
    if (text.Found == 0 && !text.Stale && search) return 0;
    const int32_t before = dictionary_->Count();
    const int32_t found = search ? dictionary_->Search(view, variants_, 0, scratch_) : LookUp(view, flags);
    if (dictionary_->Count() == before) {
      text.Found = found;
      text.Stale = false;
      text.FirstReading = static_cast<uint32_t>(work.Readings.size());
      if (found > 0) work.Readings.insert(work.Readings.end(), variants_.begin(), variants_.begin() + found);
    } else {
      FollowAddedWords(current);
    }
    return found;
  };
  auto place = [this, &work, &readings, current](const TRangeWork::TEntry& entry, int32_t sentenceIndex) {
    TRangeWork::TText& text = work.Texts[static_cast<size_t>(entry.Text)];
    TTokenForm token;
    token.Text = std::u16string_view(work.Chars).substr(text.First, text.Length);
    token.Flags = entry.Flags;
    token.LanguageWord = entry.LanguageWord;
    token.Spanned = entry.Spanned;
    token.Start = entry.Start;
    token.Length = entry.Length;
    const int32_t found = readings(text, false, entry.Flags);
    PlaceToken(token, found, sentenceIndex);
    if (ianwWord_) FollowAddedWords(current);
  };
  size_t next = 0;  // the range's next sentence
  for (size_t p = 0; p < work.SentenceCounts.size(); ++p) {
    if (!inQuery_ && paragraphs_[first + p].InQuery) {
      inQuery_ = true;
      queryWord_ = result_.WordCount;
    }
    TParsingParagraph& record = result_.Paragraph(paragraph);
    record = TParsingParagraph();
    for (uint32_t s = 0; s < work.SentenceCounts[p]; ++s, ++next) {
      const TRangeWork::TSentence& read = work.Sentences[next];
      const int32_t index = result_.SentenceCount;
      result_.ReserveSentences(int64_t{index} + 1);
      result_.Sentence(index) = TParsingSentence();
      if (record.SentenceCount == 0) record.FirstSentence = index;
      ++record.SentenceCount;
      result_.Sentence(index).Start = read.Start;
      const TRangeWork::TEntry* entry = work.Entries.data() + read.FirstEntry;
      const TRangeWork::TEntry* const end = entry + read.EntryCount;
      while (entry != end) {
        if (!entry->Hyphen) {
          place(*entry++, index);
          continue;
        }
        // A hyphenated token stays whole when the dictionary knows it now.
        const int32_t found = readings(work.Texts[static_cast<size_t>(entry->Text)], true, 0);
        const int32_t wholeEntries = entry->Start;
        const int32_t parts = entry->Length;
        ++entry;
        const TRangeWork::TEntry* chosen = found > 0 ? entry : entry + wholeEntries;
        const int32_t chosenCount = found > 0 ? wholeEntries : parts;
        for (int32_t i = 0; i < chosenCount; ++i) place(chosen[i], index);
        entry += wholeEntries + parts;
      }
      TParsingSentence& placed = result_.Sentence(index);
      placed.Length = read.Length;
      placed.Empty = placed.WordCount == 0 ? 1 : 0;
      ++result_.SentenceCount;
    }
    if (record.SentenceCount > 0) ++paragraph;
  }
}

}  // namespace kestrune
