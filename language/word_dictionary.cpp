// The word table, its index by text and the operations that add and copy
// words. The look-ups are in word_dictionary_search.cpp.
#include "language/word_dictionary.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "core/base.h"
#include "core/log_file.h"
#include "platform/text.h"

namespace kestrune {

namespace {

// The first UTF-16 unit of the case-folded text: texts that compare equal
// without regard to case have the same one, so they meet in one index tree.
char16_t FoldedFirstUnit(std::u16string_view text) {
  // Callers pass only non-empty text, because text[0] is read unchecked; AvlFind and TernaryFind
  // return early on empty text, and only words whose Text is set reach the insert paths.
  const char16_t first = text[0];
  // ASCII fast path: only 'A' to 'Z' change. For example, 'Q' (0x51) plus 32 gives 'q' (0x71);
  // every other unit below 0x80 stays as it is.
  if (first < 0x80) return (first >= 'A' && first <= 'Z') ? static_cast<char16_t>(first + 32) : first;
  UChar32 c = 0;
  int32_t i = 0;
  // U16_NEXT reads a whole code point, joining a surrogate pair, so that folding sees the
  // character and not half of it.
  U16_NEXT(text.data(), i, static_cast<int32_t>(text.size()), c);
  UChar source[2];
  int32_t sourceLength = 0;
  U16_APPEND_UNSAFE(source, sourceLength, c);
  UChar folded[8];
  UErrorCode status = U_ZERO_ERROR;
  // Folding may expand one character into several units, hence room for 8. Only the first folded
  // unit is kept. On an error or an empty result, the unfolded first unit is used.
  const int32_t n = u_strFoldCase(folded, 8, source, sourceLength, U_FOLD_CASE_DEFAULT, &status);
  return U_SUCCESS(status) && n > 0 ? static_cast<char16_t>(folded[0]) : first;
}

}  // namespace

// ---------------------------------------------------------------------------
// TWDWord

static_assert(sizeof(TWDWord) == 64, "a word record fills one cache line");

// A word with no stored text (Text null) gives an empty view.
std::u16string_view TWDWord::StoredView() const { return Text ? std::u16string_view(Text) : std::u16string_view(); }

std::u16string TWDWord::GetStoredText() const { return std::u16string(StoredView()); }

// Form 0 is made by the engine only when Group names a lexeme the engine has and that lexeme has
// forms. Otherwise the stored text is the word's text.
std::u16string TWDWord::GetText() const {
  TIMorphologyEngine* engine = Dictionary ? Dictionary->MorphologyEngine() : nullptr;
  if (engine && Group >= 0 && Group < engine->LexemeCount()) {
    // A lexeme without forms has no form 0 to make.
    const TMEGroup* lexeme = engine->GetLexeme(Group);
    if (lexeme && lexeme->FormCount() > 0) return engine->MakeForm(StoredView(), Group, 0);
  }
  return GetStoredText();
}

// Outcomes: with no dictionary, the stored text for any form. With no engine or a negative group,
// only form 0 exists and it is the stored text. With a group beyond the engine's lexemes, empty.
// With an in-range form, the engine's form. With an out-of-range form, empty if the lexeme has
// forms, else the stored text.
std::u16string TWDWord::GetForm(int32_t form) const {
  if (!Dictionary) return GetStoredText();
  TIMorphologyEngine* engine = Dictionary->MorphologyEngine();
  if (!engine || Group < 0) return form == 0 ? GetStoredText() : std::u16string();
  if (Group >= engine->LexemeCount()) return std::u16string();
  const TMEGroup* lexeme = engine->GetLexeme(Group);
  const int32_t n = lexeme ? lexeme->FormCount() : 0;
  if (form >= 0 && form < n) return engine->MakeForm(StoredView(), Group, form);
  return n > 0 ? std::u16string() : GetStoredText();
}

int32_t TWDWord::FormCount() const {
  TIMorphologyEngine* engine = Dictionary ? Dictionary->MorphologyEngine() : nullptr;
  // A word outside any known lexeme counts as one form, its stored text.
  if (!engine || Group < 0 || Group >= engine->LexemeCount()) return 1;
  const TMEGroup* lexeme = engine->GetLexeme(Group);
  return lexeme ? lexeme->FormCount() : 1;
}

void TWDWord::SetAttr1(int16_t value) {
  Attr1 = value;
  // Once any word is marked as a compound's end, AddOwnWord tries compound reading. Only
  // ClearUnlocked resets the flag.
  if ((value & kAttr1CompoundEnd) != 0 && Dictionary) Dictionary->compounds_ = true;
}

void TWDWord::SetText(std::u16string_view text) {
  if (!Dictionary) return;
  std::lock_guard<std::mutex> guard(Dictionary->lock_);
  // SetWordText rebuilds the whole index, so one change costs a pass over every word.
  Dictionary->SetWordText(*this, text);
}

// ---------------------------------------------------------------------------
// Construction and settings

TIWordDictionary::TIWordDictionary() {
  // 32 scratch levels, each with 32 rule slots preset to -1.
  ownScratch_.resize(32);
  for (TLavelAffixIndexes& level : ownScratch_) level.Rules.assign(32, -1);
}

TIWordDictionary::~TIWordDictionary() {
  std::lock_guard<std::mutex> guard(lock_);
  // With engine_ null, ClearUnlocked skips its engine_->Clear(), so the engine keeps its lexemes.
  engine_ = nullptr;  // the engine is not cleared with the dictionary
  ClearUnlocked();
}

// Cuts at the first NUL, then to kMaxTextLength. For example, u"ab\0cd" is stored as u"ab".
// CompareWord relies on stored texts having no inner NUL.
std::u16string_view TIWordDictionary::StorableText(std::u16string_view text) {
  const size_t nul = text.find(u'\0');
  if (nul != std::u16string_view::npos) text = text.substr(0, nul);
  return text.substr(0, kMaxTextLength);
}

void TIWordDictionary::SetMorphologyEngine(TIMorphologyEngine* engine) {
  std::lock_guard<std::mutex> guard(lock_);
  if (engine_ != engine) {
    // A kept state counts the old engine's lexemes, so it is dropped, and forms must be rebuilt
    // for the new engine.
    formsStale_ = true;
    ForgetKept();
  }
  engine_ = engine;
}

void TIWordDictionary::SetCaseSensitivity(bool value) {
  std::lock_guard<std::mutex> guard(lock_);
  // Ignored once words exist: CharEntry and CompareWord order the trees by this setting, so
  // changing it would leave the built trees unsearchable.
  if (Count() == 0) caseSensitivity_ = value;
}

void TIWordDictionary::SetFastSpeed(bool value) {
  std::lock_guard<std::mutex> guard(lock_);
  // The two modes read row entries differently: the AVL code treats -1 as an empty tree, the
  // ternary code treats 0 as no node.
  if (Count() != 0 || value == fastSpeed_) return;
  fastSpeed_ = value;
  // The rows of an empty dictionary hold only empty values of the old mode.
  for (auto& row : charIndex_) row.reset();
  nodes_.Clear();
  // Node 0 is never issued, since 0 marks an empty ternary link.
  nodeCount_ = 1;
}

void TIWordDictionary::SetStrCache(bool value) {
  std::lock_guard<std::mutex> guard(lock_);
  // Texts of existing words may live in the arena, so the cache can only be switched while the
  // dictionary is empty.
  if (Count() != 0) return;
  if (value && !arena_) arena_ = std::make_unique<TIBinaryData>();
  if (!value) arena_.reset();
}

// ---------------------------------------------------------------------------
// Words

TWDWord* TIWordDictionary::GetWord(int32_t index) {
  // Takes no lock and returns a pointer into the word table, valid for indexes below the current
  // count.
  if (index < 0 || index >= Count()) return nullptr;
  return const_cast<TWDWord*>(&words_.At(index));
}

int32_t TIWordDictionary::AddWord(std::u16string_view text, uint8_t partOfSpeech, int32_t group) {
  std::lock_guard<std::mutex> guard(lock_);
  return AddWordUnlocked(text, partOfSpeech, group);
}

int32_t TIWordDictionary::AddWordUnlocked(std::u16string_view text, uint8_t partOfSpeech, int32_t group) {
  text = StorableText(text);
  TWDWord* word = PrepareSlot();
  // The table is full or could not grow. An equal existing word is still returned, so adding a
  // duplicate never fails. Otherwise the fullness is logged and -1 returned.
  if (!word) {
    const int32_t equal = FindEqualWord(text, partOfSpeech, group);
    if (equal < 0) ReportFull();
    return equal;
  }
  // The record is filled in its slot at index count_, but the word exists only once LinkNewWord
  // raises the count.
  StoreText(*word, text);
  word->PartOfSpeech = partOfSpeech;
  word->DictionaryID = dictId_;
  word->Group = group;
  word->Attr2 = dictAttr_;
  return LinkNewWord(false);
}

TWDWord* TIWordDictionary::PrepareSlot() {
  // A relaxed load is enough here: every writer of count_ holds lock_.
  const uint32_t index = count_.load(std::memory_order_relaxed);
  if (index >= static_cast<uint32_t>(kMaxWords) || !words_.Reserve(int64_t{index} + 1)) return nullptr;
  TWDWord& word = Slot(static_cast<int32_t>(index));
  // A slot past the count may still hold a heap text; it is freed before the record is reset.
  DropText(word, false);
  word = TWDWord();
  word.Dictionary = this;
  return &word;
}

void TIWordDictionary::StoreText(TWDWord& word, std::u16string_view text) {
  word.Text = nullptr;
  word.TextOnHeap = false;
  // TextKey is set for every word, even a text-less one, so CompareWord can use it without
  // checking.
  word.TextKey = TextKeyOf(text);
  if (text.empty()) return;
  if (arena_) {
    // Mark pairs with the Release in DropText(word, true), which LinkNewWord calls when the new
    // word turns out to duplicate an existing one.
    arena_->Mark();
    if (char16_t* stored = arena_->AllocWideStr(text)) {
      word.Text = stored;
      return;
    }
  }
  // Without the string cache, or for a text longer than an arena page.
  word.Text = WideStrToBuffer(text);
  word.TextOnHeap = true;
}

// releaseArena must be true only for the text stored last: Release gives back arena space, while
// heap texts are freed one by one.
void TIWordDictionary::DropText(TWDWord& word, bool releaseArena) {
  if (!word.Text) return;
  if (word.TextOnHeap) {
    FreeWideBuffer(word.Text);
  } else if (releaseArena && arena_) {
    arena_->Release();
  }
  word.Text = nullptr;
  word.TextOnHeap = false;
}

// Links the word in slot count_. IndexInsert returns either the new index, when no word had this
// text, or the index node of the existing text. Text-less words share one chain from
// textlessHead_. An entry on the chain with equal part of speech and group (and dictionary ID, if
// asked) makes this a duplicate: its index is returned and the count stays, so the slot is reused.
int32_t TIWordDictionary::LinkNewWord(bool compareDictionaryId) {
  const int32_t index = static_cast<int32_t>(count_.load(std::memory_order_relaxed));
  TWDWord& word = Slot(index);
  int32_t head;
  if (word.Text) {
    head = IndexInsert(index);
  } else {
    if (textlessHead_ == -1) textlessHead_ = index;
    head = textlessHead_;
  }
  if (head != index) {
    for (int32_t k = head; k != -1; k = Slot(k).NextSame) {
      const TWDWord& other = Slot(k);
      if (other.PartOfSpeech == word.PartOfSpeech && other.Group == word.Group &&
          (!compareDictionaryId || other.DictionaryID == word.DictionaryID)) {
        DropText(word, true);
        return k;
      }
    }
    // The head's NextSame is about to change, so its links are recorded for ReturnToKept.
    KeepWord(head);
    TWDWord& first = Slot(head);
    // Inserted right after the head, so the head stays the node the index points to. A chain reads
    // head, newest, then older words.
    word.NextSame = first.NextSame;
    first.NextSame = index;
  }
  if (!word.Text) formsStale_ = true;
  // The release store makes the record's fields visible no later than the count that includes it.
  count_.store(static_cast<uint32_t>(index) + 1, std::memory_order_release);
  return index;
}

int32_t TIWordDictionary::FindEqualWord(std::u16string_view text, uint8_t partOfSpeech, int32_t group) {
  // An empty text is searched on the text-less chain.
  const int32_t head = text.empty() ? textlessHead_ : IndexFind(text);
  for (int32_t k = head; k != -1; k = Slot(k).NextSame) {
    const TWDWord& word = Slot(k);
    if (word.PartOfSpeech == partOfSpeech && word.Group == group) return k;
  }
  return -1;
}

void TIWordDictionary::ReportFull() {
  // Logged once until ClearUnlocked resets the flag.
  if (fullReported_) return;
  fullReported_ = true;
  LogFile.Log("Word dictionary is full: no word is added beyond 2000000 words", 2);
}

int32_t TIWordDictionary::AddWordsFrom(TIWordDictionary* source, int32_t first, int32_t last) {
  if (!source) return 0;
  std::lock_guard<std::mutex> guard(lock_);
  const int32_t sourceCount = source->Count();
  // Out-of-range bounds are clamped. For example, first = -3 and last = -1 over 10 source words
  // copy words 0 to 9; first = 12 copies nothing.
  if (first >= sourceCount) return 0;
  if (first < 0) first = 0;
  if (last < 0 || last >= sourceCount) last = sourceCount - 1;
  const int32_t countBefore = Count();
  for (int32_t i = first; i <= last; ++i) {
    const TWDWord* from = source->GetWord(i);
    if (!from) continue;
    const bool compound = (from->Attr1 & TWDWord::kAttr1Compound) != 0;
    // A compound is copied by its full text (form 0) as a plain word with no part of speech and
    // group -1; others by stored text, part of speech and group.
    const int32_t index = compound ? AddWordUnlocked(from->GetText(), 0, -1)
                                   : AddWordUnlocked(from->GetStoredText(), from->PartOfSpeech, from->Group);
    // The target filled up. Words copied before this one stay.
    if (index < 0) return -1;
    // Only new words take the source's attributes; an equal word already present keeps its own.
    if (index >= countBefore) {
      TWDWord& to = Slot(index);
      to.Attr1 = from->Attr1;
      to.Attr2 = from->Attr2;
    }
  }
  return 0;
}

int32_t TIWordDictionary::AddOwnWord(std::u16string_view text, bool capital) {
  std::lock_guard<std::mutex> guard(lock_);
  // Compound reading is tried only once a compound end exists. The first variant read wins; with
  // none, the text is added as a plain word.
  if (compounds_ && HasLexemes()) {
    TWordVariants list;
    TAffixIndexes scratch;
    int32_t count = 0;
    ReadCompound(StorableText(text), list, count, scratch, capital);
    if (count > 0) return list[0].WordIndex;
  }
  return AddWordUnlocked(text, 0, -1);
}

void TIWordDictionary::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  ClearUnlocked();
}

void TIWordDictionary::ClearUnlocked() {
  ForgetKept();
  const int64_t slots = words_.Capacity();
  // Every slot up to capacity, not only the counted ones, because slots past the count can keep
  // heap texts.
  for (int64_t i = 0; i < slots; ++i) DropText(words_[i], false);
  if (arena_) arena_->Clear();
  words_.Clear();
  count_.store(0, std::memory_order_release);
  for (auto& row : charIndex_) row.reset();
  textlessHead_ = -1;
  nodes_.Clear();
  nodeCount_ = 1;
  formIndex_.clear();
  formIndex_.shrink_to_fit();
  formsStale_ = false;
  compounds_ = false;
  loadTable_.fill(TWDLoadDictionary());
  loadCount_ = 0;
  files_.clear();
  endingForms_.clear();
  endingForms_.shrink_to_fit();
  prefixForms_.clear();
  prefixForms_.shrink_to_fit();
  ownCount_ = 0;
  cursor_ = 0;
  fullReported_ = false;
  // Skipped from the destructor, which nulls engine_ first.
  if (morphologyEnable_ && engine_) engine_->Clear();
}

void TIWordDictionary::ClearMarks() {
  std::lock_guard<std::mutex> guard(lock_);
  const int32_t n = Count();
  for (int32_t i = 0; i < n; ++i) Slot(i).Flags &= static_cast<uint16_t>(~TWDWord::kFlagMark);
}

void TIWordDictionary::KeepState() {
  std::lock_guard<std::mutex> guard(lock_);
  // Only link changes made after this call are recorded, through KeepWord and KeepEntry into the
  // entry and word lists.
  ForgetKept();
  TKept& k = kept_;
  k.Valid = true;
  k.Count = Count();
  k.NodeCount = nodeCount_;
  k.TextlessHead = textlessHead_;
  k.ArenaPage = arena_ ? arena_->PageIndex() : 0;
  k.ArenaOffset = arena_ ? arena_->Offset() : 0;
  k.Lexemes = engine_ ? engine_->LexemeCount() : 0;
  k.Version = version_;
  k.DictId = dictId_;
  k.DictAttr = dictAttr_;
  k.Option2 = option2_;
  k.Compress = compress_;
  k.CodePage = codePage_;
  k.MorphologyFile = morphologyFile_;
  k.Author = author_;
  k.Description = description_;
  // Notes which first-unit rows exist, so that rows created later can be freed on return.
  for (size_t row = 0; row < charIndex_.size(); ++row) k.Rows[row] = charIndex_[row] != nullptr;
}

bool TIWordDictionary::ReturnToKept() {
  std::lock_guard<std::mutex> guard(lock_);
  TKept& k = kept_;
  if (!k.Valid) return false;
  // Lexeme indexes stored in words would not match a changed engine, so the state cannot be
  // restored.
  if ((engine_ ? engine_->LexemeCount() : 0) != k.Lexemes) {
    ForgetKept();
    return false;
  }
  // The links and entries as they were, the latest change undone first.
  for (auto entry = k.Entries.rbegin(); entry != k.Entries.rend(); ++entry) *entry->first = entry->second;
  for (auto links = k.Words.rbegin(); links != k.Words.rend(); ++links) {
    TWDWord& word = Slot(links->Index);
    word.Left = links->Left;
    word.Right = links->Right;
    word.NextSame = links->NextSame;
    word.Balance = links->Balance;
  }
  k.Entries.clear();
  k.Words.clear();
  for (size_t row = 0; row < charIndex_.size(); ++row) {
    // A row created since KeepState holds entries only for words that are now removed.
    if (!k.Rows[row]) charIndex_[row].reset();
  }
  // The words added since, and their texts.
  const int32_t count = Count();
  for (int32_t i = k.Count; i < count; ++i) {
    TWDWord& word = Slot(i);
    // A text-less word or one of a lexeme may stand in the form index.
    if (!word.Text || word.Group >= 0) formsStale_ = true;
    DropText(word, false);
  }
  if (arena_) arena_->Rewind(k.ArenaPage, k.ArenaOffset);
  count_.store(static_cast<uint32_t>(k.Count), std::memory_order_release);
  nodeCount_ = k.NodeCount;
  textlessHead_ = k.TextlessHead;
  version_ = k.Version;
  dictId_ = k.DictId;
  dictAttr_ = k.DictAttr;
  option2_ = k.Option2;
  compress_ = k.Compress;
  codePage_ = k.CodePage;
  morphologyFile_ = k.MorphologyFile;
  author_ = k.Author;
  description_ = k.Description;
  ownCount_ = 0;
  cursor_ = 0;
  return true;
}

// With a language, the first search adds nothing; only when it finds nothing is kSearchAdd used.
// Found words are read from ownList_. Indexes at or above `before` are words the search added.
void TIWordDictionary::MarkWord(std::u16string_view text, int16_t language) {
  std::lock_guard<std::mutex> guard(lock_);
  const int32_t before = Count();
  TWordVariant first;
  int32_t n = FindFirstUnlocked(text, first, language == 0 ? kSearchAdd : 0);
  if (n == 0 && language != 0) n = FindFirstUnlocked(text, first, kSearchAdd);
  for (int32_t k = 0; k < n; ++k) {
    const int32_t index = ownList_[k].WordIndex;
    if (index < 0 || index >= Count()) continue;
    TWDWord& word = Slot(index);
    // A word the list brought belongs to the list's language, not to the
    // file loaded last.
    if (index >= before) word.DictionaryID = language;
    // A word is marked when no language is given, or when its ID matches the language or is 0.
    if (language == 0 || word.DictionaryID == language || word.DictionaryID == 0) word.Flags |= TWDWord::kFlagMark;
  }
}

void TIWordDictionary::SetWordText(TWDWord& word, std::u16string_view text) {
  text = StorableText(text);
  // An unchanged text keeps the index as it is.
  if (word.StoredView() == text) return;
  DropText(word, false);
  StoreText(word, text);
  RebuildIndex();
}

void TIWordDictionary::RebuildIndex() {
  // Every link is rewritten, so recorded links could not restore an earlier state.
  ForgetKept();
  for (auto& row : charIndex_) row.reset();
  nodes_.Clear();
  nodeCount_ = 1;
  textlessHead_ = -1;
  const int32_t n = Count();
  for (int32_t i = 0; i < n; ++i) {
    TWDWord& word = Slot(i);
    word.Left = word.Right = word.NextSame = -1;
    // Balance 1 means both subtrees are of equal height (0 left higher, 2 right higher).
    word.Balance = 1;
  }
  for (int32_t i = 0; i < n; ++i) {
    TWDWord& word = Slot(i);
    int32_t head;
    if (word.Text) {
      head = IndexInsert(i);
    } else {
      if (textlessHead_ == -1) textlessHead_ = i;
      head = textlessHead_;
    }
    if (head == i) continue;
    bool duplicate = false;
    for (int32_t k = head; k != -1 && !duplicate; k = Slot(k).NextSame) {
      const TWDWord& other = Slot(k);
      duplicate = other.PartOfSpeech == word.PartOfSpeech && other.Group == word.Group;
    }
    // Such a word keeps its slot and count but no look-up reaches it.
    if (duplicate) continue;  // the word stays out of the index
    TWDWord& first = Slot(head);
    word.NextSame = first.NextSame;
    first.NextSame = i;
  }
  formsStale_ = true;
}

// ---------------------------------------------------------------------------
// The index

int32_t* TIWordDictionary::CharEntry(std::u16string_view text, bool create) {
  // In case-insensitive AVL mode the folded first unit is used, so 'A' and 'a' lead to the same
  // tree.
  const char16_t key = (caseSensitivity_ || fastSpeed_) ? text[0] : FoldedFirstUnit(text);
  std::unique_ptr<TCharRow>& row = charIndex_[key >> 8];
  if (!row) {
    if (!create) return nullptr;
    row = std::make_unique<TCharRow>();
    row->fill(EmptyValue());
  }
  return &(*row)[key & 0xFF];
}

int32_t TIWordDictionary::IndexInsert(int32_t index) { return fastSpeed_ ? TernaryInsert(index) : AvlInsert(index); }

int32_t TIWordDictionary::IndexFind(std::u16string_view text) { return fastSpeed_ ? TernaryFind(text) : AvlFind(text); }

uint64_t TIWordDictionary::TextKeyOf(std::u16string_view text) {
  uint64_t key = 0;
  // Units 1 to 4 are packed, with 0 for units past the end. Unit 0 is left out because all texts
  // in one tree share it. For "cat": 0x61, then 0x00610074, then two zero units, giving
  // 0x0061007400000000.
  for (size_t i = 1; i <= 4; ++i) key = (key << 16) | (i < text.size() ? text[i] : 0);
  return key;
}

int32_t TIWordDictionary::CompareWord(std::u16string_view text, uint64_t key, const TWDWord& word) const {
  const char16_t* stored = word.Text;
  // A text-less word sorts before any given text.
  if (!stored) return 1;
  if (caseSensitivity_) {
    // Within one tree the first units are equal; units 1 to 4 decide unless
    // they are equal too. Then CompareWideOrdinal, with the end of `text` as
    // its 0 unit.
    if (key != word.TextKey) return key < word.TextKey ? -1 : 1;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
      const char16_t s = stored[i];
      if (text[i] != s) return static_cast<int32_t>(text[i]) - static_cast<int32_t>(s);
    }
    // 0 when the stored text also ends at n; negative when it is longer.
    return -static_cast<int32_t>(stored[n]);
  }
  // Without case sensitivity the whole texts are compared, ignoring case, and TextKey is unused.
  return platform::CompareNoCase(text, std::u16string_view(stored));
}

int32_t TIWordDictionary::AvlFind(std::u16string_view text) {
  // A given empty text never equals a text-less word.
  if (text.empty()) return -1;
  const int32_t* entry = CharEntry(text, false);
  int32_t node = entry ? *entry : -1;
  const uint64_t key = TextKeyOf(text);
  while (node != -1) {
    const TWDWord& word = Slot(node);
    const int32_t c = CompareWord(text, key, word);
    if (c == 0) return node;
    node = c < 0 ? word.Left : word.Right;
  }
  return -1;
}

// Returns the existing node when the text is already in the tree, otherwise index. Every link
// changed is first recorded through KeepWord or KeepEntry.
int32_t TIWordDictionary::AvlInsert(int32_t index) {
  const std::u16string_view text = Slot(index).StoredView();
  const uint64_t key = Slot(index).TextKey;
  int32_t* root = CharEntry(text, true);
  if (*root == -1) {
    KeepEntry(root);
    *root = index;
    return index;
  }
  // The path from the root: nodes and the side taken (0 left, 2 right). An
  // AVL tree of 2,000,000 nodes is at most 30 levels high.
  int32_t path[64];
  uint8_t side[64];
  int32_t depth = 0;
  int32_t node = *root;
  for (;;) {
    TWDWord& word = Slot(node);
    const int32_t c = CompareWord(text, key, word);
    if (c == 0) return node;
    path[depth] = node;
    // Sides use the same 0 and 2 as Balance, left and right.
    side[depth] = c < 0 ? 0 : 2;
    ++depth;
    const int32_t next = c < 0 ? word.Left : word.Right;
    if (next == -1) {
      KeepWord(node);
      (c < 0 ? word.Left : word.Right) = index;
      break;
    }
    node = next;
  }
  // Retracing: the subtree at path[d] grew on side[d]. If it was higher on the other side it is
  // now even and the climb stops. If it was even it leans toward side[d] and the growth goes on
  // upward. If it already leaned toward side[d], a rotation restores its former height, so the
  // climb stops after the new top is linked in.
  for (int32_t d = depth - 1; d >= 0; --d) {
    KeepWord(path[d]);
    TWDWord& word = Slot(path[d]);
    int32_t top = -1;
    if (side[d] == 0) {
      if (word.Balance == 2) {
        word.Balance = 1;
        break;
      }
      if (word.Balance == 1) {
        word.Balance = 0;
        continue;
      }
      top = RotateLeftHigh(path[d]);
    } else {
      if (word.Balance == 0) {
        word.Balance = 1;
        break;
      }
      if (word.Balance == 1) {
        word.Balance = 2;
        continue;
      }
      top = RotateRightHigh(path[d]);
    }
    // The rotated subtree's new top replaces the old one in the row entry or in the parent's link
    // on the side recorded for it.
    if (d == 0) {
      KeepEntry(root);
      *root = top;
    } else {
      KeepWord(path[d - 1]);
      TWDWord& parent = Slot(path[d - 1]);
      (side[d - 1] == 0 ? parent.Left : parent.Right) = top;
    }
    break;
  }
  return index;
}

// a is too high on the left. If its left child b also leans left (0), a single rotation lifts b
// and leaves both even. Otherwise c = b.Right is lifted over both. If c leaned left, a leans right
// and b is even; if c leaned right, b leans left and a is even.
int32_t TIWordDictionary::RotateLeftHigh(int32_t node) {
  TWDWord& a = Slot(node);
  const int32_t left = a.Left;
  KeepWord(left);
  KeepWord(Slot(left).Right);
  TWDWord& b = Slot(left);
  if (b.Balance == 0) {
    a.Left = b.Right;
    b.Right = node;
    a.Balance = b.Balance = 1;
    return left;
  }
  const int32_t middle = b.Right;
  TWDWord& c = Slot(middle);
  b.Right = c.Left;
  a.Left = c.Right;
  c.Left = left;
  c.Right = node;
  a.Balance = c.Balance == 0 ? 2 : 1;
  b.Balance = c.Balance == 2 ? 0 : 1;
  c.Balance = 1;
  return middle;
}

// Mirror of RotateLeftHigh. b leaning right (2) takes a single rotation. Otherwise c = b.Left is
// lifted. If c leaned right, a leans left; if c leaned left, b leans right.
int32_t TIWordDictionary::RotateRightHigh(int32_t node) {
  TWDWord& a = Slot(node);
  const int32_t right = a.Right;
  KeepWord(right);
  KeepWord(Slot(right).Left);
  TWDWord& b = Slot(right);
  if (b.Balance == 2) {
    a.Right = b.Left;
    b.Left = node;
    a.Balance = b.Balance = 1;
    return right;
  }
  const int32_t middle = b.Left;
  TWDWord& c = Slot(middle);
  b.Left = c.Right;
  a.Right = c.Left;
  c.Right = right;
  c.Left = node;
  a.Balance = c.Balance == 2 ? 0 : 1;
  b.Balance = c.Balance == 0 ? 2 : 1;
  c.Balance = 1;
  return middle;
}

int32_t TIWordDictionary::NewNode(int32_t key) {
  // Numbers start at 1, after node 0.
  const int32_t node = nodeCount_++;
  nodes_.Reserve(int64_t{node} + 1);
  TTNode& fresh = nodes_[node];
  fresh = TTNode();
  fresh.Char = key;
  return node;
}

int32_t TIWordDictionary::TernaryFind(std::u16string_view text) {
  // Unlike AvlFind, an empty text returns the text-less chain.
  if (text.empty()) return textlessHead_;
  const int32_t* entry = CharEntry(text, false);
  int32_t node = entry ? *entry : 0;
  size_t pos = 1;
  while (node != 0) {
    // -1 marks the text's end and sorts below every unit, so "ca" comes before "cat". The end
    // node's Equal holds the word index.
    const int32_t key = pos < text.size() ? text[pos] : -1;
    const TTNode& n = nodes_[node];
    if (key < n.Char) {
      node = n.Lower;
    } else if (key > n.Char) {
      node = n.Higher;
    } else {
      if (key == -1) return n.Equal;
      node = n.Equal;
      ++pos;
    }
  }
  return -1;
}

int32_t TIWordDictionary::TernaryInsert(int32_t index) {
  const std::u16string_view text = Slot(index).StoredView();
  // Node pages never move, so `link` stays valid while nodes are made.
  int32_t* link = CharEntry(text, true);
  size_t pos = 1;
  while (*link != 0) {
    TTNode& n = nodes_[*link];
    const int32_t key = pos < text.size() ? text[pos] : -1;
    if (key < n.Char) {
      link = &n.Lower;
    } else if (key > n.Char) {
      link = &n.Higher;
    } else {
      // The full text exists already; its word index is returned.
      if (key == -1) return n.Equal;
      link = &n.Equal;
      ++pos;
    }
  }
  // The one entry that held the index before; the rest are new nodes.
  KeepEntry(link);
  // One node per remaining unit, then an end node whose Equal holds the index. For example, "cat"
  // in an empty tree for 'c' makes nodes 'a', 't' and -1, three in all.
  for (;;) {
    const int32_t key = pos < text.size() ? text[pos] : -1;
    const int32_t node = NewNode(key);
    *link = node;
    if (key == -1) {
      nodes_[node].Equal = index;
      return index;
    }
    link = &nodes_[node].Equal;
    ++pos;
  }
}

}  // namespace kestrune
