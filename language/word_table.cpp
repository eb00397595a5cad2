/*
 * Turns a dictionary file's words into a compact table of stems and shared paradigms, writes it as
 * gzip-compressed line text, and reads it back with checks on every count and number.
 * MakeWordTable loads the dictionary with a morphology engine, and FillWordTable derives each
 * lexeme's prefix and ending pairs through ParadigmOf. It keeps the table only if every word's
 * rebuilt forms equal the dictionary's own. Writing runs WordTableText, then WordTableBytes, then
 * SaveWordTable. Reading runs LoadWordTable, then ReadWordTable (Inflate), then
 * ParseWordTableText. FindWordTable scans a folder with cheap header-only reads and loads the
 * first match in full.
 */
#include "language/word_table.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

#include "core/find_files.h"
#include "core/frame.h"
#include "core/stream.h"
#include "language/morphology_engine_full.h"
#include "platform/text.h"

namespace kestrune {

namespace {

// zlib's maximum window of 15 bits, plus 16 to select the gzip wrapper; both inflate and deflate
// use it.
constexpr int kGzipWindowBits = 15 + 16;  // gzip framing
constexpr int kMemLevel = 9;
// A header-only read stops inflating once this many LF-ended lines are present; these are the
// lines ParseWordTableText reads before the paradigm count.
constexpr size_t kHeaderLines = 5;  // the mark, the file name, the header, author, description
// The most bytes a table file holds before it is inflated.
constexpr int64_t kMaxWordTableFileBytes = int64_t{64} << 20;
// Lower-case only, so ParseHex refuses upper-case digits.
constexpr char kDigits[] = "0123456789abcdef";

bool HasLineBreak(std::u16string_view text) {
  return text.find_first_of(u"\r\n") != std::u16string_view::npos;
}

// A prefix or an ending the format holds: no line break, TAB or blank.
bool Affix(std::u16string_view text) { return text.find_first_of(u"\r\n\t ") == std::u16string_view::npos; }

// Each byte of the header's object representation becomes two digits, high nibble first; a byte
// 0x3A becomes "3a".
std::string Hex(const TWDFileHeader& header) {
  unsigned char bytes[sizeof header];
  std::memcpy(bytes, &header, sizeof header);
  std::string hex;
  for (const unsigned char b : bytes) {
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 15]);
  }
  return hex;
}

bool ParseHex(std::string_view hex, TWDFileHeader& header) {
  if (hex.size() != 2 * sizeof header) return false;
  unsigned char bytes[sizeof header];
  for (size_t i = 0; i < sizeof header; ++i) {
    const char* high = std::strchr(kDigits, hex[2 * i]);
    const char* low = std::strchr(kDigits, hex[2 * i + 1]);
    // strchr also finds the terminating zero, so it returns non-null for a '\0' character; the
    // explicit zero test refuses an embedded NUL.
    if (hex[2 * i] == 0 || hex[2 * i + 1] == 0 || high == nullptr || low == nullptr) return false;
    // A digit's offset in kDigits is its value; "f0" gives (15 << 4) | 0 = 240.
    bytes[i] = static_cast<unsigned char>(((high - kDigits) << 4) | (low - kDigits));
  }
  std::memcpy(&header, bytes, sizeof header);
  return true;
}

// Inflates a gzip stream; stops early once `enough` says the text read so far
// suffices. False on a broken stream or one that inflates beyond the limit.
template <class TEnough>
bool Inflate(std::string_view bytes, std::string& text, TEnough enough) {
  z_stream stream{};
  if (inflateInit2(&stream, kGzipWindowBits) != Z_OK) return false;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  char buffer[65536];
  int status = Z_OK;
  bool ok = true;
  while (status != Z_STREAM_END) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) {
      ok = false;
      break;
    }
    // Only the bytes inflate produced this round are appended (buffer size minus what is left
    // free).
    text.append(buffer, sizeof buffer - stream.avail_out);
    // The limit is checked after each chunk, so the text may pass kMaxWordTableBytes by less than
    // one buffer before it is refused.
    if (static_cast<int64_t>(text.size()) > kMaxWordTableBytes) {
      ok = false;
      break;
    }
    // This runs before the truncation test, so a header-only read succeeds on a stream that is cut
    // after its header.
    if (enough(text)) break;
    // No input left and no end of the stream: the file is cut.
    if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
      // With a full output buffer the loop goes on, since inflate may still hold pending output;
      // only a partly filled buffer with no input left counts as cut.
      ok = false;
      break;
    }
  }
  // Reached on every path after a successful init, so zlib's state is always released.
  inflateEnd(&stream);
  return ok;
}

}  // namespace

bool TWordTable::Names(const TWDFileHeader& header, std::u16string_view author,
                       std::u16string_view description) const {
  // Header bytes are compared raw with memcmp, and the texts must match exactly.
  return std::memcmp(&Header, &header, sizeof header) == 0 && Author == author && Description == description;
}

// A stem "walk" with paradigm {("",""),("","s"),("","ed")} gives walk, walks, walked; empty and
// repeated forms are skipped, and the first occurrence keeps its place.
std::vector<std::u16string> TWordTable::Forms(int64_t index) const {
  std::vector<std::u16string> forms;
  if (index < 0 || index >= static_cast<int64_t>(Words.size())) return forms;
  const TWord& word = Words[static_cast<size_t>(index)];
  const auto add = [&forms](std::u16string form) {
    if (!form.empty() && std::find(forms.begin(), forms.end(), form) == forms.end()) forms.push_back(std::move(form));
  };
  // This also covers -1; a word without a usable paradigm has its stem as its one form.
  if (word.Paradigm < 0 || word.Paradigm >= static_cast<int32_t>(Paradigms.size())) {
    add(word.Stem);
    return forms;
  }
  for (const auto& [prefix, ending] : Paradigms[static_cast<size_t>(word.Paradigm)]) add(prefix + word.Stem + ending);
  return forms;
}

namespace {

// The prefix and ending of each form of a lexeme (its forms made of a mark
// for the stem); false when a form is not prefix + stem + ending.
bool ParadigmOf(TIMorphologyEngine& engine, int32_t lexeme, int32_t forms, TWordTable::TParadigm& paradigm) {
  // MakeForm is given a one-character stem of U+0001; each form is split at that character into
  // prefix and ending.
  constexpr char16_t kStem = 0x0001;
  paradigm.clear();
  for (int32_t f = 0; f < forms; ++f) {
    const std::u16string form = engine.MakeForm(std::u16string(1, kStem), lexeme, f);
    const size_t at = form.find(kStem);
    // Exactly one mark is required; a form that drops or repeats the stem cannot be written as
    // prefix + stem + ending.
    if (at == std::u16string::npos || form.find(kStem, at + 1) != std::u16string::npos) return false;
    paradigm.emplace_back(form.substr(0, at), form.substr(at + 1));
    // The text format separates forms with TAB and prefix from ending with a blank, so affixes may
    // hold neither.
    if (!Affix(paradigm.back().first) || !Affix(paradigm.back().second)) return false;
  }
  return true;
}

// The dictionary's own forms of a word, distinct, as TWordTable::Forms gives
// them.
std::vector<std::u16string> DictionaryForms(const TWDWord& word) {
  // The same empty and duplicate rule as TWordTable::Forms, so the two vectors compare equal
  // element by element.
  std::vector<std::u16string> forms;
  for (int32_t f = 0; f < word.FormCount(); ++f) {
    std::u16string form = word.GetForm(f);
    if (!form.empty() && std::find(forms.begin(), forms.end(), form) == forms.end()) forms.push_back(std::move(form));
  }
  return forms;
}

int32_t FillWordTable(std::u16string_view dictionaryFile, TIWordDictionary& dictionary,
                      TIMorphologyEngine& engine, TWordTable& table) {
  std::u16string morphology;
  if (!dictionary.ReadFileHeader(dictionaryFile, table.Header, morphology, table.Author, table.Description) ||
      dictionary.LoadFromFile(dictionaryFile) != 0) {
    return kWordTableNoDictionary;
  }
  // The file name keeps only what follows the last '/' or '\'.
  const size_t slash = dictionaryFile.find_last_of(u"/\\");
  table.FileName = std::u16string(slash == std::u16string_view::npos ? dictionaryFile : dictionaryFile.substr(slash + 1));
  if (HasLineBreak(table.FileName) || HasLineBreak(table.Author) || HasLineBreak(table.Description)) {
    return kWordTableBadText;
  }
  // Caches the paradigm number per lexeme, so ParadigmOf runs once per lexeme; `known` gives
  // identical paradigms of different lexemes one shared number.
  std::unordered_map<int32_t, int32_t> paradigmOfLexeme;
  std::map<TWordTable::TParadigm, int32_t> known;
  table.Words.reserve(static_cast<size_t>(dictionary.Count()));
  for (int32_t i = 0; i < dictionary.Count(); ++i) {
    const TWDWord* word = dictionary.GetWord(i);
    // A missing word makes the whole table fail, since indexes must stay aligned with the
    // dictionary's.
    if (word == nullptr) return kWordTableNoDictionary;
    TWordTable::TWord entry{word->GetStoredText(), -1};
    if (HasLineBreak(entry.Stem) || entry.Stem.find(u'\t') != std::u16string::npos) return kWordTableBadText;
    const int32_t lexeme = word->GetGroup();
    // A lexeme outside the engine's range, or one with no forms, leaves the word with no paradigm,
    // so it shows only its stored text.
    const TMEGroup* group = lexeme >= 0 && lexeme < engine.LexemeCount() ? engine.GetLexeme(lexeme) : nullptr;
    if (group != nullptr && group->FormCount() > 0) {
      auto [it, added] = paradigmOfLexeme.try_emplace(lexeme, -1);
      if (added) {
        TWordTable::TParadigm paradigm;
        if (!ParadigmOf(engine, lexeme, group->FormCount(), paradigm)) return kWordTableBadText;
        // A new paradigm's number is the current count, which is the index push_back gives it
        // next.
        const auto [place, isNew] = known.try_emplace(paradigm, static_cast<int32_t>(table.Paradigms.size()));
        if (isNew) table.Paradigms.push_back(paradigm);
        it->second = place->second;
      }
      entry.Paradigm = it->second;
    }
    // Pushed before the check because Forms(i) reads Words[i]; one push per iteration keeps i
    // equal to the word's index.
    table.Words.push_back(std::move(entry));
    // The table gives the word the forms the dictionary gives it.
    if (table.Forms(i) != DictionaryForms(*word)) return kWordTableBadText;
  }
  return kWordTableDone;
}

}  // namespace

// On failure the table keeps whatever FillWordTable filled before the failing step.
int32_t MakeWordTable(std::u16string_view dictionaryFile, TWordTable& table) {
  table = TWordTable();
  TIMorphologyEngineFull engine;
  TIWordDictionary dictionary;
  dictionary.SetMorphologyEngine(&engine);
  const int32_t result = FillWordTable(dictionaryFile, dictionary, engine, table);
  dictionary.SetMorphologyEngine(nullptr);
  return result;
}

// On a failed result, `text` holds the part built so far.
int32_t WordTableText(const TWordTable& table, std::string& text) {
  text.clear();
  for (const std::u16string* line : {&table.FileName, &table.Author, &table.Description}) {
    if (HasLineBreak(*line)) return kWordTableBadText;
  }
  text = std::string(kWordTableMark) + '\n' + platform::Utf16ToUtf8(table.FileName) + '\n' + Hex(table.Header) + '\n';
  text += platform::Utf16ToUtf8(table.Author) + '\n' + platform::Utf16ToUtf8(table.Description) + '\n';
  text += std::to_string(table.Paradigms.size()) + '\n';
  for (const TWordTable::TParadigm& paradigm : table.Paradigms) {
    // An empty paradigm would become an empty line, which ParseParadigm refuses because it finds
    // no blank.
    if (paradigm.empty()) return kWordTableBadText;
    for (size_t f = 0; f < paradigm.size(); ++f) {
      if (!Affix(paradigm[f].first) || !Affix(paradigm[f].second)) return kWordTableBadText;
      if (f > 0) text += '\t';
      // The pairs ("","") and ("","s") are written as " \t s".
      text += platform::Utf16ToUtf8(paradigm[f].first) + ' ' + platform::Utf16ToUtf8(paradigm[f].second);
    }
    text += '\n';
  }
  for (const TWordTable::TWord& word : table.Words) {
    if (HasLineBreak(word.Stem) || word.Stem.find(u'\t') != std::u16string::npos ||
        word.Paradigm >= static_cast<int32_t>(table.Paradigms.size())) {
      return kWordTableBadText;
    }
    text += platform::Utf16ToUtf8(word.Stem);
    if (word.Paradigm >= 0) text += '\t' + std::to_string(word.Paradigm);
    text += '\n';
  }
  return kWordTableDone;
}

int32_t WordTableBytes(const TWordTable& table, std::string& bytes) {
  bytes.clear();
  std::string text;
  const int32_t result = WordTableText(table, text);
  if (result != kWordTableDone) return result;
  z_stream stream{};
  // Compression level 9 with the gzip window.
  if (deflateInit2(&stream, 9, Z_DEFLATED, kGzipWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
    return kWordTableWriteError;
  }
  // The bound plus a margin lets the single Z_FINISH call below finish the stream; anything short
  // of Z_STREAM_END is a write error.
  bytes.resize(deflateBound(&stream, static_cast<uLong>(text.size())) + 64);
  stream.next_in = reinterpret_cast<Bytef*>(text.data());
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(bytes.data());
  stream.avail_out = static_cast<uInt>(bytes.size());
  const int status = deflate(&stream, Z_FINISH);
  bytes.resize(stream.total_out);
  deflateEnd(&stream);
  return status == Z_STREAM_END ? kWordTableDone : kWordTableWriteError;
}

namespace {

// A decimal number of a line, below `limit`; -1 when it is none.
int64_t LineNumber(std::string_view line, int64_t limit) {
  // Ten digits at most, so the value fits easily in int64_t and cannot overflow.
  if (line.empty() || line.size() > 10) return -1;
  int64_t value = 0;
  for (const char c : line) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  // The limit is exclusive: with limit 3, "2" gives 2 and "3" gives -1.
  return value < limit ? value : -1;
}

bool ParseParadigm(std::string_view line, TWordTable::TParadigm& paradigm) {
  size_t start = 0;
  while (true) {
    // A missing TAB maps to the line's end, so the last form is handled like the others.
    const size_t end = std::min(line.find('\t', start), line.size());
    const std::string_view form = line.substr(start, end - start);
    const size_t blank = form.find(' ');
    // Each form needs exactly one blank; "un ed" gives ("un","ed"), and " " gives two empty
    // affixes.
    if (blank == std::string_view::npos || form.find(' ', blank + 1) != std::string_view::npos) return false;
    paradigm.emplace_back(platform::Utf8ToUtf16(form.substr(0, blank)), platform::Utf8ToUtf16(form.substr(blank + 1)));
    if (end == line.size()) return true;
    start = end + 1;
  }
}

bool ParseWord(std::string_view line, int64_t paradigms, TWordTable::TWord& word) {
  const size_t tab = line.find('\t');
  word.Stem = platform::Utf8ToUtf16(line.substr(0, tab));
  // Without a TAB, the Paradigm of the fresh TWord stays -1.
  if (tab == std::string_view::npos) return true;
  const int64_t paradigm = LineNumber(line.substr(tab + 1), paradigms);
  // An invalid number leaves -1 and the parse fails.
  word.Paradigm = static_cast<int32_t>(paradigm);
  return paradigm >= 0;
}

}  // namespace

int32_t ReadWordTable(std::string_view bytes, TWordTable& table, bool headerOnly) {
  table = TWordTable();
  std::string text;
  // For a full read this always answers false, so the whole stream is inflated.
  const auto headerRead = [headerOnly](const std::string& read) {
    if (!headerOnly) return false;
    size_t lines = 0;
    for (size_t at = read.find('\n'); at != std::string::npos && lines < kHeaderLines; at = read.find('\n', at + 1)) {
      ++lines;
    }
    return lines >= kHeaderLines;
  };
  // Any inflate failure, including size overflow, is reported as unreadable, never as damaged.
  if (!Inflate(bytes, text, headerRead)) return kWordTableUnreadable;
  return ParseWordTableText(text, table, headerOnly);
}

int32_t ParseWordTableText(std::string_view text, TWordTable& table, bool headerOnly) {
  table = TWordTable();
  int64_t paradigms = -1;
  size_t line = 0;
  size_t start = 0;
  // Only LF-ended lines are visited; text after the last LF leaves `start` short of the end and
  // fails below.
  for (size_t end = text.find('\n'); end != std::string_view::npos; start = end + 1, end = text.find('\n', start), ++line) {
    const std::string_view content = text.substr(start, end - start);
    bool ok = true;
    if (line == 0) {
      ok = content == kWordTableMark;
    } else if (line == 1) {
      table.FileName = platform::Utf8ToUtf16(content);
    } else if (line == 2) {
      ok = ParseHex(content, table.Header);
    } else if (line == 3) {
      table.Author = platform::Utf8ToUtf16(content);
    } else if (line == 4) {
      table.Description = platform::Utf8ToUtf16(content);
      // A header-only parse stops here, without the paradigm count or any check of the later
      // lines.
      if (headerOnly) return kWordTableDone;
    } else if (line == 5) {
      // Every paradigm takes a line of what is left.
      paradigms = LineNumber(content, static_cast<int64_t>(text.size() - end));
      ok = paradigms >= 0;
    } else if (static_cast<int64_t>(table.Paradigms.size()) < paradigms) {
      ok = ParseParadigm(content, table.Paradigms.emplace_back());
    } else {
      // A load numbers no more words than the header counts.
      ok = static_cast<int64_t>(table.Words.size()) < table.Header.WordCount &&
           ParseWord(content, paradigms, table.Words.emplace_back());
    }
    // The first bad line ends the parse; the table keeps what was read until then.
    if (!ok) return kWordTableDamaged;
  }
  // The header lines and the paradigms whole, nothing after the last line
  // break.
  const bool whole = paradigms >= 0 && static_cast<int64_t>(table.Paradigms.size()) == paradigms;
  // Fewer words than Header.WordCount still pass.
  return whole && start == text.size() ? kWordTableDone : kWordTableDamaged;
}

int32_t SaveWordTable(std::u16string_view fileName, const TWordTable& table) {
  std::string bytes;
  // The bytes are built first, so a table that cannot be written touches no file.
  const int32_t result = WordTableBytes(table, bytes);
  if (result != kWordTableDone) return result;
  return SaveFileAtomically(fileName, kWordTableWriteError, [&bytes](TStream& out) -> int32_t {
    return out.Write(bytes.data(), static_cast<int64_t>(bytes.size())) == static_cast<int64_t>(bytes.size())
               ? kWordTableDone
               : kWordTableWriteError;
  });
}

int32_t LoadWordTable(std::u16string_view fileName, TWordTable& table, bool headerOnly) {
  table = TWordTable();
  TFileStreamW file(fileName, TFileStreamW::fmOpenRead | TFileStreamW::fmShareDenyNone);
  if (!file.HandleValid()) return kWordTableUnreadable;
  const int64_t size = file.Size();
  // Empty files, and files above 64 MiB before inflating, are refused before any read.
  if (size <= 0 || size > kMaxWordTableFileBytes) return kWordTableUnreadable;
  std::string bytes(static_cast<size_t>(size), '\0');
  // A short read counts as unreadable.
  if (file.Read(bytes.data(), size) != size) return kWordTableUnreadable;
  return ReadWordTable(bytes, table, headerOnly);
}

int32_t FindWordTable(std::u16string_view folder, const TWDFileHeader& header, std::u16string_view author,
                      std::u16string_view description, TWordTable& table) {
  std::vector<std::u16string> files;
  WideFindFiles(files, folder, u"*.kwt", kFaDirectory, false);
  // Sorting fixes which file wins when several name the same dictionary version.
  std::sort(files.begin(), files.end());
  for (const std::u16string& file : files) {
    if (LoadWordTable(file, table, true) != kWordTableDone || !table.Names(header, author, description)) continue;
    // The first file whose header matches is returned with its full-load result, even if that load
    // fails; later files are not tried.
    return LoadWordTable(file, table);
  }
  // No match leaves the table empty, not holding the last header read.
  table = TWordTable();
  return kWordTableUnreadable;
}

}  // namespace kestrune
