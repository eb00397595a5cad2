// The messages of a GNU message catalogue (.mo file), as real prose for the
// tests and benchmarks: Debian's packages ship translated help texts in them.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kestrune::test {

// The messages of a GNU message catalogue (.mo): the translations, or the
// originals; of a message with plural forms the first; printf directives
// ("%d", "%s") and line breaks left out. Empty when the file is no catalogue.
inline std::vector<std::string> CatalogueMessages(const std::string& path, bool originals) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto word = [&bytes](size_t at) -> uint32_t {
    if (at + 4 > bytes.size()) return 0;
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    return v;
  };
  std::vector<std::string> out;
  if (word(0) != 0x950412DEu) return out;
  const uint32_t count = word(8), table = word(originals ? 12 : 16);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t length = word(table + 8 * i), offset = word(table + 8 * i + 4);
    if (length == 0 || static_cast<size_t>(offset) + length > bytes.size() || word(word(12) + 8 * i) == 0) continue;
    const std::string message = bytes.substr(offset, length);
    std::string text;
    for (size_t c = 0; c < message.size() && message[c] != '\0'; ++c) {
      if (message[c] == '%') {
        const size_t end = message.find_first_of("sdiufc%", c + 1);
        if (end != std::string::npos && end - c <= 4) c = end;
        continue;
      }
      text += message[c] == '\n' ? ' ' : message[c];
    }
    out.push_back(std::move(text));
  }
  return out;
}

}  // namespace kestrune::test
