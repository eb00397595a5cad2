// Feeds arbitrary bytes to the news feed reader as the update check uses it:
// it never fails, and every item it returns stood in the feed as an element
// of its own (an entity adds no element or text); the plain-text reading of
// the news never grows a text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/news_feed.h"

using namespace kestrune;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TNewsItemS items;
  ReadNewsFeed(std::string_view(reinterpret_cast<const char*>(data), size), items);
  // Every item has its own start tag and its first child's, "<item><a>" at
  // the least (the parser's recovery closes an item at "</>" or "</i>", or at
  // the end of the feed).
  if (items.size() * 9 > size) std::abort();
  // A byte of the feed makes at most four characters: TSCII writes a
  // syllable of up to four in one byte.
  for (const TNewsItem& item : items) {
    if (item.Title.size() + item.Link.size() + item.Date.size() > 4 * size) std::abort();
    // Read as the news block and the update form read it: never longer than
    // the text (a reference is longer than its characters, markup goes).
    for (const std::u16string* field : {&item.Title, &item.Date}) {
      if (NewsPlainText(*field).size() > field->size()) std::abort();
    }
  }
  // The reading of any text, the feed's bytes taken as UTF-16 units.
  std::u16string units(size / 2, u' ');
  for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  if (NewsPlainText(units).size() > units.size()) std::abort();
  return 0;
}
