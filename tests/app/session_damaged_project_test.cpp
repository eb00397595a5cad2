// A damaged project over the loopback engine: whatever the damage, what the
// open's box says was read is what the window lists, and a Save As keeps it.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "app/project_file.h"
#include "core/message_strings.h"
#include "platform/message_box.h"
#include "tests/app/loopback_search.h"
#include "tests/app/project/hand_made_projects.h"
#include "tests/support/temp_dir.h"

namespace kestrune {
namespace {

constexpr int kDocuments = 30;

// Thirty results that hold the query word, as an engine's do.
std::vector<test::ResultItem> KestrelItems() {
  constexpr const char* kWords[] = {"hover", "falcon", "meadow", "prey", "wing", "tower"};
  std::vector<test::ResultItem> items;
  for (int i = 0; i < kDocuments; ++i) {
    items.push_back({"http://birds" + std::to_string(i % 4) + ".example/kestrel" + std::to_string(i),
                     std::string("Kestrel ") + kWords[i % 6], std::string("the kestrel and the ") +
                                                                  kWords[(i * 5 + 1) % 6] + " notes"});
  }
  return items;
}

// The items' words in a dictionary of the program folder.
void WriteBirdsDictionary(test::TestProgram& p) {
  test::WriteDictionary(p.Program() + "dictionaries/english.dws", 9, u"Author",
                        {{u"kestrel", 0}, {u"hover", 0}, {u"falcon", 0}, {u"meadow", 0}, {u"prey", 0}, {u"wing", 0},
                         {u"tower", 0}, {u"notes", 0}, {u"the", 0}, {u"and", 0}});
}

// The session of the loopback engine, its boxes recorded.
struct TBirds {
  TBirds() {
    test::RouteLoopbackItems(t.server, KestrelItems());
    s.ProjectFile.Dialogs = &dialogs;
    platform::SetMessageBoxHandler([this](std::u16string_view text, std::u16string_view, uint32_t) {
      boxes.push_back(platform::Utf16ToUtf8(text));
      return platform::kIdOk;
    });
  }
  ~TBirds() { platform::SetMessageBoxHandler({}); }
  size_t Listed() const { return s.Results.PageDocumentIds.size(); }
  std::vector<std::vector<std::u16string>> StepWords() {
    std::vector<std::vector<std::u16string>> steps;
    for (const TNNKeys& keys : s.Project.StepKeys) {
      steps.emplace_back();
      for (const TNNKey& key : keys) steps.back().push_back(s.ContentMapGetKeyName(key.Id));
    }
    return steps;
  }
  // Opens the file as a recent project's link does (a project left open is
  // not saved); true when it opened.
  bool Open(const std::u16string& file) {
    boxes.clear();
    t.view.saveAnswer = platform::kIdNo;
    s.OpenNamedProject(file);
    t.view.RunPosted();
    return s.Project.ProjectName == WithoutFolder(file);
  }
  static std::u16string WithoutFolder(const std::u16string& path) { return path.substr(path.rfind(u'/') + 1); }

  test::TLoopbackSearch t{std::chrono::milliseconds(0), WriteBirdsDictionary};
  TKestruneSession& s = *t.session;
  test::TFileDialogs dialogs;
  std::vector<std::string> boxes;
};

// Cuts at the first, middle and last bytes of every block, and damaged
// bytes all through: every byte of the dictionaries and of the own words' first bytes.
struct TCopy {
  std::string name;
  std::string bytes;
  size_t at;  // where the damage is
};
std::vector<TCopy> DamagedCopies(const std::string& file) {
  std::set<size_t> cuts;
  for (int32_t tag = kTagProjectDictionaries; tag <= kTagProjectKeyTexts; ++tag) {
    const test::TTagPlace place = test::FindTag(file, tag);
    if (place.Header == std::string::npos) continue;
    const test::TTagPlace next = [&] {
      for (int32_t t = tag + 1; t <= kTagProjectKeyTexts + 1; ++t) {
        const test::TTagPlace p = test::FindTag(file, t);
        if (p.Header != std::string::npos) return p;
      }
      return test::TTagPlace{file.size(), file.size()};
    }();
    const size_t end = next.Header;
    for (const size_t at : {place.Header, place.Header + 1, place.Body, place.Body + 3, place.Body + 4,
                            (place.Body + end) / 2, (place.Body + 2 * end) / 3, end - 1}) {
      if (at < file.size()) cuts.insert(at);
    }
  }
  // Through the documents, every 97th byte.
  for (size_t at = 16; at < file.size(); at += 97) cuts.insert(at);
  std::vector<TCopy> copies;
  for (const size_t at : cuts) copies.push_back({"cut at " + std::to_string(at), file.substr(0, at), at});
  std::set<size_t> bytes;
  for (size_t at = 16; at < file.size(); at += 61) bytes.insert(at);
  for (size_t at = test::FindTag(file, kTagProjectDictionaries).Body; at < test::FindTag(file, kTagProjectDocuments).Header;
       ++at) {
    bytes.insert(at);
  }
  // The own words' header and the lengths of their first words.
  const size_t ownWords = test::FindTag(file, kTagProjectOwnWords).Body;
  for (size_t at = ownWords; at < std::min(ownWords + 96, test::FindTag(file, kTagProjectPhrases).Header); ++at) {
    bytes.insert(at);
  }
  for (const size_t at : bytes) {
    std::string damaged = file;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
    copies.push_back({"byte " + std::to_string(at) + " damaged", damaged, at});
  }
  return copies;
}

// The documents the box says were read: all of them when it names no loss of them.
int DocumentsTold(const std::string& box) {
  static const std::regex kRead("damaged: ([0-9]+) of ([0-9]+) documents read");
  std::smatch m;
  if (std::regex_search(box, m, kRead)) return std::stoi(m[1]);
  if (box.find("damaged: documents not read") != std::string::npos) return 0;
  return kDocuments;
}

// Every damaged copy of a project, as saved and as an earlier build saved it
// (no key texts), opens whole without a box, or lists what its box says was
// read and saves it, or is refused with the reason.
TEST(SessionDamagedProject, WhatTheBoxSaysWasReadIsListedAndSaved) {
  TBirds saver;
  ASSERT_TRUE(saver.t.created);
  ASSERT_EQ(saver.s.Config.DictionaryList.size(), 1u);
  saver.dialogs.file = saver.t.program.Dir().WFile("birds.kqp");
  saver.t.Search(u"kestrel");
  // A word of no dictionary typed, then undone: an own word of the project.
  saver.t.Search(u"zephyr");
  saver.s.BtnBackClick();
  saver.t.view.RunPosted();
  ASSERT_EQ(saver.s.GetQueryText(), u"kestrel");
  ASSERT_EQ(saver.s.Project.Documents.size(), static_cast<size_t>(kDocuments));
  ASSERT_EQ(saver.Listed(), static_cast<size_t>(kDocuments));
  ASSERT_TRUE(saver.s.SaveProjectAs());
  const std::string file = test::ReadFileBytes(platform::Utf16ToUtf8(saver.dialogs.file));
  const std::string earlier = file.substr(0, test::FindTag(file, kTagProjectKeyTexts).Header);
  ASSERT_GT(test::FindTag(file, kTagProjectPhrases).Header - test::FindTag(file, kTagProjectOwnWords).Body, 20u);

  TBirds opener;
  const std::u16string damagedName = opener.t.program.Dir().WFile("damaged.kqp");
  opener.dialogs.file = opener.t.program.Dir().WFile("again.kqp");
  int copies = 0, told = 0, rebuilt = 0, whole = 0, refused = 0;
  for (const auto& [source, bytes] : {std::pair{"as saved", file}, std::pair{"as an earlier build saved it", earlier}}) {
    for (const TCopy& copy : DamagedCopies(bytes)) {
      SCOPED_TRACE(std::string(source) + ", " + copy.name);
      ++copies;
      test::WriteFileBytes(platform::Utf16ToUtf8(damagedName), copy.bytes);
      const std::string prefix = platform::Utf16ToUtf8(MessageStrings.smProjectDamagedOpened);
      const std::string wordsPrefix = platform::Utf16ToUtf8(MessageStrings.smProjectWordsOpened);
      if (!opener.Open(damagedName)) {
        EXPECT_EQ(opener.Listed(), 0u);
        ASSERT_FALSE(opener.boxes.empty());
        const std::string& last = opener.boxes.back();
        const bool error = last == platform::Utf16ToUtf8(TKestruneSession::ProjectOpenError(damagedName, TProjectOpen::Failed));
        EXPECT_TRUE(error || last.rfind(prefix, 0) == 0) << last;
        // Only a file of which no block can be read is refused.
        if (error) {
          EXPECT_LT(copy.at, test::FindTag(bytes, kTagProjectDictionaries).Body);
        }
        ++(error ? refused : told);
        continue;
      }
      // The open's box, if any (a damaged engine name has its own).
      std::string box;
      for (const std::string& b : opener.boxes) {
        if (b.rfind(prefix, 0) == 0 || b.rfind(wordsPrefix, 0) == 0) box = b;
      }
      if (box.empty()) {
        ++whole;
        EXPECT_EQ(opener.Listed(), static_cast<size_t>(kDocuments));
        EXPECT_EQ(opener.s.GetQueryText(), u"kestrel");
        EXPECT_EQ(opener.StepWords(), saver.StepWords());
        // The word typed that no document holds, the last of the own words.
        EXPECT_GE(opener.t.WordId(u"zephyr"), 0);
        continue;
      }
      ++told;
      const int k = DocumentsTold(box);
      EXPECT_EQ(opener.Listed(), static_cast<size_t>(k)) << box;
      // A query the box names is the one shown.
      const size_t under = box.find("listed under \"");
      if (under != std::string::npos) {
        ++rebuilt;
        EXPECT_EQ("listed under \"" + platform::Utf16ToUtf8(opener.s.GetQueryText()) + "\"", box.substr(under)) << box;
      }
      // Save is enabled; Save As keeps the documents, and they open whole.
      if (k == 0) continue;
      EXPECT_TRUE(opener.t.view.Enabled(TMainControl::IBitmapButton7));
      ASSERT_TRUE(opener.s.SaveProjectAs());
      ASSERT_TRUE(opener.Open(opener.dialogs.file));
      EXPECT_TRUE(opener.boxes.empty()) << opener.boxes[0];
      EXPECT_EQ(opener.s.Project.Documents.size(), static_cast<size_t>(k));
      EXPECT_EQ(opener.Listed(), static_cast<size_t>(k));
    }
  }
  std::printf("%d damaged copies: %d told, %d of them under a rebuilt query; %d whole; %d refused\n", copies, told,
              rebuilt, whole, refused);
  EXPECT_GT(told, 100);
  EXPECT_GT(rebuilt, 20);
}

}  // namespace
}  // namespace kestrune
