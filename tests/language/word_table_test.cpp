// The word table of a dictionary file: made from a file with a lexicon, it
// gives every word the forms the dictionary gives it, and reads back as
// written; a damaged table is refused.
#include "language/word_table.h"

#include <gtest/gtest.h>

#include "core/frame.h"
#include "language/morphology_engine_full.h"
#include "platform/text.h"
#include "tests/language/morphology_test_support.h"
#include "tests/support/temp_dir.h"

namespace kestrune {
namespace {

// Builds a dictionary file whose lexeme adds four endings, turns it into a word table, then saves
// the table and finds it again by its header, author and description.
TEST(WordTable, ATableGivesTheDictionarysFormsAndReadsBackAsWritten) {
  test::TempDir dir;
  {
    TIMorphologyEngineFull engine;
    const int32_t verb = engine.AddLexeme();
    for (const char16_t* ending : {u"", u"s", u"ed", u"er"}) {
      engine.GetLexeme(verb)->SetFormEnding(engine.GetLexeme(verb)->AddForm(), ending);
    }
    engine.FinishLexeme();
    ASSERT_EQ(engine.SaveToFile(dir.WFile("en.drmp")), 0);
    TIWordDictionary dict;
    dict.SetMorphologyEngine(&engine);
    dict.SetDictID(9);
    dict.SetMorphologyFile(u"en.drmp");
    dict.AddWord(u"walk", 2, verb);
    dict.AddWord(u"maintain", 2, verb);
    dict.AddWord(u"the", 0, -1);
    ASSERT_EQ(test::SaveDictionaryFile(dict, dir.WFile("en.dws")), 0);
    dict.SetMorphologyEngine(nullptr);
  }
  TWordTable table;
  // Words keep the order they were added in, so index 0 is "walk", 1 is "maintain" and 2 is "the".
  ASSERT_EQ(MakeWordTable(dir.WFile("en.dws"), table), kWordTableDone);
  EXPECT_EQ(table.FileName, u"en.dws");
  EXPECT_EQ(table.Header.WordCount, 3);
  EXPECT_EQ(table.Forms(1), (std::vector<std::u16string>{u"maintain", u"maintains", u"maintained", u"maintainer"}));
  // A word added with lexeme -1 gets no paradigm, so its only form is itself.
  EXPECT_EQ(table.Forms(2), (std::vector<std::u16string>{u"the"}));
  // Index 3 is past the three counted words, so it gives no forms.
  EXPECT_TRUE(table.Forms(3).empty());
  ASSERT_EQ(SaveWordTable(dir.WFile("en.kwt"), table), kWordTableDone);
  TWordTable read;
  ASSERT_EQ(FindWordTable(dir.WPath(), table.Header, table.Author, table.Description, read), kWordTableDone);
  for (int64_t i = 0; i < 3; ++i) EXPECT_EQ(read.Forms(i), table.Forms(i));
  // Finding a table by an author that differs from the saved one reports it as unreadable.
  EXPECT_EQ(FindWordTable(dir.WPath(), table.Header, u"another author", table.Description, read), kWordTableUnreadable);
}

TEST(WordTable, ADamagedTableIsRefused) {
  // The text holds the mark, the dictionary file name, the header digits, the author and the
  // description, each on its own line. Then come the paradigm count, one line per paradigm with
  // tab-separated forms, and one line per word with an optional tab and paradigm index.
  const std::string header = "KWT1\nen.dws\n010000000900000000000000000000000200000000000000\nA\nD\n";
  const struct {
    const char* name;
    std::string text;
    int32_t result;
  } cases[] = {
      {"whole", header + "1\n s\tun \nwalk\t0\nthe\n", kWordTableDone},
      {"another mark", "KWT2" + header.substr(4) + "0\n", kWordTableDamaged},
      {"a header digit", header.substr(0, 20) + "g" + header.substr(21) + "0\n", kWordTableDamaged},
      {"a paradigm's number beyond them", header + "1\n s\nwalk\t1\n", kWordTableDamaged},
      {"more words than the header counts", header + "0\na\nb\nc\n", kWordTableDamaged},
      {"a form of two blanks", header + "1\n s \nwalk\t0\n", kWordTableDamaged},
      {"fewer paradigms than counted", header + "2\n s\n", kWordTableDamaged},
      {"cut inside a line", header + "0\nwal", kWordTableDamaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TWordTable table;
    EXPECT_EQ(ParseWordTableText(c.text, table), c.result);
  }
  // The file: a cut gzip stream is refused.
  TWordTable table;
  // The "whole" case gives a valid table to turn into file bytes.
  ASSERT_EQ(ParseWordTableText(cases[0].text, table), kWordTableDone);
  std::string bytes;
  ASSERT_EQ(WordTableBytes(table, bytes), kWordTableDone);
  TWordTable read;
  EXPECT_EQ(ReadWordTable(bytes, read), kWordTableDone);
  // A blank in a form marks where the word goes, so " s" gives "walks" and "un " gives "unwalk".
  EXPECT_EQ(read.Forms(0), (std::vector<std::u16string>{u"walks", u"unwalk"}));
  // Twelve bytes is more than the gzip trailer's eight, so the cut reaches into the compressed
  // data.
  EXPECT_EQ(ReadWordTable(bytes.substr(0, bytes.size() - 12), read), kWordTableUnreadable);
}

}  // namespace
}  // namespace kestrune
