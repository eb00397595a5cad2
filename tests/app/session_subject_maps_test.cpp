// The word map over real documentation, as a new user meets it: for a dozen
// queries in English and a dozen in Russian the loopback engine answers with
// the paragraphs of Debian's manuals that hold the query's word, and the
// session, over the dictionaries and stop lists the program ships, draws its
// map. Counted over each language's maps:
//   - general words: map words that are, or are forms of, a word of
//     tests/app/general_words.txt (pronouns, auxiliary, modal and light verbs,
//     generic adjectives, adverbs, numerals, generic nouns): at most 15 %;
//   - forms of one word shown apart: two keys of one map whose texts share a
//     lemma (WordNet's morphy for English, Hunspell's stems for Russian,
//     independent of our dictionaries), where neither is a word of its own
//     beside that lemma (an English noun WordNet lists, such as "building"
//     beside "build"): none; words our dictionaries do not know (the parser
//     adds them as they stand, "nmu" and "nmus") are counted apart;
//   - two words joined that are not one: a key that the pages' tokens of two
//     texts with no lemma in common read as (a derivation read as a form,
//     "removing" as "move"): none.
// The table of every map is printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/loopback_search.h"
#include "tests/app/shipped_program.h"
#include "tests/app/subject_maps_corpus.h"

namespace kestrune {
namespace {

using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;
using test::TManualEngine;

constexpr double kMaxGeneralShare = 15.0;  // per cent of a language's map words
constexpr int kLinks = 50;

struct TQuery {
  const char* text;
  std::vector<const char*> prefixes;  // the words the engine matches, by their beginning
};

const TQuery kEnglish[] = {
    {"package", {"package"}}, {"maintainer", {"maintainer"}}, {"bug", {"bug"}},         {"upload", {"upload"}},
    {"source", {"source"}},   {"build", {"build"}},           {"archive", {"archive"}}, {"release", {"release"}},
    {"library", {"librar"}},  {"patch", {"patch"}},           {"kernel", {"kernel"}},   {"network", {"network"}},
    {"user", {"user"}},
};

const TQuery kRussian[] = {
    {"пакет", {"пакет"}},
    {"сопровождающий", {"сопровождающ"}},
    {"ошибка", {"ошибк"}},
    {"архив", {"архив"}},
    {"выпуск", {"выпуск"}},
    {"библиотека", {"библиотек"}},
    {"заплата", {"заплат"}},
    {"ядро", {"ядр"}},
    {"пользователь", {"пользовател"}},
    {"сеть", {"сеть", "сети", "сетью", "сетей", "сетям", "сетями", "сетях"}},
    {"сборка", {"сборк"}},
    {"файл", {"файл"}},
};

// The lemmas of a lower-case word by the language's judge.
class TJudge {
 public:
  TJudge() : wordNet_(KESTRUNE_WORDNET_DIR), russian_(KESTRUNE_HUNSPELL_DIR) {}
  std::set<std::string> Lemmas(const std::string& language, const std::string& word) const {
    return language == "en" ? wordNet_.Of(word) : russian_.Of(word);
  }
  bool Ready() const { return wordNet_.Loaded(); }
  // True when the text is a word of its own beside the lemma it shares with
  // another text.
  bool OwnWord(const std::string& language, const std::string& text, const std::set<std::string>& shared) const {
    return language == "en" && shared.count(text) == 0 && wordNet_.IsNoun(text);
  }

 private:
  test::TWordNetLemmas wordNet_;
  test::TRussianStems russian_;
};

bool Share(const std::set<std::string>& a, const std::set<std::string>& b) {
  return std::any_of(a.begin(), a.end(), [&b](const std::string& x) { return b.count(x) != 0; });
}

std::set<std::string> Shared(const std::set<std::string>& a, const std::set<std::string>& b) {
  std::set<std::string> out;
  for (const std::string& x : a) {
    if (b.count(x)) out.insert(x);
  }
  return out;
}

struct TTotals {
  size_t maps = 0, words = 0, general = 0, apart = 0, joined = 0, unknownApart = 0;
  double GeneralShare() const { return words == 0 ? 0.0 : 100.0 * static_cast<double>(general) / words; }
};

class SessionSubjectMaps : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::ShippedPresent()) GTEST_SKIP() << "no built dictionaries in " << test::ShippedFolder();
  }
};

TEST_F(SessionSubjectMaps, MapsShowTheSubjectNotTheLanguage) {
  const TJudge judge;
  ASSERT_TRUE(judge.Ready()) << "WordNet is missing in " << KESTRUNE_WORDNET_DIR;
  test::TLoopbackSearch t(std::chrono::milliseconds(0), test::CopyShippedDictionaries);
  ASSERT_TRUE(t.created);
  TManualEngine engine(t.server, t.server.Url(""));
  ASSERT_GT(engine.Items("en"), 1000u) << "the English manuals are missing (scripts/install-deps.sh test)";
  ASSERT_GT(engine.Items("ru"), 1000u) << "the Russian manuals are missing (scripts/install-deps.sh test)";
  TKestruneSession& s = *t.session;
  s.Config.LinksToDownload = kLinks;
  s.Config.Settings.askforsave = false;

  std::ostringstream table;
  std::map<std::string, TTotals> totals;
  int asked = 0;
  auto run = [&](const std::string& language, const TQuery& query) {
    if (asked++ > 0) {
      s.IBitmapButtonNewClick();
      t.view.RunPosted();
    }
    std::vector<std::u16string> prefixes;
    for (const char* p : query.prefixes) prefixes.push_back(Utf8ToUtf16(p));
    engine.Match(language, prefixes);
    t.Search(Utf8ToUtf16(query.text));
    const std::set<std::string> general =
        test::GeneralWords(std::string(KESTRUNE_SOURCE_DIR) + "/tests/app/general_words.txt", language);

    // The pages' tokens per word, as the joint parse read them.
    std::map<int32_t, std::set<std::string>> tokensOf;
    const TParsingText& parse = s.TextParsing.ParsingText();
    const int32_t documents = static_cast<int32_t>(s.Project.Documents.size());
    if (parse.ParagraphCount == 3 * documents + 1) {
      for (int32_t p = 0; p < 3 * documents; p += 3) {
        for (int32_t part = p; part < p + 2; ++part) {  // the title and the snippet
          const TParsingParagraph& paragraph = parse.Paragraph(part);
          for (int32_t i = 0; i < paragraph.SentenceCount; ++i) {
            const TParsingSentence& sentence = parse.Sentence(paragraph.FirstSentence + i);
            for (int32_t w = 0; w < sentence.WordCount; ++w) {
              const TParsingWord& word = parse.Word(sentence.FirstWord + w);
              if (word.WordId < 0 || word.WordId >= TPhraseWordDictionary::kPhraseBase) continue;
              if (TWDWord* record = s.WordDictionary.GetWord(word.WordId)) {
                tokensOf[word.WordId].insert(Utf16ToUtf8(record->GetForm(word.Form)));
              }
            }
          }
        }
      }
    }

    std::vector<std::pair<std::string, int32_t>> words;  // text, id
    std::vector<bool> known;  // a word of the loaded dictionaries
    for (const TKey& key : s.ContentMap.Keys()) {
      if ((key.Flags & (KF_QUERY | KF_HIDDEN)) != 0) continue;
      words.emplace_back(Utf16ToUtf8(key.Name), key.Id);
      const TWDWord* word = s.WordDictionary.GetWord(key.Id);
      known.push_back(word != nullptr && word->GetDictionaryID() != 0);
    }
    std::vector<std::set<std::string>> lemmas;
    for (const auto& [text, id] : words) lemmas.push_back(judge.Lemmas(language, text));
    std::string shown, apart, joined, unknownApart;
    size_t generalCount = 0, apartCount = 0, joinedCount = 0, unknownApartCount = 0;
    for (size_t i = 0; i < words.size(); ++i) {
      std::set<std::string> all = lemmas[i];
      all.insert(words[i].first);
      const bool isGeneral = std::any_of(all.begin(), all.end(), [&](const std::string& l) { return general.count(l); });
      generalCount += isGeneral ? 1 : 0;
      shown += (shown.empty() ? "" : " ") + std::string(isGeneral ? "*" : "") + words[i].first;
      for (size_t j = i + 1; j < words.size(); ++j) {
        const std::set<std::string> shared = Shared(lemmas[i], lemmas[j]);
        if (shared.empty() || judge.OwnWord(language, words[i].first, shared) ||
            judge.OwnWord(language, words[j].first, shared)) {
          continue;
        }
        const std::string pair = " " + words[i].first + "/" + words[j].first;
        if (known[i] && known[j]) {
          ++apartCount;
          apart += pair;
        } else {
          ++unknownApartCount;
          unknownApart += pair;
        }
      }
      // The texts the key stands for on the pages.
      const std::set<std::string>& texts = tokensOf[words[i].second];
      std::vector<std::pair<std::string, std::set<std::string>>> read;
      for (const std::string& text : texts) read.emplace_back(text, judge.Lemmas(language, text));
      bool wrong = false;
      for (size_t a = 0; a < read.size() && !wrong; ++a) {
        for (size_t b = a + 1; b < read.size() && !wrong; ++b) {
          if (!Share(read[a].second, read[b].second)) {
            wrong = true;
            joined += " " + words[i].first + "(" + read[a].first + "/" + read[b].first + ")";
          }
        }
      }
      joinedCount += wrong ? 1 : 0;
    }
    TTotals& total = totals[language];
    ++total.maps;
    total.words += words.size();
    total.general += generalCount;
    total.apart += apartCount;
    total.joined += joinedCount;
    total.unknownApart += unknownApartCount;
    char head[200];
    std::snprintf(head, sizeof head, "%-16s pages %2zu  map %2zu  general %2zu  apart %zu  joined %zu",
                  query.text, s.Project.Documents.size(), words.size(), generalCount, apartCount, joinedCount);
    table << head << "\n    " << shown << "\n";
    if (!apart.empty()) table << "    forms apart:" << apart << "\n";
    if (!unknownApart.empty()) table << "    forms of words no dictionary knows apart:" << unknownApart << "\n";
    if (!joined.empty()) table << "    joined:" << joined << "\n";
  };
  for (const TQuery& q : kEnglish) run("en", q);
  for (const TQuery& q : kRussian) run("ru", q);

  for (const auto& [language, total] : totals) {
    char line[200];
    std::snprintf(line, sizeof line,
                  "%s: %zu maps, %zu map words, general %zu (%.1f%%), forms of one word apart %zu, "
                  "keys joining two words %zu (forms of unknown words apart %zu)\n",
                  language.c_str(), total.maps, total.words, total.general, total.GeneralShare(), total.apart,
                  total.joined, total.unknownApart);
    table << line;
  }
  std::printf("%s", table.str().c_str());
  for (const auto& [language, total] : totals) {
    EXPECT_GT(total.words, 10 * total.maps) << language << ": the maps are nearly empty (the table above)";
    EXPECT_LE(total.GeneralShare(), kMaxGeneralShare) << language << ": general words (the table above)";
    EXPECT_EQ(total.apart, 0u) << language << ": forms of one word apart (the table above)";
    EXPECT_EQ(total.joined, 0u) << language << ": keys joining two words (the table above)";
  }
}

// A project saved with another build of a dictionary (the dictionaries list
// held another header for english.dws when it was saved, as a project saved
// before the dictionaries were rebuilt) opens and lists what it listed, with
// the map of its query over them: the query, a text, is read anew, and the
// keys it stored as the old file's local indexes (which would name other
// words of the rebuilt file) are read again by the texts the file keeps.
TEST_F(SessionSubjectMaps, AProjectSavedWithAnotherDictionaryOpensWithItsDocuments) {
  test::TLoopbackSearch t(std::chrono::milliseconds(0), test::CopyShippedDictionaries);
  ASSERT_TRUE(t.created);
  TManualEngine engine(t.server, t.server.Url(""));
  TKestruneSession& s = *t.session;
  s.Config.LinksToDownload = kLinks;
  s.Config.Settings.askforsave = false;
  engine.Match("en", {u"user"});
  t.Search(u"user");
  const size_t documents = s.Project.Documents.size();
  ASSERT_GT(documents, 10u);
  const int32_t user = s.ContentMap.Steps().GetCurrent()[kKindQuery].at(0).Key.Id;
  const std::vector<int32_t> listed = s.Results.PageDocumentIds;
  // The header the list holds for english.dws when the project is saved: that
  // of a file with another word count.
  auto english = std::find_if(s.Config.DictionaryList.begin(), s.Config.DictionaryList.end(),
                              [](const TDictionaryEntry& e) { return e.FileName == "english.dws"; });
  ASSERT_NE(english, s.Config.DictionaryList.end());
  const TWDFileHeader header = english->Header;
  english->Header.WordCount -= 1000;
  const std::u16string file = t.program.Dir().WFile("older.kqp");
  ASSERT_EQ(s.SaveProjectFile(file, false, u""), 0);
  english->Header = header;

  s.IBitmapButtonNewClick();
  t.view.RunPosted();
  ASSERT_TRUE(s.OpenProject(file));
  t.view.RunPosted();
  EXPECT_EQ(s.Project.Documents.size(), documents);
  EXPECT_EQ(s.GetQueryText(), u"user");
  const TControlKeyList& query = s.ContentMap.Steps().GetCurrent()[kKindQuery];
  ASSERT_EQ(query.size(), 1u);
  EXPECT_EQ(query[0].Key.Id, user);
  size_t mapWords = 0;
  for (const TKey& key : s.ContentMap.Keys()) mapWords += (key.Flags & (KF_QUERY | KF_HIDDEN)) == 0 ? 1 : 0;
  EXPECT_GT(mapWords, 10u);
  // The step's stored key is "user" again.
  ASSERT_EQ(s.Project.StepKeys.size(), 1u);
  EXPECT_EQ(s.Project.StepKeys[0], (TNNKeys{{user, 1.0f}}));
  EXPECT_EQ(s.Results.PageDocumentIds, listed);
  EXPECT_TRUE(s.ProjectFile.WordsLost.Empty()) << platform::Utf16ToUtf8(s.ProjectDamageText(u"", {}, u"", s.ProjectFile.WordsLost));
  EXPECT_NE(test::ReadFileBytes(t.program.Dir().File("kestrune.log")).find("english.dws changed since the project was saved"),
            std::string::npos);
}

}  // namespace
}  // namespace kestrune
