/*
 * Builds a word dictionary and its morphology engine from expanded Hunspell entries.
 * GroupWordSources first gathers entries into words by lowercase root and part of speech. AddWord
 * then turns each word's forms into a stem plus a paradigm of prefix and ending cuts, reusing one
 * lexeme for every word with an equal paradigm; AddPlainWord adds words without a paradigm.
 * MarkCompoundPart sets compound marks once the words are in. Save writes the engine to a .drmp
 * file and the dictionary to a framed .dws file, and WriteStopWordFile writes a separate UTF-16LE
 * list.
 */
#include "tools/dictionary_builder/dictionary_builder.h"
#include "tools/dictionary_builder/word_classes.h"

#include <algorithm>
#include <unordered_set>

#include "core/frame.h"
#include "core/stream.h"
#include "language/text_parsing_chars.h"
#include "platform/text.h"

namespace kestrune {

namespace {

// The parser's separators and control characters, less the hyphen, which may
// join two parts of one token.
bool IsSeparator(char16_t c) { return c < 32 || (c != u'-' && parsing::IsSeparator(c)); }

std::u16string Lower(std::u16string_view text) { return platform::WideLowerCase(text); }

std::u16string WidePath(const std::string& folder, const std::string& name) {
  return platform::Utf8ToUtf16(folder + "/" + name);
}

}  // namespace

// Allows at most one inner hyphen. "netz-werk" passes; "-werk", "netz-" and "a-b-c" fail, as do
// empty text and any text with a separator or control character.
bool IsTokenText(std::u16string_view text) {
  if (text.empty()) return false;
  int32_t hyphens = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'-') {
      if (i == 0 || i + 1 == text.size() || ++hyphens > 1) return false;
    } else if (IsSeparator(c)) {
      return false;
    }
  }
  return true;
}

// Forbidden entries only add their word to forbidden. Every other entry joins the word whose key
// is its lowercase root plus one character for its part of speech, and the entry's index is
// recorded in that word's Entries.
void GroupWordSources(const std::vector<THunspellEntry>& entries, const THunspellExpander& expander,
                      const std::function<uint8_t(const THunspellEntry&, const std::u16string&)>& partOfSpeech,
                      std::vector<TWordSource>& words, std::unordered_set<std::u16string>& forbidden) {
  std::unordered_map<std::u16string, size_t> wordByKey;
  std::vector<THunspellForm> forms;
  for (size_t i = 0; i < entries.size(); ++i) {
    const THunspellEntry& entry = entries[i];
    if (expander.IsForbidden(entry)) {
      forbidden.insert(entry.Word);
      continue;
    }
    std::u16string root = Lower(entry.Word);
    const uint8_t pos = partOfSpeech(entry, root);
    // A noun and an adjective of one text are one word ("vide": the empty
    // and the void), as their forms are the same.
    std::u16string key = root;
    // Adjectives take the noun's key, so "vide" as a noun and as an adjective become one word,
    // which keeps the part of speech of the first entry that made it.
    key.push_back(static_cast<char16_t>(pos == posAdjective ? static_cast<uint8_t>(posNoun) : pos));
    auto [it, added] = wordByKey.emplace(std::move(key), words.size());
    // A new word starts as a proper name; a lowercase entry can clear that below.
    if (added) words.push_back({root, pos, {}, true});
    TWordSource& word = words[it->second];
    word.Entries.push_back(i);
    // An entry in lower case that gives no token of its own ("werk" of
    // "Netzwerk", a compound-only part; "platz-") is no word written in lower
    // case.
    if (entry.Word == root && !word.ProperName) continue;
    if (entry.Word == root) {
      expander.Expand(entry, forms);
      word.ProperName = std::none_of(forms.begin(), forms.end(),
                                     [](const THunspellForm& form) { return IsTokenText(Lower(form.Text)); });
    }
  }
}

// The dictionary is handed a raw pointer to the engine; the builder owns both.
TDictionaryBuilder::TDictionaryBuilder(int16_t languageId)
    : engine_(std::make_unique<TIMorphologyEngineFull>()),
      dictionary_(std::make_unique<TIWordDictionary>()),
      languageId_(languageId) {
  engine_->SetLanguageId(languageId);
  dictionary_->SetMorphologyEngine(engine_.get());
  dictionary_->SetDictID(languageId);
}

// Reset explicitly so that the dictionary goes before the engine it points to, whatever order the
// members are declared in.
TDictionaryBuilder::~TDictionaryBuilder() {
  // The dictionary leaves the engine alone when it goes.
  dictionary_.reset();
}

// The capitals mark is set only when properName is true and the index is not below the count taken
// before the call. It is cleared whenever properName is false. A true properName at a lower index
// leaves the mark as it was.
int32_t TDictionaryBuilder::Add(std::u16string_view text, uint8_t partOfSpeech, int32_t group, bool properName) {
  const int32_t before = dictionary_->Count();
  const int32_t index = dictionary_->AddWord(text, partOfSpeech, group);
  if (TWDWord* word = dictionary_->GetWord(index)) {
    // A word that an earlier source gave is a name only when every source is.
    const int16_t attr1 = word->GetAttr1();
    if (properName && index >= before) {
      word->SetAttr1(static_cast<int16_t>(attr1 | capitalsMark_));
    } else if (!properName) {
      word->SetAttr1(static_cast<int16_t>(attr1 & ~capitalsMark_));
    }
  }
  return index;
}

int32_t TDictionaryBuilder::AddWord(std::u16string_view rootText, uint8_t partOfSpeech,
                                    const std::vector<THunspellForm>& forms, bool properName) {
  const std::u16string root = Lower(rootText);
  const int32_t size = static_cast<int32_t>(root.size());

  // The forms that can be tokens, each text once.
  std::vector<const THunspellForm*> kept;
  std::vector<std::u16string> texts;
  std::unordered_set<std::u16string> seen;
  for (const THunspellForm& form : forms) {
    std::u16string text = Lower(form.Text);
    // Forms that cannot be tokens are counted in droppedForms_; forms that are repeated after
    // lowercasing are dropped without being counted.
    if (!IsTokenText(text)) {
      ++droppedForms_;
      continue;
    }
    if (!seen.insert(text).second) continue;
    kept.push_back(&form);
    texts.push_back(std::move(text));
  }
  // kNoForms is returned, and nothing is added, when no form can be a token.
  if (kept.empty()) return kNoForms;
  // Form links are 16-bit: a lexeme holds at most kMaxForms forms.
  if (kept.size() > static_cast<size_t>(TMEGroupFull::kMaxForms)) {
    // The forms beyond kMaxForms are cut off in the order given and counted as dropped.
    droppedForms_ += static_cast<int64_t>(kept.size()) - TMEGroupFull::kMaxForms;
    kept.resize(TMEGroupFull::kMaxForms);
    texts.resize(TMEGroupFull::kMaxForms);
  }
  // A single form equal to the root needs no lexeme and becomes a plain word.
  if (kept.size() == 1 && texts[0] == root) return AddPlainWord(root, partOfSpeech, properName);

  // The stem: the root without what any form strips from its ends.
  int32_t front = 0;
  int32_t back = 0;
  // front and back are the largest strips that any kept form takes. For example, root "gehen" with
  // the forms "gehen" (strip 0) and "geht" (back strip 2, tail "t") gives back 2 and the stem
  // "geh".
  for (const THunspellForm* form : kept) {
    front = std::max(front, form->FrontStrip);
    back = std::max(back, form->BackStrip);
  }
  // When the strips overlap, as with front 1 and back 2 on a two-letter root, the stem is empty
  // and each cut carries its own middle part of the root in its Ending.
  const bool textless = front + back > size;
  const std::u16string stem = textless ? std::u16string() : root.substr(front, size - front - back);
  std::vector<TCut> cuts;
  cuts.reserve(kept.size());
  for (const THunspellForm* form : kept) {
    TCut cut;
    if (textless) {
      cut.Prefix = Lower(form->Prefix);
      cut.Ending = root.substr(form->FrontStrip, size - form->FrontStrip - form->BackStrip) + Lower(form->Tail);
    } else {
      cut.Prefix = Lower(form->Prefix) + root.substr(form->FrontStrip, front - form->FrontStrip);
      // For "geht" in that example, the ending is the root's last 2 − 2 = 0 letters plus "t",
      // giving "t"; for "gehen" it is "en".
      cut.Ending = root.substr(size - back, back - form->BackStrip) + Lower(form->Tail);
    }
    cuts.push_back(std::move(cut));
  }
  // The initial form first, the others in a fixed order, so that equal
  // paradigms give equal keys.
  std::sort(cuts.begin() + 1, cuts.end(), [](const TCut& a, const TCut& b) {
    return a.Ending != b.Ending ? a.Ending < b.Ending : a.Prefix < b.Prefix;
  });
  // The key is the part of speech, then a prefix, \x01, an ending and \x02 for each cut. The
  // markers keep the cuts "a|bc" and "ab|c" from giving equal keys.
  std::u16string key(1, static_cast<char16_t>(partOfSpeech));
  for (const TCut& cut : cuts) {
    key += cut.Prefix;
    key.push_back(u'\x01');
    key += cut.Ending;
    key.push_back(u'\x02');
  }

  int32_t group;
  if (auto it = paradigms_.find(key); it != paradigms_.end()) {
    group = it->second;
  } else {
    // kLexiconFull is returned without adding the word once the engine holds kMaxLexemes lexemes.
    if (engine_->LexemeCount() >= kMaxLexemes) return kLexiconFull;
    const int32_t index = engine_->AddLexeme();
    TMEGroup* lexeme = engine_->GetLexeme(index);
    lexeme->SetPartOfSpeech(partOfSpeech);
    for (const TCut& cut : cuts) {
      const int32_t j = lexeme->AddForm();
      if (!cut.Prefix.empty()) lexeme->SetFormPrefix(j, cut.Prefix);
      lexeme->SetFormEnding(j, cut.Ending);
    }
    group = engine_->FinishLexeme();
    paradigms_.emplace(std::move(key), group);
  }
  // Every word counts its cuts in formCount_, even when it reuses an existing paradigm.
  formCount_ += static_cast<int64_t>(cuts.size());
  return Add(stem, partOfSpeech, group, properName);
}

int32_t TDictionaryBuilder::AddPlainWord(std::u16string_view text, uint8_t partOfSpeech, bool properName) {
  formCount_ += 1;
  // A group of -1 adds the word without any lexeme.
  return Add(Lower(text), partOfSpeech, -1, properName);
}

bool TDictionaryBuilder::Knows(std::u16string_view text) {
  // True when the search finds any variant of the lowercased text.
  return dictionary_->Search(Lower(text), variants_, 0, scratch_) > 0;
}

int32_t TDictionaryBuilder::MarkCompoundPart(std::u16string_view text, int16_t mark) {
  // A beginning or middle mark adds the text as a word with part of speech 0 and no group, or
  // finds it if it exists. A word that only this call created also gets CompoundOnly. The call
  // returns 1 unless no word comes back.
  if (mark != TWDWord::kAttr1CompoundEnd) {
    const int32_t before = dictionary_->Count();
    TWDWord* word = dictionary_->GetWord(dictionary_->AddWord(text, 0, -1));
    if (!word) return 0;
    const int16_t only = dictionary_->Count() > before ? TWDWord::kAttr1CompoundOnly : 0;
    word->SetAttr1(static_cast<int16_t>(word->GetAttr1() | mark | only));
    return 1;
  }
  int32_t marked = 0;
  const int32_t found = dictionary_->Search(text, variants_, 0, scratch_);
  for (int32_t i = 0; i < found; ++i) {
    const TWordVariant variant = variants_[static_cast<size_t>(i)];
    TWDWord* word = dictionary_->GetWord(variant.WordIndex);
    // An end mark goes only on words that already exist, match the text exactly in their initial
    // form and have a paradigm; the call returns how many were marked.
    if (word && variant.Form == 0 && word->GetGroup() >= 0 && word->GetText() == text) {
      word->SetAttr1(static_cast<int16_t>(word->GetAttr1() | mark));
      ++marked;
    }
  }
  return marked;
}

int32_t TDictionaryBuilder::Save(const std::string& folder, const std::string& name, std::u16string_view author,
                                 std::u16string_view description, std::string& error) {
  const std::string lexiconName = name + ".drmp";
  engine_->SetHeaderText1(description);
  engine_->SetHeaderText2(author);
  // The .drmp file is written, and named in the dictionary, only when at least one lexeme was
  // made.
  if (engine_->LexemeCount() > 0) {
    const int32_t result = engine_->SaveToFile(WidePath(folder, lexiconName));
    if (result != 0) {
      error = "cannot write " + lexiconName + " (" + std::to_string(result) + ")";
      return -1;
    }
    dictionary_->SetMorphologyFile(platform::Utf8ToUtf16(lexiconName));
  }
  dictionary_->SetAuthor(author);
  dictionary_->SetDescription(description);
  TMemoryStream image;
  // The dictionary is first saved into memory, then written as the body of a framed .dws file; a
  // failure at either step gives the same error message.
  int32_t result = dictionary_->SaveToStream(image, false);
  if (result == 0) {
    result = SaveFramedFile(WidePath(folder, name + ".dws"), kMagicDRWS, 0, true, -1, [&](TTagStream& out) -> int32_t {
      const int64_t count = image.Size();
      return out.WriteRaw(image.Bytes().data(), count) == count ? 0 : -1;
    });
  }
  if (result != 0) {
    error = "cannot write " + name + ".dws (" + std::to_string(result) + ")";
    return -1;
  }
  return 0;
}

int32_t WriteStopWordFile(const std::string& path, const std::vector<std::u16string>& words) {
  // Starts with a byte order mark and ends each word with CR LF. Each UTF-16 unit is then written
  // low byte first, so "ab" gives FF FE 61 00 62 00 0D 00 0A 00.
  std::u16string text(1, u'\xFEFF');
  for (const std::u16string& word : words) {
    text += word;
    text += u"\r\n";
  }
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  // Returns the result of SaveFileAtomically, with 0 meaning that every byte was written.
  return SaveFileAtomically(platform::Utf8ToUtf16(path), -1, [&](TStream& out) -> int32_t {
    const int64_t count = static_cast<int64_t>(bytes.size());
    return out.Write(bytes.data(), count) == count ? 0 : -1;
  });
}

}  // namespace kestrune
