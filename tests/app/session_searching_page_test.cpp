// The searching page of the shipped templates over the loopback engine: what
// it says while the result pages are downloaded is so for the whole download.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/text.h"
#include "tests/app/loopback_search.h"

namespace kestrune {
namespace {

// The shipped page templates in the program folder.
void CopyShippedTemplates(test::TestProgram& p) {
  const std::filesystem::path from = std::filesystem::path(KESTRUNE_SOURCE_DIR) / "data/templates/en";
  for (const auto& entry : std::filesystem::directory_iterator(from)) {
    std::filesystem::copy_file(entry.path(), p.Program() + "templates/en/" + entry.path().filename().string(),
                               std::filesystem::copy_options::overwrite_existing);
  }
}

// The number the page gives after `label`; -1 when it gives none.
int NumberAfter(const std::string& page, const std::string& label) {
  const size_t at = page.find(label);
  if (at == std::string::npos) return -1;
  const char* digits = page.c_str() + at + label.size();
  return std::isdigit(static_cast<unsigned char>(*digits)) ? std::atoi(digits) : -1;
}

// While the pages come in, the page shown is the searching page: it counts
// the documents the project holds (the search's come at its end), lists none
// of the search's, and says that the map and the documents come when the
// download has ended; a search of a project that holds documents counts them.
TEST(SessionSearchingPage, WhatItSaysHoldsForTheWholeDownload) {
  test::TLoopbackSearch t(std::chrono::milliseconds(5), CopyShippedTemplates);
  ASSERT_TRUE(t.created);
  TKestruneSession& s = *t.session;
  const std::string label = "Documents in the project before this search: ";
  int reports = 0;
  std::vector<std::string> wrong;
  t.view.OnProgressShown = [&](int32_t progress) {
    if (progress <= 0 || progress >= 100) return;
    ++reports;
    const std::string page = platform::Utf16ToUtf8(t.view.page);
    const int counted = NumberAfter(page, label);
    if (counted != static_cast<int>(s.Project.Documents.size())) {
      wrong.push_back("at " + std::to_string(progress) + "%: counted " + std::to_string(counted) + ", the project holds " +
                      std::to_string(s.Project.Documents.size()));
    }
    if (page.find("/doc") != std::string::npos) wrong.push_back("a document listed at " + std::to_string(progress) + "%");
    if (page.find("progress bar") == std::string::npos || page.find("has ended") == std::string::npos) {
      wrong.push_back("the page does not say that the documents come at the end");
    }
  };
  t.Search(u"kestrel");
  ASSERT_EQ(s.Project.Documents.size(), static_cast<size_t>(test::TLoopbackSearch::kServedItems));
  const int firstReports = reports;
  EXPECT_GT(firstReports, 0);
  // The same query again: the project's documents stay until the end.
  s.BtnMetasearchClick();
  t.view.RunPosted();
  EXPECT_GT(reports, firstReports);
  EXPECT_TRUE(wrong.empty()) << wrong.front();
}

}  // namespace
}  // namespace kestrune
