// Feeds arbitrary bytes to the word table reader: as a file (bytes that begin
// with the gzip mark) or as the text a file inflates to. A table read whole
// gives every word's forms, and writes back to bytes that read as a table of
// the same paradigms and words.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "language/word_table.h"

using namespace kestrune;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const bool file = size >= 2 && data[0] == 0x1F && data[1] == 0x8B;
  TWordTable table;
  const int32_t result = file ? ReadWordTable(bytes, table) : ParseWordTableText(bytes, table);
  if (result != kWordTableDone) return 0;
  for (size_t i = 0; i < table.Words.size(); ++i) {
    const TWordTable::TWord& word = table.Words[i];
    if (word.Paradigm >= static_cast<int32_t>(table.Paradigms.size())) std::abort();
    table.Forms(static_cast<int64_t>(i));
  }
  // A text the format cannot hold (a CR inside a line) is not written back.
  std::string again;
  if (WordTableBytes(table, again) != kWordTableDone) return 0;
  TWordTable reread;
  if (ReadWordTable(again, reread) != kWordTableDone || reread.Words.size() != table.Words.size() ||
      reread.Paradigms.size() != table.Paradigms.size()) {
    std::abort();
  }
  for (size_t i = 0; i < table.Words.size(); ++i) {
    if (reread.Words[i].Paradigm != table.Words[i].Paradigm) std::abort();
  }
  return 0;
}
