// The word table of a dictionary file: its words by their index within the
// file, each with all its forms. A project stores a key as the word's index
// within its dictionary file and the file's dictionary id; once the file is
// rebuilt the index names another word. The tables of the versions of the
// shipped dictionaries that earlier builds saved projects with name the words
// such a project meant, by their forms, which today's dictionaries read again
// (a rebuilt dictionary may read the forms of one old word as two words).
//
// A table file (".kwt") is gzip-compressed UTF-8 text, each line ending in
// LF:
//   "KWT1"
//   the dictionary's file name ("english.dws")
//   the file's 24 header bytes as 48 hexadecimal digits (lower case)
//   the header's Author
//   the header's Description
//   P, the number of paradigms (decimal)
//   P lines, one a paradigm: its forms separated by TAB, the initial form
//     first, each the form's prefix and ending separated by one blank
//   then one line per word in index order (the order in which a load numbers
//     the file's words): its stem, and when it has a paradigm a TAB and the
//     paradigm's number. A form is prefix + stem + ending.
// No text holds a line break or a TAB, no prefix or ending a blank (a table
// of such a file is not made). The words' forms are checked against the
// dictionary's own when the table is made.
//
// Reading checks the mark, the header's digits, every count against what the
// header says and every paradigm number; a table that inflates to more than
// kMaxWordTableBytes is refused. Plain functions; no shared state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "language/word_dictionary.h"

namespace kestrune {

inline constexpr std::string_view kWordTableMark = "KWT1";
// The folder of the word tables in the dictionaries folder.
inline constexpr std::u16string_view kWordTablesFolder = u"word_tables/";
// The most text a table inflates to.
inline constexpr int64_t kMaxWordTableBytes = int64_t{256} << 20;

// Results of the table functions.
inline constexpr int32_t kWordTableDone = 0;
inline constexpr int32_t kWordTableUnreadable = -1;    // no such file, or not gzip
inline constexpr int32_t kWordTableDamaged = -2;       // not a table, or a count beyond its header
inline constexpr int32_t kWordTableNoDictionary = -3;  // the dictionary file does not load
inline constexpr int32_t kWordTableBadText = -4;       // a text the format cannot hold
inline constexpr int32_t kWordTableWriteError = -5;

struct TWordTable {
  // A paradigm: the prefix and the ending of each form, the initial form first.
  using TParadigm = std::vector<std::pair<std::u16string, std::u16string>>;
  struct TWord {
    std::u16string Stem;
    int32_t Paradigm = -1;  // -1: the stem is the word's one form
  };

  std::u16string FileName;  // the dictionary's file name, without folder
  TWDFileHeader Header;
  std::u16string Author;
  std::u16string Description;
  std::vector<TParadigm> Paradigms;
  std::vector<TWord> Words;  // by index within the file

  // True when the table is that of the file a project lists with these
  // header bytes and texts.
  bool Names(const TWDFileHeader& header, std::u16string_view author, std::u16string_view description) const;
  // The word's distinct forms, its initial form first; none for an index
  // beyond the table or a word without a text.
  std::vector<std::u16string> Forms(int64_t word) const;
};

// Loads the dictionary file (with its lexicon, from the file's folder) into
// a dictionary of its own and fills the table.
int32_t MakeWordTable(std::u16string_view dictionaryFile, TWordTable& table);

// The table as the file's bytes (gzip, the same bytes for the same table),
// and as the text they inflate to.
int32_t WordTableBytes(const TWordTable& table, std::string& bytes);
int32_t WordTableText(const TWordTable& table, std::string& text);
// Reads a table from a file's bytes; `headerOnly` stops after the header
// lines (no paradigm, no word).
int32_t ReadWordTable(std::string_view bytes, TWordTable& table, bool headerOnly = false);
// The same over the inflated text.
int32_t ParseWordTableText(std::string_view text, TWordTable& table, bool headerOnly = false);

int32_t SaveWordTable(std::u16string_view fileName, const TWordTable& table);
int32_t LoadWordTable(std::u16string_view fileName, TWordTable& table, bool headerOnly = false);
// The table of the folder (ending in "/") that names the dictionary version
// (TWordTable::Names), read whole; kWordTableUnreadable when none does.
int32_t FindWordTable(std::u16string_view folder, const TWDFileHeader& header, std::u16string_view author,
                      std::u16string_view description, TWordTable& table);

}  // namespace kestrune
