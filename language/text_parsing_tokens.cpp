// TITextParsing: tokens of a sentence, their flags, dictionary look-up and
// filters.
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>

#include "core/base.h"
#include "language/text_parsing.h"
#include "language/text_parsing_chars.h"
#include "platform/text.h"

namespace kestrune {

using namespace parsing;

namespace {

// The code units of a combining mark (a non-spacing, enclosing or spacing
// mark, the variation selectors among them) at a position of `buffer`
// (0-based): 1, or 2 for one beyond the basic plane; 0 for any other
// character. A mark belongs to the character before it.
int32_t MarkLength(const std::vector<char16_t>& buffer, size_t at, size_t end) {
  // Positions past the sentence are never marks; `end` is 0-based and exclusive, so the last index
  // read is e0 - 1, the 1-based position e0.
  if (at >= end) return 0;
  UChar32 c = buffer[at];
  int32_t length = 1;
  // A surrogate pair is joined only when its trail unit lies before `end`; a lone or cut-off lead
  // unit is classified by itself and so yields 0.
  if (U16_IS_LEAD(c) && at + 1 < end && U16_IS_TRAIL(buffer[at + 1])) {
    c = U16_GET_SUPPLEMENTARY(c, buffer[at + 1]);
    length = 2;
  }
  const int8_t type = u_charType(c);
  return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK ? length : 0;
}

}  // namespace

// The number of code units of the run of marks that begins at 1-based position p, stopping at the
// first non-mark or at e0; 0 when p holds no mark.
int32_t TITextParsing::MarksAt(int32_t p, int32_t e0) const {
  int32_t length = 0;
  while (p + length <= e0) {
    // The 1-based position p + length is turned into a 0-based index for MarkLength; e.g. marks at
    // 5 and 6 before a letter at 7 give 2.
    const int32_t mark = MarkLength(buffer_, static_cast<size_t>(p + length) - 1, static_cast<size_t>(e0));
    if (mark == 0) break;
    length += mark;
  }
  // The result never reaches past e0, so p + result - 1 stays inside the sentence.
  return std::min(length, e0 - p + 1);
}

// s0 is the position just before the sentence's first character and e0 its last, both 1-based;
// tokens_ is rebuilt on every call, so a caller must read it before the next sentence.
void TITextParsing::CollectTokens(int32_t s0, int32_t e0) {
  tokens_.clear();
  // An empty paragraph or an empty sentence leaves tokens_ empty.
  if (e0 == 0 || e0 < s0) return;
  int32_t p = s0 + 1;
  while (true) {
    const int32_t ts = NextTokenStart(p, e0);
    if (ts > e0) break;
    int32_t hyphen = 0;
    const int32_t te = TokenEnd(ts, e0, hyphen);
    // Without punctuation_, a token made wholly of separators and digits is dropped here, unless
    // numerals are a processed part, in which case IsSeparatorOrDigitToken keeps every token.
    if (punctuation_ || !IsSeparatorOrDigitToken(ts, te)) tokens_.push_back({ts, te, hyphen});
    p = te + 1;
    if (p > e0) break;
  }
}

void TITextParsing::LowerWholeToken(const TToken& token) {
  // The whole token, hyphen included, is copied from the 1-based buffer and lower-cased into
  // lookup_; it is the text both the single pass and the range readers test to decide whether the
  // token stays whole.
  lookup_.assign(&buffer_[static_cast<size_t>(token.Start) - 1], static_cast<size_t>(token.End - token.Start + 1));
  platform::WideLowerCaseInPlace(lookup_.data(), lookup_.size());
}

// The single-pass counterpart of the range reading: the same tokens, but the hyphen choice is made
// at once against the dictionary as it stands now.
void TITextParsing::SplitSentence(int32_t s0, int32_t e0, int32_t sentenceIndex) {
  result_.Sentence(sentenceIndex).Start = MapPosition(s0) + 1;
  CollectTokens(s0, e0);
  result_.Sentence(sentenceIndex).WordCount = 0;
  for (const TToken& token : tokens_) {
    if (token.Hyphen != 0) {
      // A hyphenated word the dictionary knows stays whole; otherwise its
      // parts and the hyphen are tokens of their own.
      LowerWholeToken(token);
      // This search passes no flags, whereas LookUp passes kSearchAdd when useHash_ is off.
      if (dictionary_->Search(lookup_, variants_, 0, scratch_) <= 0) {
        // For "well-known" at 10..19 with the hyphen at 14, the parts are "well" (10, length 4),
        // "-" (14, 1) and "known" (15, 19 - 14 = 5).
        AddToken(token.Start, token.Hyphen - token.Start, sentenceIndex);
        AddToken(token.Hyphen, 1, sentenceIndex);
        AddToken(token.Hyphen + 1, token.End - token.Hyphen, sentenceIndex);
        continue;
      }
    }
    AddToken(token.Start, token.End - token.Start + 1, sentenceIndex);
  }
  TParsingSentence& sentence = result_.Sentence(sentenceIndex);
  sentence.Length = MapPosition(e0) - sentence.Start + 1;
}

int32_t TITextParsing::NextTokenStart(int32_t p, int32_t e0) const {
  for (; p <= e0; ++p) {
    // A mark here follows no word (a separator, a break, the start): it
    // belongs to that character and is no token.
    if (const int32_t marks = MarksAt(p, e0); marks > 0) {
      // The loop's ++p then moves to the first position after the marks.
      p += marks - 1;
      continue;
    }
    const char16_t c = BufAt(p);
    if (IsControl(c)) continue;
    if (IsSeparator(c)) {
      // With punctuation_, a separator that is not blank starts a token of its own; blank
      // separators are always skipped.
      if (punctuation_ && !IsBlank(c)) return p;
      continue;
    }
    return p;
  }
  // e0 + 1 tells CollectTokens that no token is left.
  return e0 + 1;
}

int32_t TITextParsing::TokenEnd(int32_t ts, int32_t e0, int32_t& hyphen) const {
  // Paths, addresses and host names continue through ":/", ".", "/", "@"
  // and "\"; each continuation is a pass of its own.
  int32_t start = ts;
  bool continuation = false;
  while (true) {
    // Each pass covers one stretch of the token; the checks that follow decide whether the
    // character at te + 1 links it to one more stretch.
    const int32_t te = TokenEndPass(start, e0, continuation, hyphen);
    if (te >= e0) return te;
    const char16_t f = BufAt(te + 1);
    if (IsControl(f)) return te;
    // A one-character first pass followed by "." ends the token, so a single character and its dot
    // are not joined into a host name or path.
    if (!continuation && te == start && f == u'.') return te;
    // A link needs both the linking character at te + 1 and one character after it.
    if (te + 2 > e0) return te;
    // Two terminators side by side around the link end the token instead of linking it.
    if ((IsTerminator(BufAt(te)) && IsTerminator(f)) || (IsTerminator(f) && IsTerminator(BufAt(te + 2)))) return te;
    if (!recognizePathes_) return te;
    const char16_t next = BufAt(te + 2);
    const bool goesOn = (f == u':' && (next == u'/' || next == u'\\')) ||
                        ((f == u'.' || f == u'/' || f == u'@' || f == u'\\') && !IsSeparator(next));
    if (!goesOn) return te;
    // The next pass starts at the character after the link, and the continuation flag keeps it
    // even when it is a separator.
    start = te + 2;
    continuation = true;
  }
}

// One scan from ts: the token's last position (e0 when the scan reaches it).
// A continuation pass keeps its first character even when it is a separator:
// after "C:" that is the "\" of the path, after "http:" the first "/".
int32_t TITextParsing::TokenEndPass(int32_t ts, int32_t e0, bool continuation, int32_t& hyphen) const {
  // hyphen is reset on every pass, so TokenEnd reports only a hyphen found in the token's last
  // pass.
  hyphen = 0;
  for (int32_t r = continuation ? ts + 1 : ts; r <= e0; ++r) {
    const char16_t c = BufAt(r);
    if (!IsControl(c) && !IsSeparator(c)) continue;
    // A hyphen counts only once per pass, never at the pass's first position or at e0, and only
    // when a non-separator follows; a second hyphen ends the token, so "a-b-c" yields "a-b".
    if (c == u'-' && hyphen == 0 && ts < r && r < e0) {
      const char16_t next = BufAt(r + 1);
      if (!IsControl(next) && !IsSeparator(next)) {
        hyphen = r;
        continue;
      }
    }
    // A pass that meets a separator at its own first position makes a token of that one separator.
    if (r > ts) return r - 1;
    // A token of one separator takes the marks after it.
    return ts + MarksAt(ts + 1, e0);
  }
  return e0;
}

bool TITextParsing::IsSeparatorOrDigitToken(int32_t ts, int32_t te) const {
  // When numerals are a processed part, no token is treated as separators-and-digits.
  if ((workingParts_ >> TPTProcessedParts::kNumeral) & 1) return false;
  for (int32_t p = ts; p <= te; ++p) {
    if (!IsSeparatorWithDigits(BufAt(p))) return false;
  }
  return true;
}

bool TITextParsing::Processed(const TWDWord* word) const {
  if (word == nullptr) return false;
  const uint32_t part = word->GetPartOfSpeech();
  // Parts above 31 have no bit in the mask and are never processed; a null word is never processed
  // either.
  return part <= 31 && ((workingParts_ >> part) & 1) != 0;
}

void TITextParsing::ReadSpan(TTokenForm& token, int32_t bp, int32_t length) {
  token.Start = MapPosition(bp);
  // MapPosition converts buffer positions to positions in the text, so Spanned is set whenever the
  // token's text length differs from its length in the buffer.
  const int32_t last = MapPosition(bp + length - 1);
  // Longer spans are clamped to the 16-bit field, never wrapped.
  const int32_t span = std::clamp(last - token.Start + 1, 0, 65535);
  token.Length = static_cast<uint16_t>(span);
  token.Spanned = span != length;
}

void TITextParsing::SetSpan(TParsingWord& word, const TTokenForm& token) {
  word.Start = token.Start;
  word.Length = token.Length;
  if (token.Spanned) word.Flags |= TParsingWord::kSpan;
}

int32_t TITextParsing::LookUp(std::u16string_view text, int16_t flags) {
  int32_t found = 0;
  lookups_.Follow(*dictionary_);
  if (lookups_.Find(text, variants_, found)) return found;
  // Under useHash_ an unknown text is not added, so it reaches PlaceToken with found 0 and takes
  // the hashed branch.
  int32_t search = useHash_ ? 0 : TIWordDictionary::kSearchAdd;
  // The capital flag is passed only for tokens classed as capitalised or upper-case.
  if ((flags & (TParsingWord::kCapital | TParsingWord::kUpperCase)) != 0) search |= TIWordDictionary::kSearchCapital;
  found = dictionary_->Search(text, variants_, search, scratch_);
  // A look-up that added a word is not kept: the next one finds that word.
  if (lookups_.Follow(*dictionary_)) lookups_.Keep(text, variants_, found);
  return found;
}

// Reads a token, looks it up and places it in one step; the range reading splits these steps
// across ReadRangeSentence and PlaceRange.
void TITextParsing::AddToken(int32_t bp, int32_t length, int32_t sentenceIndex) {
  TTokenForm token;
  if (!ReadToken(bp, length, token)) return;
  const int32_t found = LookUp(token.Text, token.Flags);
  PlaceToken(token, found, sentenceIndex);
}

bool TITextParsing::ReadToken(int32_t bp, int32_t length, TTokenForm& token) {
  if (length <= 0) return false;
  // Buffer positions are 1-based, hence the - 1.
  const char16_t* chars = &buffer_[static_cast<size_t>(bp) - 1];
  bool hasDigit = false;
  // The underscore counts as a digit for the dropping rule.
  for (int32_t i = 0; i < length && !hasDigit; ++i) hasDigit = IsDigit(chars[i]) || chars[i] == u'_';
  // Without allWords_ a token with a digit is dropped; with allWords_ it is kept but flagged
  // kLeftOut below.
  if (!allWords_ && deleteWordWithNumber_ && hasDigit) return false;

  // The lower-cased copy, counting the characters that lower-casing changed.
  case_.resize(static_cast<size_t>(length));
  int32_t changed = 0;
  bool firstChanged = false;
  for (int32_t i = 0; i < length; ++i) {
    const char16_t c = chars[i];
    const char16_t lower = platform::WideCharLower(c);
    case_[static_cast<size_t>(i)] = lower;
    if (lower != c) {
      ++changed;
      if (i == 0) firstChanged = true;
    }
  }

  int16_t flags = 0;
  if (allWords_ && deleteWordWithNumber_ && hasDigit) flags = TParsingWord::kLeftOut;
  // Examples: "NASA" changes 4 of 4 and is upper-case; "Paris" changes only its first character
  // and is capital; "iPhone" changes 1, not the first, and is mixed. A single capital letter such
  // as "A" counts as upper-case, not capital.
  if (changed == length) {
    flags |= TParsingWord::kUpperCase;
  } else if (changed == 1 && firstChanged) {
    flags |= TParsingWord::kCapital;
  } else if (changed > 0) {
    flags |= TParsingWord::kMixedCase;
  }

  // Numerals: the trailing run of numeral characters.
  const bool digitFirst = IsDigit(case_[0]);
  // Hex letters count as numeral characters only when the token starts with a digit, and formula
  // punctuation only with recognizeFormula_.
  auto numeral = [&](char16_t c) {
    if (IsDigit(c)) return true;
    if (digitFirst && c >= u'a' && c <= u'f') return true;
    if (recognizeFormula_) {
      return c == u'*' || c == u',' || c == u'-' || c == u'.' || c == u':' || c == u'^';
    }
    return false;
  };
  // head ends as the length of the part before the trailing numeral run; e.g. "abc123" gives 3,
  // and "123" gives 0.
  int32_t head = length;
  while (head > 0 && numeral(case_[static_cast<size_t>(head) - 1])) --head;
  int32_t span = length;  // characters of the token in the buffer
  std::u16string_view text = case_;
  // A token made wholly of numeral characters becomes a numeral, and its text becomes the macro
  // text when numeralMacro_ is set.
  if (head == 0) {
    if (numeralMacro_) text = kNumeralMacroText;
    flags |= TParsingWord::kNumeral;
  } else if (deleteLastNumeral_ && head < length) {
    // With deleteLastNumeral_, "abc123" is read as "abc", and its span covers 3 buffer characters.
    span = head;
    text = text.substr(0, static_cast<size_t>(head));
  }
  if (IsSeparator(chars[0])) flags |= TParsingWord::kLeftOut | TParsingWord::kSeparator;
  token.Text = text;
  token.Flags = flags;
  // A query's words count for no language of the text they are asked of.
  token.LanguageWord = (flags & (TParsingWord::kSeparator | TParsingWord::kNumeral)) == 0 &&
                       !IsSeparatorWithBreaks(chars[0]) && !inQuery_;
  // token.Text views case_ or a constant, so it stays valid only until the next ReadToken.
  ReadSpan(token, bp, span);
  return true;
}

// found and variants_ come from LookUp or from the range readings; the result slot is claimed
// first, but WordCount only grows at the end, so every early return drops the token and the next
// token reuses the slot.
void TITextParsing::PlaceToken(const TTokenForm& token, int32_t found, int32_t sentenceIndex) {
  TParsingSentence& sentence = result_.Sentence(sentenceIndex);
  const int32_t index = result_.WordCount;
  result_.ReserveWords(int64_t{index} + 1);
  TParsingWord& word = result_.Word(index);
  word = TParsingWord();
  if (sentence.WordCount == 0) sentence.FirstWord = index;
  const std::u16string_view text = token.Text;
  const int16_t flags = token.Flags;
  const bool languageWord = token.LanguageWord;
  const int32_t textLength = static_cast<int32_t>(text.size());

  if (found == 1) {
    TWordVariant reading = variants_[0];
    if (ianwWord_) {
      // An added word has group -1; when the add succeeds, the token's reading becomes that word's
      // form 0.
      const int32_t added = dictionary_->AddWord(text, 0, -1);
      if (added >= 0) reading = TWordVariant{added, 0, 0};
    }
    TWDWord* dictWord = dictionary_->GetWord(reading.WordIndex);
    // The null check inside Processed comes first, so the later flag read never dereferences a
    // null word; a rejected token survives only under allWords_ (flagged kLeftOut) or as a
    // separator with punctuation_.
    const bool rejected = !Processed(dictWord) ||
                          (ignoreStopWord_ && (dictWord->GetFlags() & TWDWord::kFlagMark) != 0) ||
                          textLength < minimumWord_;
    if (rejected && !allWords_ && !(punctuation_ && (flags & TParsingWord::kSeparator) != 0)) return;
    word.Flags = flags;
    SetSpan(word, token);
    // Under parallelWorking_ ids are dense node numbers from DistinctNode; TranslateDistinctWords
    // turns them back into word indexes.
    word.WordId = parallelWorking_ ? DistinctNode(reading.WordIndex) : reading.WordIndex;
    word.Form = reading.Form;
    if (languageWord && dictWord != nullptr) CountLanguage(dictWord->GetDictionaryID());
    if (allWords_ && rejected) word.Flags |= TParsingWord::kLeftOut;
  } else if (found >= 2) {
    // With several readings, the token passes only when every reading is processed and, under
    // ignoreStopWord_, none is a stop word and the text meets minimumWord_.
    int32_t count = found;
    bool allPass = true;
    for (int32_t i = 0; i < count && allPass; ++i) {
      const TWDWord* dictWord = dictionary_->GetWord(variants_[static_cast<size_t>(i)].WordIndex);
      if (!Processed(dictWord)) {
        allPass = false;
      } else if (ignoreStopWord_ &&
                 (textLength < minimumWord_ || (dictWord->GetFlags() & TWDWord::kFlagMark) != 0)) {
        allPass = false;
      }
    }
    // Adding the text collapses all readings into the single added word.
    if (allPass && ianwWord_) {
      const int32_t added = dictionary_->AddWord(text, 0, -1);
      if (added >= 0) {
        variants_[0] = TWordVariant{added, 0, 0};
        count = 1;
      }
    }
    if (!allWords_ && !allPass) return;
    word.Flags = flags;
    word.FirstVariant = result_.VariantCount;
    for (int32_t i = 0; i < count; ++i) {
      const TWordVariant reading = variants_[static_cast<size_t>(i)];
      TWDWord* dictWord = dictionary_->GetWord(reading.WordIndex);
      const bool processed = Processed(dictWord);
      if (!allWords_ && !processed) continue;
      const int32_t at = result_.VariantCount;
      result_.ReserveVariants(int64_t{at} + 1);
      TWordVariant& variant = result_.Variant(at);
      variant.WordIndex = parallelWorking_ ? DistinctNode(reading.WordIndex) : reading.WordIndex;
      variant.Form = reading.Form;
      // An initial form starts with a higher weight than other forms; WeighWords builds on these
      // starting values.
      variant.Weight = reading.Form == 0 ? kInitialFormWeight : kVariantWeight;
      if (allWords_ && (!allPass || !processed)) word.Flags |= TParsingWord::kLeftOut;
      if (languageWord && dictWord != nullptr) CountLanguage(dictWord->GetDictionaryID());
      ++word.VariantCount;
      ++result_.VariantCount;
    }
    // When no reading was stored, the token is dropped, although its variants stay counted.
    if (word.VariantCount == 0) return;
    SetSpan(word, token);
  } else {
    // Unknown and not added (UseHash): kept by its text hash, or dropped.
    if (!parallelWorking_) return;
    word.Flags = flags | TParsingWord::kHashed;
    SetSpan(word, token);
    const uint32_t hash = WideTextHash(text);
    word.WordId = static_cast<int32_t>(hash);
    word.Form = -1;
    unknownWords_.insert(hash);
  }
  ++sentence.WordCount;
  ++result_.WordCount;
}

// ---------------------------------------------------------------------------
// The distinct-word set of ParallelWorking.

namespace {

// Spreads word indexes before they are masked to a slot.
uint32_t SlotHash(int32_t value) { return static_cast<uint32_t>(value) * 0x9E3779B1u; }

}  // namespace

// An open-addressing table with linear probing: a slot holds node + 1, and 0 marks an empty slot.
int32_t TITextParsing::DistinctNode(int32_t wordIndex) {
  // The table grows before it would be more than half full, and its size stays a power of two (at
  // least 1024), so the masks work.
  if ((nodeWord_.size() + 1) * 2 > slots_.size()) {
    std::vector<int32_t> grown(std::max<size_t>(1024, slots_.size() * 2), 0);
    const size_t mask = grown.size() - 1;
    for (size_t node = 0; node < nodeWord_.size(); ++node) {
      size_t h = SlotHash(nodeWord_[node]) & mask;
      while (grown[h] != 0) h = (h + 1) & mask;
      grown[h] = static_cast<int32_t>(node) + 1;
      // Each node's slot is recorded so that ResetWordSets can clear exactly the slots in use.
      nodeSlot_[node] = static_cast<int32_t>(h);
    }
    slots_.swap(grown);
  }
  const size_t mask = slots_.size() - 1;
  size_t h = SlotHash(wordIndex) & mask;
  while (slots_[h] != 0) {
    const int32_t node = slots_[h] - 1;
    if (nodeWord_[static_cast<size_t>(node)] == wordIndex) return node;
    h = (h + 1) & mask;
  }
  // A new node starts with a counter of 0, and its slot is recorded for ResetWordSets.
  const int32_t node = static_cast<int32_t>(nodeWord_.size());
  nodeWord_.push_back(wordIndex);
  nodeCounter_.push_back(0);
  nodeSlot_.push_back(static_cast<int32_t>(h));
  slots_[h] = node + 1;
  return node;
}

void TITextParsing::ResetWordSets() {
  // Only the slots in use are cleared, so that many small parses stay cheap.
  for (int32_t slot : nodeSlot_) slots_[static_cast<size_t>(slot)] = 0;
  // slots_ keeps its size, so the next parse reuses the emptied table.
  nodeWord_.clear();
  nodeCounter_.clear();
  nodeSlot_.clear();
  unknownWords_.clear();
}

}  // namespace kestrune
