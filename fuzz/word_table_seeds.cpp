// Seeds for the word table reader: a table with paradigms, words with and
// without one and a text-less word, as a file and as its text.
#include <string>

#include "fuzz/seeds.h"
#include "language/word_table.h"

KESTRUNE_SEEDS(word_table) {
  kestrune::TWordTable table;
  table.FileName = u"english.dws";
  table.Header = {1, 9, 0, 0, 4, 0};
  table.Author = u"Author";
  table.Description = u"Description";
  table.Paradigms = {{{u"", u""}, {u"", u"s"}, {u"", u"ed"}}, {{u"", u"e"}, {u"un", u"e"}}};
  table.Words = {{u"walk", 0}, {u"hous", 1}, {u"the", -1}, {u"", 0}};
  std::string bytes;
  if (kestrune::WordTableBytes(table, bytes) == kestrune::kWordTableDone) WriteSeed(folder, "english.kwt", bytes);
  if (kestrune::WordTableText(table, bytes) == kestrune::kWordTableDone) WriteSeed(folder, "english.txt", bytes);
}
