// Projects saved by earlier builds of the program, whose dictionaries have
// been rebuilt since (tests/app/older_projects/, with what each listed and
// showed when it was saved): each opens with the dictionaries the program
// ships now listing the documents it listed, under its query, with the words
// of its steps read again and no box, whatever the window's setting of word
// forms apart (the project's own is applied after its keys are read).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "tests/app/loopback_search.h"
#include "tests/app/shipped_program.h"

namespace kestrune {
namespace {

using platform::Utf16ToUtf8;

// What a project showed when saved: its ".expected" file's lines.
struct TSaved {
  std::string query;
  std::vector<std::string> listed;
  std::set<std::string> queryWords, mapWords;
};

TSaved ReadSaved(const std::string &file) {
  TSaved saved;
  std::istringstream lines(test::ReadFileBytes(file));
  for (std::string line; std::getline(lines, line);) {
    const size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank);
    const std::string value =
        blank == std::string::npos ? "" : line.substr(blank + 1);
    if (key == "query")
      saved.query = value;
    if (key == "listed")
      saved.listed.push_back(value);
    if (key == "query-word")
      saved.queryWords.insert(value);
    if (key == "map")
      saved.mapWords.insert(value);
  }
  return saved;
}

// Projects whose query today's dictionaries read otherwise than the build
// that saved them did (the query is a text, read anew): they open with every
// word of their steps, and list what their query lists now.
const std::map<std::string, std::string> kQueryReadOtherwise = {
    {"b4acc9d/english_refined.kqp",
     "\"tracking\" is no form of \"track\" now, \"reports\" one of \"report\""},
    {"b4acc9d/english_scopes.kqp",
     "\"distribution\" is no form of \"distribute\" now"},
};

TEST(SessionOlderProjects, EachListsWhatItListedWhenSaved) {
  if (!test::ShippedPresent())
    GTEST_SKIP() << "no built dictionaries in " << test::ShippedFolder();
  const std::string folder =
      std::string(KESTRUNE_SOURCE_DIR) + "/tests/app/older_projects/";
  std::vector<std::string> files;
  for (const auto &build : std::filesystem::directory_iterator(folder)) {
    if (!build.is_directory())
      continue;
    for (const auto &entry :
         std::filesystem::directory_iterator(build.path())) {
      if (entry.path().extension() == ".kqp")
        files.push_back(entry.path().string().substr(folder.size()));
    }
  }
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files.size(), 12u);
  for (const bool formsApart : {false, true}) {
    for (const std::string &file : files) {
      SCOPED_TRACE(file +
                   (formsApart ? ", word forms apart in the window" : ""));
      const TSaved saved =
          ReadSaved(folder + file.substr(0, file.size() - 4) + ".expected");
      ASSERT_FALSE(saved.listed.empty());
      test::TLoopbackSearch t(std::chrono::milliseconds(0),
                              test::CopyShippedDictionaries);
      ASSERT_TRUE(t.created);
      std::vector<std::string> boxes;
      platform::SetMessageBoxHandler(
          [&boxes](std::u16string_view text, std::u16string_view, uint32_t) {
            boxes.push_back(Utf16ToUtf8(text));
            return platform::kIdOk;
          });
      TKestruneSession &s = *t.session;
      s.Config.Settings.DistinguishWordForms = formsApart;
      s.TextParsing.SetianwWord(formsApart);
      const bool opened = s.OpenProject(platform::Utf8ToUtf16(folder + file));
      t.view.RunPosted();
      platform::SetMessageBoxHandler({});
      ASSERT_TRUE(opened);
      // No box; the rebuilt dictionary is logged.
      EXPECT_TRUE(boxes.empty()) << boxes.front();
      EXPECT_NE(test::ReadFileBytes(t.program.Dir().File("kestrune.log"))
                    .find("changed since the project was saved"),
                std::string::npos);
      std::vector<std::string> listed;
      for (const int32_t id : s.Results.PageDocumentIds)
        listed.push_back(s.Project.Documents.at(static_cast<size_t>(id)).Url);
      std::set<std::string> queryWords, mapWords;
      for (const TKey &key : s.ContentMap.Keys()) {
        if ((key.Flags & KF_HIDDEN) != 0)
          continue;
        ((key.Flags & KF_QUERY) != 0 ? queryWords : mapWords)
            .insert(Utf16ToUtf8(key.Name));
      }
      size_t common = 0;
      for (const std::string &word : saved.mapWords)
        common += mapWords.count(word);
      std::printf("%s: %zu listed (%zu when saved), %zu of the %zu map words "
                  "it showed (%zu now)\n",
                  file.c_str(), listed.size(), saved.listed.size(), common,
                  saved.mapWords.size(), mapWords.size());
      if (kQueryReadOtherwise.count(file) != 0) {
        EXPECT_FALSE(listed.empty()) << kQueryReadOtherwise.at(file);
        continue;
      }
      EXPECT_EQ(Utf16ToUtf8(s.GetQueryText()), saved.query);
      EXPECT_EQ(listed, saved.listed);
      // The map: the query's words as saved, and the words around them, which
      // the rebuilt dictionaries may read otherwise, mostly the same.
      EXPECT_EQ(queryWords, saved.queryWords);
      EXPECT_GE(2 * common, saved.mapWords.size());
    }
  }
}

} // namespace
} // namespace kestrune
