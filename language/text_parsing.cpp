// TITextParsing: settings, the parse driver, lines, paragraphs and sentences.
#include "language/text_parsing.h"

#include <algorithm>

#include "language/text_parsing_chars.h"
#include "platform/text.h"

namespace kestrune {

using namespace parsing;

namespace {

// Growth step of the joined paragraph buffer in JoinParagraph; the buffer kept between parses is 8
// steps, 65,536 units.
constexpr int32_t kBufferStep = 8192;
// The line map always has room for at least this many entries, so short paragraphs never resize
// it.
constexpr size_t kMinLineMap = 16;
// Starting size of the per-word working tables set up by the constructor.
constexpr size_t kWorkSize = 32;
// The joined buffer is kept between parses up to this many units.
constexpr size_t kKeptBuffer = 8 * kBufferStep;

// Stops at UINT16_MAX instead of wrapping, so a line with 70,000 leading spaces records 65,535
// spaces rather than a small count.
uint16_t SaturatedAdd(uint16_t count) { return count == UINT16_MAX ? count : static_cast<uint16_t>(count + 1); }

}  // namespace

// ---------------------------------------------------------------------------
// TPTProcessedParts

void TPTProcessedParts::SetValue(uint32_t value) {
  // Bits outside kAllBits are dropped first; OnChange fires only when the masked value differs
  // from the stored one.
  value &= kAllBits;
  if (value == value_) return;
  value_ = value;
  if (OnChange) OnChange(*this);
}

void TPTProcessedParts::Set(uint32_t bit, bool on) {
  // Nothing happens, and no event fires, when the bit already has the requested state.
  if (Get(bit) == on) return;
  if (on) {
    value_ |= 1u << bit;
  } else {
    value_ &= ~(1u << bit);
  }
  if (OnChange) OnChange(*this);
}

// ---------------------------------------------------------------------------
// Construction

TITextParsing::TITextParsing() {
  // Every change of processedParts_ is copied into workingParts_.
  processedParts_.OnChange = [this](TPTProcessedParts& parts) { workingParts_ = parts.Value(); };
  // The constructor fires no OnChange, so the copy is seeded here.
  workingParts_ = processedParts_.Value();
  tokens_.reserve(kWorkSize);
  variants_.resize(kWorkSize);
  scratch_.resize(kWorkSize);
  // Each scratch row gets 32 rule slots preset to -1, meaning no rule.
  for (TLavelAffixIndexes& level : scratch_) level.Rules.assign(kWorkSize, -1);
  case_.reserve(kWorkSize);
  // One weight per possible byte-sized language id, all starting at zero.
  languageWeights_.assign(256, 0);
  result_.EnsureTables();
}

void TITextParsing::TakeSettings(const TITextParsing& other) {
  // Copying from itself is skipped.
  if (&other == this) return;
  ianwWord_ = other.ianwWord_;
  allWords_ = other.allWords_;
  deleteLastNumeral_ = other.deleteLastNumeral_;
  deleteWordWithNumber_ = other.deleteWordWithNumber_;
  ignoreStopWord_ = other.ignoreStopWord_;
  processNewWords_ = other.processNewWords_;
  minimumWord_ = other.minimumWord_;
  numeralMacro_ = other.numeralMacro_;
  parallelWorking_ = other.parallelWorking_;
  useHash_ = other.useHash_;
  // Goes through SetValue so that OnChange fires and workingParts_ follows the new value.
  processedParts_.SetValue(other.processedParts_.Value());
  recognizeFormula_ = other.recognizeFormula_;
  recognizePathes_ = other.recognizePathes_;
  // The dictionary pointer is shared: both parsers then add words to the same dictionary.
  dictionary_ = other.dictionary_;
  useABBYY_ = other.useABBYY_;
  punctuation_ = other.punctuation_;
  syntax_ = other.syntax_;
}

TITextParsing::~TITextParsing() { Clear(); }

void TITextParsing::Clear() {
  result_.VariantCount = 0;
  result_.WordCount = 0;
  result_.SentenceCount = 0;
  result_.ParagraphCount = 0;
  languages_.clear();
  languagesCount_ = 0;
  sentencesCount_ = 0;
  countedWords_ = 0;
  distinctWords_ = 0;
  paragraphsCount_ = 0;
  linesCount_ = 0;
  dominantLanguage_ = 0;
  newWordsCount_ = 0;
  lineMap_.clear();
  mapCount_ = 0;
  used_ = 0;
  // The buffer's memory is released only above kKeptBuffer units; a smaller buffer is reused by
  // the next parse.
  if (buffer_.capacity() > kKeptBuffer) std::vector<char16_t>().swap(buffer_);
}

// ---------------------------------------------------------------------------
// The parse

int32_t TITextParsing::Parse(const char16_t* text, int32_t length) {
  // The previous parse's results are cleared even when this call then returns -1.
  Clear();
  stopped_ = false;
  if (dictionary_ == nullptr || text == nullptr || length <= 0) return -1;
  result_.EnsureTables();
  text_ = text;
  length_ = length;

  // Words this parse adds carry dictionary id 0.
  // (Only written when it differs, so that parsers sharing a dictionary do
  // not write it at once.)
  if (dictionary_->DictID() != 0) dictionary_->SetDictID(0);
  // The count before parsing; its difference with the count after parsing gives newWordsCount_.
  const int32_t startCount = dictionary_->Count();
  ResetWordSets();
  lookups_.Reset(*dictionary_);

  ReadLines();
  // Paragraph flags need the complete line list, so all lines are read first.
  MarkParagraphStarts();

  // Paragraphs: runs of text lines in which only the first has the flag.
  int32_t runs = 0;
  for (const TParsingLine& line : lines_) {
    if (!line.Blank() && line.ParagraphStart) ++runs;
  }
  // Counting the paragraph runs first lets the table grow once; it never shrinks here.
  if (result_.Paragraphs->size() < static_cast<size_t>(runs)) result_.Paragraphs->resize(static_cast<size_t>(runs));
  int32_t paragraph = 0;
  const size_t lineCount = lines_.size();
  inQuery_ = false;
  queryWord_ = INT32_MAX;
  // When ParseInRanges returns true, the loop starts at lineCount and runs zero times.
  const bool inRanges = ParseInRanges(paragraph);
  for (size_t k = inRanges ? lineCount : 0; k < lineCount;) {
    if (lines_[k].Blank()) {
      ++k;
      continue;
    }
    // The stop flag is polled only when the paragraph counter is a multiple of 256, including
    // before the first paragraph.
    if (paragraph % 256 == 0 && StopSeen()) break;
    // Start and queryPosition_ are both 1-based; the first paragraph starting at or after the
    // query position switches the query on and records how many words precede it.
    if (!inQuery_ && lines_[k].Start >= queryPosition_) {
      inQuery_ = true;
      queryWord_ = result_.WordCount;
    }
    size_t last = k;
    while (last + 1 < lineCount && !lines_[last + 1].Blank() && !lines_[last + 1].ParagraphStart) ++last;
    JoinParagraph(k, last);
    TParsingParagraph& record = result_.Paragraph(paragraph);
    // The record may hold a dropped paragraph's data, so it is reset before reuse.
    record = TParsingParagraph();
    mapCursor_ = 0;
    int32_t pos = 0;
    while (pos != used_) {
      const int32_t start = pos;
      // A false return moves pos forward and continues the search; true means the sentence ends at
      // pos. At the buffer's end it returns true with pos == used_, which ends the outer loop.
      while (!FindSentenceEnd(pos)) {
      }
      AddSentence(record, start, pos);
    }
    // A paragraph without sentences is dropped; the next one takes its record.
    if (record.SentenceCount > 0) ++paragraph;
    k = last + 1;
  }
  result_.ParagraphCount = paragraph;
  inQuery_ = false;

  // Word weighting is skipped after a stop.
  if (!StopSeen()) WeighWords();

  linesCount_ = static_cast<int32_t>(lineCount);
  lines_.clear();
  lineMap_.clear();
  mapCount_ = 0;
  used_ = 0;
  if (buffer_.capacity() > kKeptBuffer) std::vector<char16_t>().swap(buffer_);
  if (processNewWords_) newWordsCount_ = dictionary_->Count() - startCount;
  lookups_.Reset(*dictionary_);
  CountLanguages();
  if (parallelWorking_) TranslateDistinctWords();
  // The caller's text is not referenced after Parse returns.
  text_ = nullptr;
  length_ = 0;
  return 0;
}

namespace {
// The query settings of one parse, reset when it ends.
struct TQueryScope {
  int32_t& Position;
  TITextParsing::TTextReadings*& Kept;
  const TITextParsing::TTextReadings*& Given;
  // Runs on every exit, including exceptions, so a later plain Parse has no query (INT32_MAX) and
  // no readings.
  ~TQueryScope() {
    Position = INT32_MAX;
    Kept = nullptr;
    Given = nullptr;
  }
};
}  // namespace

int32_t TITextParsing::ParseWithQuery(std::u16string_view text, size_t queryStart, TTextReadings* kept) {
  const TQueryScope scope{queryPosition_, kept_, given_};
  // Converts the 0-based query start to the 1-based line positions: queryStart 10 gives 11. Values
  // of INT32_MAX or more mean no query paragraph.
  queryPosition_ = queryStart < static_cast<size_t>(INT32_MAX) ? static_cast<int32_t>(queryStart) + 1 : INT32_MAX;
  kept_ = kept;
  // The caller's readings are emptied before the parse fills them.
  if (kept_ != nullptr) *kept_ = TTextReadings();
  return Parse(text);
}

int32_t TITextParsing::ParseQueryOf(const TTextReadings& text, std::u16string_view query) {
  const TQueryScope scope{queryPosition_, kept_, given_};
  // Every paragraph is the query's.
  queryPosition_ = 1;
  given_ = &text;
  return Parse(query);
}

// ---------------------------------------------------------------------------
// Lines

void TITextParsing::ReadLines() {
  lines_.clear();
  const int32_t n = length_;
  // Text positions in this reader are 1-based.
  auto at = [this](int32_t p) { return text_[p - 1]; };
  int32_t pos = 1;
  while (pos <= n) {
    uint16_t tabs = 0;
    uint16_t spaces = 0;
    if (IsBlank(at(pos))) {
      while (pos <= n && IsBlank(at(pos))) {
        if (at(pos) == u' ') {
          spaces = SaturatedAdd(spaces);
        } else {
          // Any blank other than a space is counted as a tab.
          tabs = SaturatedAdd(tabs);
        }
        ++pos;
      }
      if (pos > n) {
        // Trailing blanks at the end of the text add one blank line, unless the last line is
        // already blank.
        if (lines_.empty() || !lines_.back().Blank()) {
          TParsingLine blank;
          blank.Tabs = tabs;
          blank.Spaces = spaces;
          lines_.push_back(blank);
        }
        break;
      }
    }
    const char16_t c = at(pos);
    if (IsLineBreak(c)) {
      TParsingLine blank;
      blank.Tabs = tabs;
      blank.Spaces = spaces;
      lines_.push_back(blank);
      // Here any two consecutive break characters count as one break, even LF LF: "\n\n" after a
      // blank run yields one blank line.
      pos += (pos + 1 <= n && IsLineBreak(at(pos + 1))) ? 2 : 1;
      continue;
    }
    TParsingLine line;
    line.Tabs = tabs;
    line.Spaces = spaces;
    line.Start = pos;
    int32_t q = pos;
    while (q <= n && !IsLineBreak(at(q))) ++q;
    int32_t end = q - 1;
    while (end > pos && IsBlank(at(end))) --end;
    line.End = end;
    line.EndsWithTerminator = IsTerminator(at(end)) ? 1 : 0;
    lines_.push_back(line);
    pos = q;
    if (q <= n) {
      // CR LF and LF CR are one break; CR CR and LF LF two.
      pos = (q + 1 <= n && IsLineBreak(at(q + 1)) && at(q + 1) != at(q)) ? q + 2 : q + 1;
    }
  }
  // The first line always starts a paragraph.
  if (!lines_.empty()) lines_[0].ParagraphStart = 1;
}

// The indentation levels L and H of the block of text lines from `first` up
// to the next blank line.
void TITextParsing::ComputeLevels(size_t first) {
  const size_t n = lines_.size();
  // The histogram is all zeros between calls.
  int32_t largest = -1;
  size_t k = first;
  for (; k < n && !lines_[k].Blank(); ++k) {
    const int32_t indentation = lines_[k].Indentation();
    // The histogram grows to the largest indentation seen; entries are counts of lines.
    if (static_cast<size_t>(indentation) >= histogram_.size()) histogram_.resize(static_cast<size_t>(indentation) + 1, 0);
    ++histogram_[static_cast<size_t>(indentation)];
    largest = std::max(largest, indentation);
  }
  lowLevel_ = 0;
  highLevel_ = 0;
  // A block running to the end of the text leaves both levels at 0.
  if (k < n) SetLevels(largest);  // a blank line closes the block
  // Clearing 0..largest restores the all-zero histogram; an empty block (largest -1) clears
  // nothing.
  std::fill(histogram_.begin(), histogram_.begin() + (largest + 1), 0);
}

void TITextParsing::SetLevels(int32_t largest) {
  const size_t n = lines_.size();
  // The bounds come from the number of lines in the whole text, not the block: with 80 lines, the
  // low level needs more than 10 lines and the high level more than 5.
  const int32_t lowBound = static_cast<int32_t>(n / 8);
  const int32_t highBound = static_cast<int32_t>(n / 16);
  for (int32_t i = 0; i <= largest; ++i) {
    if (histogram_[static_cast<size_t>(i)] > lowBound) {
      lowLevel_ = i;
      break;
    }
  }
  for (int32_t i = largest; i >= 0; --i) {
    if (histogram_[static_cast<size_t>(i)] > highBound) {
      highLevel_ = i;
      break;
    }
  }
  // A single dominant indentation gives no distinct low level.
  if (lowLevel_ == highLevel_) lowLevel_ = 0;
}

void TITextParsing::MarkParagraphStarts() {
  const size_t n = lines_.size();
  if (n == 0) return;
  ComputeLevels(0);
  for (size_t k = 1; k < n; ++k) {
    TParsingLine& line = lines_[k];
    const TParsingLine& previous = lines_[k - 1];
    // Levels are recomputed at each block that follows a blank line.
    if (!line.Blank() && previous.Blank()) ComputeLevels(k);
    const int32_t indentation = line.Indentation();
    bool start = false;
    if (line.Blank() || previous.Blank()) {
      start = true;
    } else if (previous.EndsWithTerminator && indentation > lowLevel_) {
      start = true;
    } else if (line.EndsWithTerminator && previous.EndsWithTerminator &&
               (indentation > lowLevel_ || (lowLevel_ == 0 && indentation >= highLevel_))) {
      start = true;
    } else if (text_[line.Start - 1] == u'-' && indentation > lowLevel_ && text_[previous.End - 1] != u':') {
      start = true;
    }
    line.ParagraphStart = start ? 1 : 0;
  }
}

// ---------------------------------------------------------------------------
// Joining a paragraph

void TITextParsing::JoinParagraph(size_t first, size_t last) {
  used_ = 0;
  mapCount_ = 0;
  // One extra entry holds the terminating BufferEnd of 0.
  if (lineMap_.size() < std::max(kMinLineMap, last - first + 2)) lineMap_.resize(std::max(kMinLineMap, last - first + 2));
  for (size_t k = first; k <= last; ++k) {
    const TParsingLine& line = lines_[k];
    const int32_t n = line.End - line.Start + 1;
    const int64_t size = static_cast<int64_t>(buffer_.size());
    // The +2 leaves room for the joining space. A short line grows the buffer by one step; a long
    // line rounds up: size 8192 and n 10000 give (8192+10002+8191)/8192*8192 = 24576.
    if (size <= int64_t{used_} + n + 2) {
      int64_t grown;
      if (n + 2 < kBufferStep) {
        grown = size + kBufferStep;
      } else {
        grown = (size + n + 2 + kBufferStep - 1) / kBufferStep * kBufferStep;
      }
      buffer_.resize(static_cast<size_t>(grown));
    }
    TLineMapEntry& entry = lineMap_[static_cast<size_t>(mapCount_)];
    // Delta is the text position minus the buffer offset, so MapPosition needs only one addition
    // per position.
    entry.Delta = line.Start - used_;
    std::copy(text_ + line.Start - 1, text_ + line.End, buffer_.begin() + used_);
    used_ += n;
    // A trailing dash after a word is dropped and the lines are joined without a space ("exam-" +
    // "ple" gives "example"); after a separator it stays and is followed by a space.
    if (buffer_[static_cast<size_t>(used_) - 1] == u'-' && used_ > 1) {
      // A dash after a word joins the word with the next line; a dash after
      // a separator is a dash.
      if (IsSeparator(buffer_[static_cast<size_t>(used_) - 2])) {
        buffer_[static_cast<size_t>(used_++)] = u' ';
      } else {
        --used_;
      }
    } else {
      buffer_[static_cast<size_t>(used_++)] = u' ';
    }
    entry.BufferEnd = used_;
    ++mapCount_;
    // A sentinel entry ends the map.
    lineMap_[static_cast<size_t>(mapCount_)].BufferEnd = 0;
  }
  while (used_ > 0 && IsBlank(buffer_[static_cast<size_t>(used_) - 1])) --used_;
}

// The text position of buffer position p (1-based): the first line whose
// buffer end is not below p holds it; positions past the last line use the
// last line. The cursor only moves forward within a paragraph.
int32_t TITextParsing::MapPosition(int32_t bufferPos) {
  while (mapCursor_ + 1 < mapCount_ && lineMap_[static_cast<size_t>(mapCursor_)].BufferEnd < bufferPos) ++mapCursor_;
  // Example: a line starting at text position 100 copied at buffer offset 20 has Delta 80, so
  // buffer position 21 maps to 21 + 80 - 1 = 100.
  return bufferPos + lineMap_[static_cast<size_t>(mapCursor_)].Delta - 1;
}

// ---------------------------------------------------------------------------
// Sentences

bool TITextParsing::FindSentenceEnd(int32_t& pos) const {
  const int32_t n = used_;
  // pos counts the buffer units already consumed; at the buffer's end the sentence ends there.
  if (n == 0 || pos == n) return true;
  int32_t t = std::max(pos, 0) + 1;
  while (t <= n && !IsTerminator(BufAt(t))) ++t;
  if (t > n) {
    pos = n;
    return true;
  }
  pos = t;
  if (t < n && !IsBlank(BufAt(t + 1))) {
    // Decimal points, abbreviations written without a blank and the inner
    // characters of a run of terminators end no sentence; the search goes on
    // after t, so a run of terminators can still end at its last character.
    return false;
  }
  // A single letter before the terminator: an initial.
  if (t > 2 && IsBlank(BufAt(t - 2)) && !IsDigit(BufAt(t - 1))) {
    pos = t + 1;
    return false;
  }
  int32_t q = t + 1;
  while (q <= n && IsBlank(BufAt(q))) ++q;
  if (q > n) return true;
  const char16_t c = BufAt(q);
  // A comma or a digit after the terminator continues the sentence.
  if (c == u',' || IsDigit(c)) {
    pos = q;
    return false;
  }
  if (!IsBaseSeparator(c)) {
    // A character equal to its own lower case, including a caseless one, continues the sentence;
    // an upper-case letter ends it.
    if (platform::WideCharLower(c) == c) {
      pos = q;
      return false;
    }
    return true;
  }
  if (c == u'-' && q < n) {
    int32_t r = q + 1;
    while (r <= n && (IsBlank(BufAt(r)) || BufAt(r) == u'-')) ++r;
    if (r <= n) {
      const char16_t d = BufAt(r);
      if (!IsSeparator(d) && !IsDigit(d) && platform::WideCharLower(d) == d) {
        pos = r + 1;
        return false;
      }
    }
    return true;
  }
  return true;
}

void TITextParsing::AddSentence(TParsingParagraph& paragraph, int32_t start, int32_t end) {
  const int32_t index = result_.SentenceCount;
  // The record is reserved and reset before SplitSentence fills it; SentenceCount rises only
  // afterwards.
  result_.ReserveSentences(int64_t{index} + 1);
  result_.Sentence(index) = TParsingSentence();
  if (paragraph.SentenceCount == 0) paragraph.FirstSentence = index;
  ++paragraph.SentenceCount;
  SplitSentence(start, end, index);
  TParsingSentence& sentence = result_.Sentence(index);
  sentence.Empty = sentence.WordCount == 0 ? 1 : 0;
  ++result_.SentenceCount;
}

}  // namespace kestrune
