// kestrune_word_table: writes the word table of each dictionary file named
// (language/word_table.h) into a folder, as "<name>-<the file's CRC>.kwt".
//   kestrune_word_table --out <folder> <file.dws>...
#include <cstdio>
#include <string>
#include <vector>

#include "core/frame.h"
#include "core/stream.h"
#include "language/word_table.h"
#include "platform/text.h"

namespace {

// Prints the message on standard error with the tool's prefix and returns exit status 1, so
// callers can return its result straight from main.
int Fail(const std::string& text) {
  std::fprintf(stderr, "kestrune_word_table: %s\n", text.c_str());
  return 1;
}

// "english-1a2b3c4d.kwt": the file's stem and the CRC of its frame.
std::string TableName(const std::string& dictionaryFile) {
  kestrune::TFileStreamW file(kestrune::platform::Utf8ToUtf16(dictionaryFile), kestrune::TFileStreamW::fmOpenRead);
  kestrune::TFrameHeader frame;
  // A file that cannot be opened or whose frame header cannot be read gives an empty name, which
  // main reports as not a dictionary file.
  if (!file.HandleValid() || !kestrune::ReadFrameHeader(file, frame)) return "";
  const size_t slash = dictionaryFile.rfind('/');
  // The stem is the text after the last '/' cut at the last '.': "dicts/english.dws" gives
  // "english"; with no dot rfind gives npos and the whole name is kept.
  std::string stem = dictionaryFile.substr(slash == std::string::npos ? 0 : slash + 1);
  stem = stem.substr(0, stem.rfind('.'));
  char crc[16];
  // Eight lowercase hex digits, zero-padded, so the CRC part of the name has a fixed width.
  std::snprintf(crc, sizeof crc, "%08x", frame.CRC);
  return stem + "-" + crc + ".kwt";
}

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A later --out replaces an earlier one; a trailing "--out" with no value falls to the else
    // branch and is taken as a file name.
    if (arg == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else {
      files.push_back(arg);
    }
  }
  // Checked before any file is read, so a bad command line writes nothing.
  if (out.empty() || files.empty()) return Fail("usage: kestrune_word_table --out <folder> <file.dws>...");
  // Files are handled in order and the first failure ends the run; tables already written stay in
  // the folder.
  for (const std::string& file : files) {
    const std::string name = TableName(file);
    if (name.empty()) return Fail(file + " is no dictionary file");
    kestrune::TWordTable table;
    const int32_t made = kestrune::MakeWordTable(kestrune::platform::Utf8ToUtf16(file), table);
    // Any result other than kWordTableDone stops the run, and the code is printed with the
    // message.
    if (made != kestrune::kWordTableDone) return Fail(file + ": no table made (" + std::to_string(made) + ")");
    const std::string target = out + "/" + name;
    if (kestrune::SaveWordTable(kestrune::platform::Utf8ToUtf16(target), table) != kestrune::kWordTableDone) {
      return Fail("cannot write " + target);
    }
    std::printf("%s: %zu words\n", target.c_str(), table.Words.size());
  }
  return 0;
}
