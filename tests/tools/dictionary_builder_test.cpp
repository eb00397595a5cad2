// The Hunspell reader, the expander and the dictionary builder on small
// affix and word files written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <iterator>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/base.h"
#include "core/frame.h"
#include "language/stop_list.h"
#include "platform/text.h"
#include "tests/support/temp_dir.h"
#include "tools/dictionary_builder/dictionary_builder.h"
#include "tools/dictionary_builder/hunspell_expander.h"
#include "tools/dictionary_builder/stop_words.h"
#include "tools/dictionary_builder/word_classes.h"
#include "tools/dictionary_builder/word_families.h"

namespace kestrune {
namespace {

using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;

std::set<std::string> Expand(const std::string& aff, const std::string& dic) {
  THunspellAffixes affixes;
  EXPECT_EQ(affixes.LoadFromBytes(aff), 0) << affixes.Error();
  std::vector<THunspellEntry> entries;
  ParseHunspellDictionary(dic, affixes, entries);
  THunspellExpander expander(affixes);
  std::set<std::string> texts;
  std::vector<THunspellForm> forms;
  for (const THunspellEntry& entry : entries) {
    expander.Expand(entry, forms);
    for (const THunspellForm& form : forms) {
      texts.insert(Utf16ToUtf8(form.Text));
      // The construction gives the text back.
      const std::u16string& root = entry.Word;
      EXPECT_EQ(form.Prefix + root.substr(form.FrontStrip, root.size() - form.FrontStrip - form.BackStrip) + form.Tail,
                form.Text);
    }
  }
  return texts;
}

TEST(HunspellCondition, MatchesCharactersSetsAndNegatedSets) {
  struct Case {
    std::u16string condition;
    std::u16string word;
    bool end;
    bool start;
  };
  const Case cases[] = {
      {u".", u"x", true, true},          {u"y", u"fly", true, false},      {u"[^aeiou]y", u"fly", true, false},
      {u"[^aeiou]y", u"day", false, false}, {u"[sxzh]", u"box", true, false}, {u"[ae]b", u"ab", true, true},
      {u"ab.", u"ab", false, false},     {u"ый", u"красный", true, false}, {u"[лнртв]ый", u"красный", true, false},
  };
  for (const Case& c : cases) {
    const THunspellCondition condition = THunspellCondition::Parse(c.condition);
    EXPECT_EQ(condition.MatchesEnd(c.word), c.end) << Utf16ToUtf8(c.condition) << " " << Utf16ToUtf8(c.word);
    EXPECT_EQ(condition.MatchesStart(c.word), c.start) << Utf16ToUtf8(c.condition) << " " << Utf16ToUtf8(c.word);
  }
}

TEST(HunspellAffixes, FlagTypesAndAliases) {
  struct Case {
    std::string header;
    std::string field;
    std::vector<THunspellFlag> flags;
  };
  const Case cases[] = {
      {"", "BA", {'A', 'B'}},
      {"FLAG long\n", "AaBb", {('A' << 8) | 'a', ('B' << 8) | 'b'}},
      {"FLAG num\n", "12,3,65535", {3, 12, 65535}},
      {"FLAG UTF-8\n", "\xC3\xA4" "b", {'b', 0xE4}},
      {"AF 2\nAF AB\nAF C # comment\n", "2", {'C'}},
      {"AF 1\nAF AB\n", "7", {}},
  };
  for (const Case& c : cases) {
    THunspellAffixes affixes;
    ASSERT_EQ(affixes.LoadFromBytes("SET UTF-8\n" + c.header), 0);
    EXPECT_EQ(affixes.ParseFlags(c.field), c.flags) << c.header << c.field;
  }
}

TEST(HunspellAffixes, DecodesTheDeclaredEncoding) {
  THunspellAffixes koi;
  ASSERT_EQ(koi.LoadFromBytes("SET KOI8-R\nSFX A Y 1\nSFX A 0 \xC1 .\n"), 0);  // "а"
  ASSERT_EQ(koi.Affixes().size(), 1u);
  EXPECT_EQ(koi.Affixes()[0].Append, u"а");
  THunspellAffixes latin;
  ASSERT_EQ(latin.LoadFromBytes("SFX A Y 1\nSFX A 0 \xE9 .\n"), 0);  // ISO8859-1 by default
  EXPECT_EQ(latin.Affixes()[0].Append, u"é");
  THunspellAffixes unknown;
  EXPECT_EQ(unknown.LoadFromBytes("SET NO-SUCH-CODE\n"), -2);
  THunspellAffixes truncated;
  EXPECT_EQ(truncated.LoadFromBytes("SFX A Y 2\nSFX A 0 s .\nPFX B Y 1\n"), -2);
  THunspellAffixes cut;  // the file ends inside a table
  EXPECT_EQ(cut.LoadFromBytes("SFX A Y 2\nSFX A 0 s .\n"), -2);
  // A word list with fewer entries than its first line announces is cut.
  test::TempDir dir;
  std::vector<THunspellEntry> entries;
  for (const auto& [list, result] : {std::pair{"300\nhive/A\n", -2}, {"2\nhive/A\nbee\n", 0}}) {
    test::WriteFileBytes(dir.File("list.dic"), list);
    EXPECT_EQ(ReadHunspellDictionary(dir.File("list.dic"), latin, entries), result) << list;
  }
}

TEST(HunspellDictionary, EntriesFlagsAndMorphologicalFields) {
  THunspellAffixes affixes;
  ASSERT_EQ(affixes.LoadFromBytes("SET UTF-8\nFLAG long\n"), 0);
  std::vector<THunspellEntry> entries;
  ParseHunspellDictionary(
      "4\nmaison/S.X. po:nom is:fem\n\tcomment line\nand\\/or\n/slash/AB\nplain word\tpo:adv\n", affixes, entries);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].Word, u"maison");
  EXPECT_EQ(entries[0].Flags, (THunspellFlags{('S' << 8) | '.', ('X' << 8) | '.'}));
  EXPECT_EQ(entries[0].Morphology, u"po:nom is:fem");
  EXPECT_EQ(entries[1].Word, u"and/or");
  EXPECT_TRUE(entries[1].Flags.empty());
  EXPECT_EQ(entries[2].Word, u"/slash");
  EXPECT_EQ(entries[2].Flags, (THunspellFlags{('A' << 8) | 'B'}));
  EXPECT_EQ(entries[3].Word, u"plain word");
  EXPECT_EQ(entries[3].Morphology, u"po:adv");
}

TEST(HunspellExpander, AffixRulesGiveTheFullForms) {
  const std::string english =
      "PFX A Y 1\nPFX A 0 re .\n"
      "PFX N N 1\nPFX N 0 non .\n"
      "SFX S Y 3\nSFX S y ies [^aeiou]y\nSFX S 0 s [^sy]\nSFX S 0 es s\n"
      "SFX G Y 2\nSFX G e ing e\nSFX G 0 ing [^e]\n";
  struct Case {
    std::string aff;
    std::string dic;
    std::set<std::string> forms;
  };
  const Case cases[] = {
      // Strip and condition.
      {english, "1\nfly/S\n", {"fly", "flies"}},
      {english, "1\nhouse/SG\n", {"house", "houses", "housing"}},
      {english, "1\nbus/S\n", {"bus", "buses"}},
      // Cross product: a prefix joins suffixed forms when both allow it.
      {english, "1\nwalk/AG\n", {"walk", "walking", "rewalk", "rewalking"}},
      {english, "1\nwalk/NG\n", {"walk", "walking", "nonwalk"}},
      // NEEDAFFIX on the word, FORBIDDENWORD and ONLYINCOMPOUND entries.
      {"NEEDAFFIX !\n" + english, "1\nwalk/G!\n", {"walking"}},
      {"FORBIDDENWORD X\n" + english, "1\nwalk/GX\n", {}},
      {"ONLYINCOMPOUND c\n" + english, "1\nwalk/Gc\n", {}},
      // A strip as long as the word only with FULLSTRIP.
      {"SFX V Y 1\nSFX V aller vais aller\n", "1\naller/V\n", {"aller"}},
      {"FULLSTRIP\nSFX V Y 1\nSFX V aller vais aller\n", "1\naller/V\n", {"aller", "vais"}},
      // Twofold suffixes: the outer one from the inner one's continuation;
      // NEEDAFFIX on the inner one forbids it alone.
      {"NEEDAFFIX !\nSFX A Y 1\nSFX A 0 ung/B! .\nSFX B Y 1\nSFX B 0 en .\n", "1\nhaus/A\n",
       {"haus", "hausungen"}},
      {"SFX A Y 1\nSFX A 0 ung/B .\nSFX B Y 1\nSFX B 0 en .\n", "1\nhaus/A\n", {"haus", "hausung", "hausungen"}},
      // CIRCUMFIX parts come only together.
      {"CIRCUMFIX X\nPFX P Y 1\nPFX P 0 ge/X .\nSFX S Y 2\nSFX S 0 t/X .\nSFX S 0 st .\n", "1\nsag/PS\n",
       {"sag", "gesagt", "sagst"}},
      // A prefix named by a suffix's continuation joins that suffix only.
      {"PFX P Y 1\nPFX P 0 un .\nSFX S Y 2\nSFX S 0 able/P .\nSFX S 0 s .\n", "1\ndo/S\n",
       {"do", "doable", "dos", "undoable"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Expand(c.aff, c.dic), c.forms) << c.dic;
  }
}

TEST(DictionaryBuilder, TokenTexts) {
  for (std::u16string_view text : {u"house", u"well-known", u"дом", u"1st"}) EXPECT_TRUE(IsTokenText(text));
  for (std::u16string_view text : {u"", u"house's", u"etc.", u"a-b-c", u"-ish", u"o’clock", u"two words"}) {
    EXPECT_FALSE(IsTokenText(text)) << Utf16ToUtf8(text);
  }
}

// Forms as the expander gives them: text = prefix + root[front, size - back) + tail.
THunspellForm Form(std::u16string root, std::u16string prefix, int32_t front, int32_t back, std::u16string tail) {
  return {prefix + root.substr(front, root.size() - front - back) + tail, prefix, front, back, tail};
}

TEST(DictionaryBuilder, CutsStemsSharesParadigmsAndSavesFilesThatLoad) {
  test::TempDir dir;
  {
    TDictionaryBuilder builder(9);
    // house: hous + e, es, ing; mouse shares the paradigm; "fly" has its own.
    const int32_t house = builder.AddWord(
        u"House", 3, {Form(u"house", u"", 0, 0, u""), Form(u"house", u"", 0, 0, u"s"), Form(u"house", u"", 0, 1, u"ing"),
                      Form(u"house", u"re", 0, 0, u""), Form(u"house", u"", 0, 0, u"'s")});
    const int32_t mouse = builder.AddWord(
        u"mouse", 3, {Form(u"mouse", u"", 0, 0, u""), Form(u"mouse", u"", 0, 0, u"s"), Form(u"mouse", u"", 0, 1, u"ing"),
                      Form(u"mouse", u"re", 0, 0, u"")});
    const int32_t fly = builder.AddWord(u"fly", 1, {Form(u"fly", u"", 0, 0, u""), Form(u"fly", u"", 0, 1, u"ies")});
    // Forms that overlap at both ends make a text-less word.
    const int32_t go = builder.AddWord(u"aller", 1, {Form(u"aller", u"", 0, 0, u""), Form(u"aller", u"", 0, 5, u"vais"),
                                                      Form(u"aller", u"", 2, 0, u"")});
    const int32_t plain = builder.AddWord(u"the", 0, {Form(u"the", u"", 0, 0, u"")});
    EXPECT_EQ(builder.AddWord(u"o'clock", 0, {Form(u"o'clock", u"", 0, 0, u"")}), TDictionaryBuilder::kNoForms);
    TIWordDictionary& dict = builder.Dictionary();
    EXPECT_EQ(dict.GetWord(house)->GetStoredText(), u"hous");
    EXPECT_EQ(dict.GetWord(mouse)->GetGroup(), dict.GetWord(house)->GetGroup());
    EXPECT_EQ(dict.GetWord(fly)->GetStoredText(), u"fl");
    EXPECT_EQ(dict.GetWord(go)->GetStoredText(), u"");
    EXPECT_EQ(dict.GetWord(plain)->GetGroup(), -1);
    EXPECT_EQ(builder.Engine().LexemeCount(), 3);
    EXPECT_EQ(builder.DroppedForms(), 2);  // house's, o'clock
    EXPECT_TRUE(builder.Knows(u"rehouse"));
    std::string error;
    ASSERT_EQ(builder.Save(dir.Path(), "english", u"Kestrune Inc", u"test", error), 0) << error;
    ASSERT_EQ(WriteStopWordFile(dir.File("stop_english.txt"), {u"the", u"и"}), 0);
  }
  TIMorphologyEngineFull engine;
  TIWordDictionary dict;
  dict.SetMorphologyEngine(&engine);
  ASSERT_EQ(dict.LoadFromFile(dir.WFile("english.dws")), 0);
  EXPECT_EQ(dict.Count(), 5);
  EXPECT_EQ(engine.LexemeCount(), 3);
  EXPECT_EQ(dict.DictID(), 9);
  EXPECT_EQ(dict.MorphologyFile(), u"english.drmp");
  TWordVariants list;
  TAffixIndexes scratch;
  for (const auto& [text, stem] : std::vector<std::pair<std::u16string, std::u16string>>{
           {u"rehouse", u"hous"}, {u"mousing", u"mous"}, {u"flies", u"fl"}, {u"vais", u""}, {u"ler", u""}}) {
    ASSERT_EQ(dict.Search(text, list, 0, scratch), 1) << Utf16ToUtf8(text);
    TWDWord* word = dict.GetWord(list[0].WordIndex);
    EXPECT_EQ(word->GetStoredText(), stem);
    EXPECT_EQ(word->GetForm(list[0].Form), text);
  }
  EXPECT_EQ(dict.GetWord(0)->GetText(), u"house");
  dict.SetMorphologyEngine(nullptr);
  EXPECT_EQ(test::ReadFileBytes(dir.File("stop_english.txt")),
            std::string("\xFF\xFEt\0h\0e\0\r\0\n\0\x38\x04\r\0\n\0", 18));
}

// A word whose entries all hold capitals ("Queens", "Paris") is a proper
// name; one that an entry in lower case gives too ("Rose" and "rose") is not.
TEST(DictionaryBuilder, MarksProperNames) {
  THunspellAffixes affixes;
  ASSERT_EQ(affixes.LoadFromBytes("SFX S Y 1\nSFX S 0 s .\n"), 0) << affixes.Error();
  std::vector<THunspellEntry> entries;
  ParseHunspellDictionary("7\nQueens\nqueen/S\nRose/S\nrose/S\nParis\nNASA\nhive/S\n", affixes, entries);
  THunspellExpander expander(affixes);
  std::vector<TWordSource> words;
  std::unordered_set<std::u16string> forbidden;
  GroupWordSources(
      entries, expander, [](const THunspellEntry&, const std::u16string&) -> uint8_t { return 3; }, words,
      forbidden);
  const std::pair<std::u16string, bool> expected[] = {{u"queens", true}, {u"queen", false}, {u"rose", false},
                                                      {u"paris", true},  {u"nasa", true},   {u"hive", false}};
  ASSERT_EQ(words.size(), std::size(expected));
  for (size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(words[i].Root, expected[i].first);
    EXPECT_EQ(words[i].ProperName, expected[i].second) << Utf16ToUtf8(words[i].Root);
  }
}

TEST(WordClasses, PartOfSpeechOfMorphologicalFields) {
  const std::pair<std::u16string_view, uint8_t> cases[] = {
      {u"po:nom is:fem", posNoun},      {u"po:v1__t___zz", posVerb},    {u"po:loc.adv", posAdverb},
      {u"po:adj is:mas", posAdjective}, {u"po:properobj", posPronoun},  {u"po:prep", posPreposition},
      {u"po:detpos", posArticle},       {u"po:cjsub", posConjunction},  {u"po:nbro", posNumeral},
      {u"is:fem", posUndefined},        {u"xpo:nom", posUndefined},     {u"po:mg", posUndefined},
  };
  for (const auto& [fields, pos] : cases) EXPECT_EQ(PartOfSpeechOfMorphology(fields), pos) << Utf16ToUtf8(fields);
}

// A WordNet database of a few lemmas, in the layout of its index and
// exception files: lemma, class, synset count, pointer count, pointers, sense
// count, tagged sense count, offsets.
TEST(WordClasses, WordNetClassesOfLemmasExceptionsAndDetachedForms) {
  test::TempDir dir;
  test::WriteFileBytes(dir.File("index.noun"),
                       "  1 licence line\n"
                       "woman n 4 2 @ ~ 4 3 01 02 03 04\n"
                       "fireman n 2 1 @ 2 0 01 02\n"
                       "box n 5 1 @ 5 2 01 02 03 04 05\n"
                       "church n 3 1 @ 3 4 01 02 03\n"
                       "run n 16 1 @ 16 3 01\n"
                       "child n 4 1 @ 4 9 01\n");
  test::WriteFileBytes(dir.File("index.verb"), "run v 41 1 @ 41 100 01\nbake v 2 1 @ 2 1 01\nbox v 2 1 @ 2 0 01\n");
  test::WriteFileBytes(dir.File("index.adj"), "pale a 3 1 & 3 2 01\nlate a 4 1 & 4 1 01\n");
  test::WriteFileBytes(dir.File("index.adv"), "late r 2 0 2 3 01\n");
  test::WriteFileBytes(dir.File("noun.exc"), "children child\n");
  test::WriteFileBytes(dir.File("verb.exc"), "went go\n");
  TWordNetClasses wordNet;
  ASSERT_TRUE(wordNet.Load(dir.Path()));
  const std::pair<std::u16string_view, uint8_t> cases[] = {
      {u"woman", posNoun},      {u"box", posNoun},         {u"run", posVerb},       {u"late", posAdverb},
      {u"children", posNoun},   {u"went", posVerb},        {u"women", posNoun},     {u"firemen", posNoun},
      {u"boxes", posNoun},      {u"churches", posNoun},    {u"runs", posVerb},      {u"baked", posVerb},
      {u"baking", posVerb},     {u"paler", posAdjective},  {u"palest", posAdjective}, {u"later", posAdjective},
      {u"xyzzies", posUndefined}, {u"men", posUndefined},  {u"s", posUndefined},
  };
  for (const auto& [word, pos] : cases) EXPECT_EQ(wordNet.Find(word), pos) << Utf16ToUtf8(word);
  TWordNetClasses none;
  EXPECT_FALSE(none.Load(dir.File("missing")));
}

// The parts of speech of Hunspell entries by the classes of their affix flags:
// one class among the classed flags, others neutral.
TEST(WordClasses, PartOfSpeechOfAffixFlagClasses) {
  THunspellAffixes affixes;
  ASSERT_EQ(affixes.LoadFromBytes("SFX A Y 1\nSFX A ый ая ый\n"
                                  "SFX S Y 1\nSFX S ый о ый\n"
                                  "SFX K Y 1\nSFX K 0 а .\n"
                                  "SFX L Y 1\nSFX L ть л ть\n"
                                  "SFX E Y 1\nSFX E ый ее ый\n"),
            0);
  THunspellFlagClasses classes;
  std::string error;
  ASSERT_TRUE(classes.Parse("adjective:AS noun:K verb:L", affixes, error)) << error;
  const std::pair<const char*, uint8_t> cases[] = {
      {"AS", posAdjective}, {"ASE", posAdjective}, {"K", posNoun},        {"L", posVerb},
      {"KL", posUndefined}, {"E", posUndefined},   {"", posUndefined},     {"AK", posUndefined},
  };
  for (const auto& [flags, pos] : cases) EXPECT_EQ(classes.Find(affixes.ParseFlags(flags)), pos) << flags;
  // A class name or a flag the affix file lacks is refused.
  EXPECT_FALSE(THunspellFlagClasses().Parse("adjective:AZ", affixes, error));
  EXPECT_NE(error.find("Z"), std::string::npos);
  EXPECT_FALSE(THunspellFlagClasses().Parse("pronoun-ish:A", affixes, error));
  EXPECT_FALSE(THunspellFlagClasses().Parse("verb:L noun:L", affixes, error));
}

TEST(WordClasses, PerlStopWordList) {
  test::TempDir dir;
  test::WriteFileBytes(dir.File("XX.pm"),
                       "sub getStopWords { my %s = map { ($_, 1) } _stopwords(); }\n"
                       "sub _stopwords {\n    return qw(\n  a about\n\tAbove и\n    );\n}\n");
  std::vector<std::u16string> words;
  ASSERT_TRUE(ReadPerlStopWords(dir.File("XX.pm"), words));
  EXPECT_EQ(words, (std::vector<std::u16string>{u"a", u"about", u"above", u"и"}));
  EXPECT_FALSE(ReadPerlStopWords(dir.File("none.pm"), words));
}

// The words of a small word list as planned: each word's lemma and its
// forms, "lemma: form form ..." in the plan's order, joined words left out.
std::vector<std::string> Plan(const std::string& aff, const std::string& dic, const std::string& roleSpec,
                              const TWordKnowledge& knowledge, const std::string& stemRules = "",
                              const std::string& classSpec = "",
                              const std::vector<std::vector<std::u16string>>& ownNouns = {}) {
  THunspellAffixes affixes;
  EXPECT_EQ(affixes.LoadFromBytes(aff), 0) << affixes.Error();
  std::vector<THunspellEntry> entries;
  ParseHunspellDictionary(dic, affixes, entries);
  THunspellExpander expander(affixes);
  TAffixRoles roles;
  std::string error;
  EXPECT_TRUE(roles.Parse(roleSpec, affixes, error)) << error;
  std::vector<TStemRule> rules;
  EXPECT_TRUE(ParseStemRules(stemRules, rules, error)) << error;
  std::vector<TWordSource> sources;
  std::unordered_set<std::u16string> forbidden;
  THunspellFlagClasses classes;
  EXPECT_TRUE(classSpec.empty() || classes.Parse(classSpec, affixes, error)) << error;
  GroupWordSources(
      entries, expander, [&](const THunspellEntry& entry, const std::u16string&) { return classes.Find(entry.Flags); },
      sources, forbidden);
  TPlanCounts counts;
  std::vector<std::string> out;
  for (const TPlannedWord& word :
       PlanWords(entries, sources, expander, affixes, roles, knowledge, rules, forbidden, counts, ownNouns)) {
    if (word.JoinedInto >= 0) continue;
    std::string line = Utf16ToUtf8(word.Lemma) + ":";
    std::set<std::string> forms;
    for (const THunspellForm& form : word.Forms) {
      // Each form is constructed from the word's root (in lower case).
      const std::u16string text = platform::WideLowerCase(form.Text);
      EXPECT_EQ(platform::WideLowerCase(form.Prefix) +
                    word.Root.substr(form.FrontStrip, word.Root.size() - form.FrontStrip - form.BackStrip) +
                    platform::WideLowerCase(form.Tail),
                text);
      forms.insert(Utf16ToUtf8(text));
    }
    EXPECT_EQ(Utf16ToUtf8(platform::WideLowerCase(word.Forms.front().Text)), Utf16ToUtf8(word.Lemma));
    for (const std::string& form : forms) line += " " + form;
    out.push_back(line);
  }
  return out;
}

// One word, one lexeme: affixes that derive make words of their own,
// entries the source writes apart join the word they are a form of.
TEST(WordFamilies, InflectingAffixesMakeFormsDerivingOnesMakeWords) {
  const std::string english =
      "PFX A Y 1\nPFX A 0 re .\n"
      "SFX S Y 2\nSFX S y ies [^aeiou]y\nSFX S 0 s [^y]\n"
      "SFX D Y 3\nSFX D 0 d e\nSFX D y ied [^aeiou]y\nSFX D 0 ed [^ey]\n"
      "SFX G Y 2\nSFX G e ing e\nSFX G 0 ing [^e]\n"
      "SFX N Y 1\nSFX N y ication y\n"
      "SFX X Y 1\nSFX X y ications y\n"
      "SFX R Y 2\nSFX R 0 r e\nSFX R 0 er [^e]\n";
  const std::string roles = "derive:AN plural-of-derived:X inflect-nouns-verbs:S inflect-verbs:DG inflect-adjectives:R";
  // What a WordNet knows: the classes of a few words, a noun of its own, an
  // irregular form.
  TWordKnowledge knowledge;
  const std::map<std::u16string, std::set<uint8_t>> classes = {
      {u"move", {posVerb}},        {u"remove", {posVerb}},   {u"apply", {posVerb}},  {u"activity", {posNoun}},
      {u"reactivity", {posNoun}},
      {u"fast", {posAdjective}},   {u"name", {posNoun, posVerb}}, {u"means", {posNoun}}, {u"mean", {posVerb}},
      {u"go", {posVerb}},          {u"do", {posVerb}},       {u"doe", {posNoun}},
  };
  knowledge.Knows = [&](const std::u16string& w) { return classes.count(w) != 0; };
  knowledge.Has = [&](const std::u16string& w, uint8_t pos) { return classes.count(w) && classes.at(w).count(pos); };
  knowledge.MayBe = [&](const std::u16string& w, uint8_t pos) { return !knowledge.Knows(w) || knowledge.Has(w, pos); };
  knowledge.StandsAlone = [&](const std::u16string& w) { return knowledge.Has(w, posNoun) && w == u"means"; };
  knowledge.Bases = [](const std::u16string& w) {
    if (w == u"does") return std::vector<std::u16string>{u"doe", u"do"};
    return w == u"went" ? std::vector<std::u16string>{u"go"} : std::vector<std::u16string>{};
  };
  knowledge.Irregular = [](const std::u16string& form, const std::u16string& base) {
    return form == u"went" && base == u"go";
  };
  knowledge.Joins = true;
  const struct {
    const char* name;
    std::string dic;
    std::vector<std::string> words;
  } cases[] = {
      {"a prefix derives a word with its own inflections", "1\nmove/ADG\n",
       {"move: move moved moving", "remove: remove removed removing"}},
      {"a derivation the list holds as an entry is that entry's word", "2\nmove/ADG\nremove/D\n",
       {"move: move moved moving", "remove: remove removed removing"}},
      {"a derivational suffix and its plural make one word", "1\napply/DNX\n",
       {"apply: applied apply", "application: application applications"}},
      {"-er compares an adjective and derives from a verb", "2\nfast/R\nmove/R\n",
       {"fast: fast faster", "move: move", "mover: mover"}},
      {"an entry that is a regular inflection of another word joins it", "2\nactivity/A\nactivities/A\n",
       {"activity: activities activity", "reactivity: reactivities reactivity"}},
      {"an entry that is a form by the word's own flags joins it", "2\nname/DS\nnamed\n",
       {"name: name named names"}},
      {"a noun of its own stays a word", "2\nmean/S\nmeans\n", {"mean: mean means", "means: means"}},
      {"an irregular form joins its word", "2\ngo\nwent\n", {"go: go went"}},
      {"a form of two words stays a word of its own", "3\ndo/G\ndoe/S\ndoes\n",
       {"do: do doing", "doe: doe does", "does: does"}},
      {"a name joins no common word", "2\nactivity\nActivities\n", {"activity: activity", "activities: activities"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Plan(english, c.dic, roles, knowledge), c.words) << c.name;
  }
  // Without a role every affix inflects, as before there were roles.
  EXPECT_EQ(Plan(english, "1\nmove/ADG\n", "", knowledge),
            (std::vector<std::string>{"move: move moved moving remove removed removing"}));
  // Stem rules join the entries a source writes apart, unless the classes
  // differ.
  const std::string russian = "SET UTF-8\nSFX O Y 1\nSFX O а ам а\n";
  EXPECT_EQ(Plan(russian, "4\nимя\nимени\nимена/O\nимён\n", "", TWordKnowledge{}, "мя>мени,мена,мён"),
            (std::vector<std::string>{"имя: имена именам имени имя имён"}));
  // Russian forms in -ся that the source writes apart join the reflexive verb
  // when it has one, else the verb; a spelling with "ё" is a form of its twin
  // with "е" of the same flags; a noun of a subject comes apart from the word
  // that made it a form.
  const std::string verbs = russian + "SFX Y Y 1\nSFX Y сть дут сть\nSFX A Y 2\nSFX A ый ого ый\nSFX A ый ые ый\n" +
                            "SFX B Y 1\nSFX B ый ая ый\n";
  const std::string flagClasses = "verb:Y adjective:AB noun:O";
  const struct {
    const char* name;
    std::string dic;
    std::vector<std::vector<std::u16string>> own;
    std::vector<std::string> words;
  } russianCases[] = {
      {"a form in -ся of the reflexive verb", "3\nкласть/Y\nкласться\nкладутся\n", {},
       {"класть: кладут класть", "класться: кладутся класться"}},
      {"a form in -ся of the verb", "2\nкласть/Y\nкладутся\n", {}, {"класть: кладут кладутся класть"}},
      {"a spelling with ё", "2\nзвездный/A\nзвёздный/A\n", {},
       {"звездный: звездного звездные звездный звёздного звёздные звёздный"}},
      {"a spelling with ё of other flags stays apart", "2\nзвездный/A\nзвёздный/AB\n", {},
       {"звездный: звездного звездные звездный", "звёздный: звёздная звёздного звёздные звёздный"}},
      {"a noun of its own", "1\nданный/A\n", {{u"данные"}}, {"данный: данного данный", "данные: данные"}},
  };
  for (const auto& c : russianCases) {
    EXPECT_EQ(Plan(verbs, c.dic, "", TWordKnowledge{}, "", flagClasses, c.own), c.words) << c.name;
  }
  // A malformed rule or role is refused.
  std::vector<TStemRule> rules;
  std::string error;
  EXPECT_FALSE(ParseStemRules("мя", rules, error));
  THunspellAffixes affixes;
  ASSERT_EQ(affixes.LoadFromBytes(english), 0);
  EXPECT_FALSE(TAffixRoles().Parse("derive:Q", affixes, error));
  EXPECT_FALSE(TAffixRoles().Parse("transform:A", affixes, error));
  EXPECT_FALSE(TAffixRoles().Parse("derive:A inflect:A", affixes, error));
}

// The stop list: Lingua's words, the collection's words that name no
// subject, our general words, less the words that are never stop words.
TEST(StopWords, TheCollectionGivesItsWordsThatNameNoSubject) {
  const std::string json =
      "{\"de\":[\"der\"],\"en\":[\"the\",\"also\",\"ae\",\"house\",\"houses\",\"paris\",\"however\","
      "\"caf\\u00e9s\",\"mother\"], \"ru\": [\"это\"]}";
  std::vector<std::u16string> collection;
  ASSERT_TRUE(ParseIsoStopWords(json, "en", collection));
  EXPECT_EQ(collection.size(), 9u);
  EXPECT_EQ(collection[7], u"cafés");
  std::vector<std::u16string> none;
  EXPECT_FALSE(ParseIsoStopWords(json, "it", none));
  // Cut and malformed lists end the read.
  const struct {
    std::string_view json;
    std::vector<std::u16string> words;
  } cut[] = {
      {"{\"en\":[\"ab\\", {u"ab"}},
      {"{\"en\":[\"a\\uZZ\"]}", {u"auzz"}},
      {"{\"en\":[\"unclosed", {u"unclosed"}},
      {"{\"en\":", {}},
      {"{\"en\"", {}},
  };
  for (const auto& c : cut) {
    std::vector<std::u16string> words;
    EXPECT_EQ(ParseIsoStopWords(c.json, "en", words), !c.words.empty()) << c.json;
    EXPECT_EQ(words, c.words) << c.json;
  }

  // The collection is checked whole before it is read: a cut or damaged file,
  // or one of another version, stops the build.
  test::TempDir dir;
  const uint32_t crc = CRC32Update(0, json.data(), json.size());
  const struct {
    const char* name;
    std::string json, manifest;
    const char* error;  // nullptr: taken
  } files[] = {
      {"whole", json, "{\"name\": \"stopwords-iso\", \"version\": \"1.1.0\"}", nullptr},
      {"cut", json.substr(0, json.size() / 2), "{\"version\":\"1.1.0\"}", "cut or damaged"},
      {"damaged", std::string(json).replace(20, 1, "x"), "{\"version\":\"1.1.0\"}", "cut or damaged"},
      {"other version", json, "{\"version\": \"1.0.0\"}", "version \"1.0.0\""},
      {"no version", json, "", "package.json"},
  };
  for (const auto& f : files) {
    const std::string folder = dir.File(f.name);
    std::filesystem::create_directory(folder);
    test::WriteFileBytes(folder + "/stopwords-iso.json", f.json);
    if (!f.manifest.empty()) test::WriteFileBytes(folder + "/package.json", f.manifest);
    std::string error;
    EXPECT_EQ(CheckIsoCollection(folder + "/stopwords-iso.json", "1.1.0", crc, error), f.error == nullptr) << f.name;
    if (f.error) {
      EXPECT_NE(error.find(f.error), std::string::npos) << f.name << ": " << error;
    }
  }

  TDictionaryBuilder builder(9);
  // A noun of the collection without forms is left out by its class alone.
  builder.AddPlainWord(u"computer", posNoun);
  collection.push_back(u"computer");
  const std::vector<THunspellForm> house = {Form(u"house", u"", 0, 0, u""), Form(u"house", u"", 0, 0, u"s")};
  builder.AddWord(u"house", posNoun, house);
  builder.AddWord(u"paris", posUndefined, {Form(u"paris", u"", 0, 0, u"")}, true);
  builder.AddWord(u"mother", posUndefined, {Form(u"mother", u"", 0, 0, u"")});
  for (const char16_t* plain : {u"also", u"ae", u"however"}) builder.AddPlainWord(plain, posUndefined);
  TStopSources sources;
  sources.Lingua = {u"the", u"don't"};
  sources.Collection = collection;
  sources.General = {u"way"};
  sources.Never = {u"mother"};
  TStopCounts counts;
  // "house" and "computer" are nouns, "houses" a form, "paris" a name, "ae" a
  // code, "cafés" unknown, "mother" never a stop word.
  EXPECT_EQ(AssembleStopWords(builder, sources, counts),
            (std::vector<std::u16string>{u"the", u"also", u"however", u"way"}));
  EXPECT_EQ(counts.Lingua, 1);
  EXPECT_EQ(counts.Collection, 2);
  EXPECT_EQ(counts.General, 1);
  EXPECT_EQ(counts.Added, 2);  // "the" and "way" join the dictionary
  EXPECT_TRUE(builder.Knows(u"way"));
}

// Every list word stops a word by its lexeme, not a word it is spelled like:
// the forms name their word ("avoir"), a word that is also a subject's
// initial form is left out ("été"), a word the source writes only as a
// subject's form becomes a word of its own ("agli").
TEST(StopWords, AListWordStopsItsLexemeNotAWordItIsSpelledLike) {
  TDictionaryBuilder builder(kLangFrench);
  const auto add = [&](const std::u16string& root, uint8_t pos, std::initializer_list<std::u16string> texts) {
    std::vector<THunspellForm> forms;
    for (const std::u16string& text : texts) forms.push_back(FormOfText(text, root, {}));
    builder.AddWord(root, pos, forms);
  };
  add(u"avoir", posVerb, {u"avoir", u"ai", u"avons", u"avions", u"eu"});
  add(u"avion", posNoun, {u"avion", u"avions"});
  add(u"être", posVerb, {u"être", u"été", u"suis", u"sommes", u"fut"});
  add(u"été", posNoun, {u"été", u"étés"});
  add(u"aglio", posNoun, {u"aglio", u"agli"});
  TStopSources sources;
  sources.Lingua = {u"ai", u"avons", u"eu", u"avions", u"suis", u"sommes", u"fut", u"été", u"étés", u"agli"};
  TStopCounts counts;
  const std::vector<std::u16string> words = AssembleStopWords(builder, sources, counts);
  EXPECT_EQ(words, (std::vector<std::u16string>{u"ai", u"avoir", u"avons", u"eu", u"avions", u"suis", u"être",
                                                u"sommes", u"fut", u"étés", u"agli"}));
  EXPECT_EQ(counts.Lemmas, 2);
  EXPECT_EQ(counts.OwnWords, 2);
  EXPECT_EQ(counts.SpelledAlike, 1);

  // Marked as the program marks them.
  test::TempDir dir;
  ASSERT_EQ(WriteStopWordFile(dir.File("stop_french.txt"), words), 0);
  ASSERT_EQ(MarkStopList(builder.Dictionary(), dir.WFile("stop_french.txt")), static_cast<int32_t>(words.size()));
  const struct {
    const char16_t* word;
    uint8_t pos;
    bool stopped;
  } marks[] = {{u"avoir", posVerb, true}, {u"être", posVerb, true}, {u"avion", posNoun, false},
               {u"été", posNoun, false},  {u"aglio", posNoun, false}};
  TWordVariants readings;
  TAffixIndexes scratch;
  for (const auto& mark : marks) {
    const int32_t n = builder.Dictionary().Search(mark.word, readings, 0, scratch);
    bool found = false;
    for (int32_t k = 0; k < n; ++k) {
      const TWDWord* word = builder.Dictionary().GetWord(readings[static_cast<size_t>(k)].WordIndex);
      if (readings[static_cast<size_t>(k)].Form != 0 || word->GetPartOfSpeech() != mark.pos) continue;
      found = true;
      EXPECT_EQ((word->GetFlags() & TWDWord::kFlagMark) != 0, mark.stopped) << Utf16ToUtf8(mark.word);
    }
    EXPECT_TRUE(found) << Utf16ToUtf8(mark.word);
  }
}

}  // namespace
}  // namespace kestrune
