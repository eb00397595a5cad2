// EngineWeb: cutting the result items out of a parsed result page with the
// template's tag patterns.
#include <climits>
#include <new>

#include "core/log_file.h"
#include "platform/text.h"
#include "search/engine_web.h"
#include "search/item_url.h"
#include "search/query_url.h"

namespace kestrune {

namespace {

std::u16string TrimBlanks(std::u16string_view text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && text[first] <= u' ') ++first;
  while (last > first && text[last - 1] <= u' ') --last;
  return std::u16string(text.substr(first, last - first));
}

}  // namespace

// Only the first occurrence counts, and the match is case-sensitive. An empty stop string never
// cuts. On a find, the page ends just after the stop string's first character, and the page
// allowance is zeroed, so this page is the last one.
bool EngineWeb::FindStopString(std::string& page) {
  const std::string& stop = template_.StopString;
  if (stop.empty()) return false;
  const size_t at = page.find(stop);
  if (at == std::string::npos) return false;
  page.resize(at + 1);  // the stop string's first character stays
  pagesLeft_ = 0;
  LogFile.Log("Find StopString .");
  return true;
}

// The names must be equal exactly. Each attribute of the pattern must appear on the tag with the
// same name and value, and extra tag attributes are ignored. For example, a pattern <div
// class="r"> matches <div id="x" class="r"> but not <div class="R">. Counts are clamped to the
// vector sizes.
bool EngineWeb::CompareTags(const TAttributesTag& tag, const TAttributesTag& pattern) {
  if (tag.Name != pattern.Name) return false;
  const size_t tagCount = std::min<size_t>(tag.AttributeCount, tag.Attributes.size());
  const size_t patternCount = std::min<size_t>(pattern.AttributeCount, pattern.Attributes.size());
  for (size_t p = 0; p < patternCount; ++p) {
    const TAttributeTag& wanted = pattern.Attributes[p];
    bool found = false;
    for (size_t i = 0; i < tagCount && !found; ++i) {
      found = tag.Attributes[i].Name == wanted.Name && tag.Attributes[i].Value == wanted.Value;
    }
    if (!found) return false;
  }
  return true;
}

// Attribute names are compared without letter case, and the last matching attribute wins. The
// result is an empty string when the tag has none of that name.
std::u16string EngineWeb::GetTagAttribute(const TAttributesTag& tag, std::u16string_view name) {
  const std::u16string wanted = platform::WideLowerCase(name);
  std::u16string value;
  const size_t count = std::min<size_t>(tag.AttributeCount, tag.Attributes.size());
  for (size_t i = 0; i < count; ++i) {
    if (platform::WideLowerCase(tag.Attributes[i].Name) == wanted) value = tag.Attributes[i].Value;
  }
  return value;
}

// Sets tagCursor_ to the first list-begin match (scanning forward) and listEnd_ to the last
// list-end match (scanning backward). When an unset pattern is found, the bound stays at the
// page's first or last tag. A bound not found sets stop_, which ends Parse's walk.
void EngineWeb::GetBordersTagsResults() {
  const THTMLDocument& tags = parser_->Tags;
  const int32_t count = parser_->TagCount;
  tagCursor_ = 0;
  pageCut_ = TPageCut();
  if (!template_.BeginItemsListTag.Name.empty()) {
    while (!stop_) {
      if (tagCursor_ >= count) {
        LogFile.Log("Stop MetaSearch in  procedure EngineWeb.GetBordersTagsResults because BeginTag is not found.");
        pageCut_.ListBegin = false;
        stop_ = true;
        break;
      }
      if (CompareTags(tags[static_cast<size_t>(tagCursor_)], template_.BeginItemsListTag)) break;
      ++tagCursor_;
    }
  }
  listEnd_ = count - 1;
  if (!template_.EndItemsListTag.Name.empty()) {
    while (!stop_) {
      // The backward scan gives up before tag 0. With a stop string the page was cut, so a missing
      // end tag falls back to the last tag instead of stopping.
      if (listEnd_ < 1) {
        if (!template_.StopString.empty()) {
          listEnd_ = count - 1;
        } else {
          LogFile.Log("Stop MetaSearch in  procedure EngineWeb.GetBordersTagsResults because EndTag is not found.");
          pageCut_.ListEnd = false;
          stop_ = true;
        }
        break;
      }
      if (CompareTags(tags[static_cast<size_t>(listEnd_)], template_.EndItemsListTag)) break;
      --listEnd_;
    }
  }
  // Only the first page keeps the surrounding text. SourcePosition is taken as 1-based, so a begin
  // tag at position 120 leaves the first 119 characters in textBeforeList_.
  if (pageCounter_ == 0) {
    const std::u16string& source = parser_->SourceText;
    textBeforeList_.clear();
    textAfterList_.clear();
    if (tagCursor_ < count) {
      const size_t at = static_cast<size_t>(std::max(tags[static_cast<size_t>(tagCursor_)].SourcePosition - 1, 0));
      textBeforeList_ = source.substr(0, std::min(at, source.size()));
    }
    if (listEnd_ >= 1) {
      const size_t at = static_cast<size_t>(std::max(tags[static_cast<size_t>(listEnd_)].SourcePosition - 1, 0));
      if (at < source.size()) textAfterList_ = source.substr(at);
    }
  }
}

// Searches from the cursor up to the item end for the first tag matching `begin`, then for the
// first tag matching `end` after it. If either is absent, the result is empty, so a title is never
// taken from the next item.
std::u16string EngineWeb::StringBetweenTwoTagsInHTML(const TAttributesTag& begin, const TAttributesTag& end) {
  const THTMLDocument& tags = parser_->Tags;
  const int32_t last = std::min(itemEnd_, parser_->TagCount - 1);
  int32_t first = -1;
  for (int32_t i = std::max(tagCursor_, 0); i <= last; ++i) {
    if (CompareTags(tags[static_cast<size_t>(i)], begin)) {
      first = i;
      break;
    }
  }
  if (first < 0) return {};
  for (int32_t i = first + 1; i <= last; ++i) {
    if (CompareTags(tags[static_cast<size_t>(i)], end)) return parser_->TextBetweenTags(first, i);
  }
  return {};
}

std::string EngineWeb::UrlDirectory(std::string_view url) { return kestrune::UrlDirectory(url); }

void EngineWeb::ResolveUrl() {
  if (!ResolveItemUrl(itemUrl_, pageUrl_)) itemUrl_.clear();
}

std::string EngineWeb::ChangeUrlForAmazon(std::string_view url) {
  try {
    return ShopProductUrl(url);
  } catch (const std::exception&) {
    LogFile.Log("Error in function EngineWeb.ChangeUrlForAmazon, StringUrl = " + std::string(url));
    LogFile.Log("Hostname - " + EngineName() + ", Url - " + std::string(url) + ", CountUrl - " +
                std::to_string(acceptedCount_));
    return std::string(url);
  }
}

// The order matters: resolve against the page, then rewrite, and only then apply the acceptance
// filter to the final address. Empty or unresolvable addresses are refused.
bool EngineWeb::NormalizeItemUrl(std::string& url) {
  if (url.empty() || !ResolveItemUrl(url, pageUrl_)) return false;
  url = ChangeUrlForAmazon(url);
  return AcceptItemUrl(url, pageUrl_);
}

// Returns the search's accepted total, or 1 when a stop-string page has an item without an end
// tag. On an error it returns 0 after setting the status.
int32_t EngineWeb::Parse() {
  try {
    pageCount_ = 0;
    repeatsOnPage_ = 0;
    nextUrl_.clear();
    GetBordersTagsResults();
    const THTMLDocument& tags = parser_->Tags;
    const TEngineTemplate& t = template_;
    auto tagAt = [&](int32_t i) -> const TAttributesTag& { return tags[static_cast<size_t>(i)]; };
    // The first end tag after the cursor. The cursor only moves forward, so
    // the last answer holds while the cursor stays before the end tag found
    // (or for good when none followed): every tag is compared once.
    int32_t searchedFrom = INT32_MAX;
    int32_t foundEnd = -1;  // -1: none up to the list end
    auto nextEndTag = [&](int32_t cursor) {
      // If the cursor is at 10 and the end tag was found at 25, cursors 11 to 24 reuse 25, while
      // cursor 25 rescans. A cached -1 holds for every later cursor.
      if (searchedFrom <= cursor && (foundEnd < 0 || cursor < foundEnd)) return foundEnd;
      searchedFrom = cursor;
      foundEnd = -1;
      for (int32_t k = cursor + 1; k <= listEnd_; ++k) {
        if (CompareTags(tagAt(k), t.EndItemTag)) {
          foundEnd = k;
          break;
        }
      }
      return foundEnd;
    };
    while (tagCursor_ < listEnd_ && !stop_) {
      if (!CompareTags(tagAt(tagCursor_), t.BeginItemTag)) {
        ++tagCursor_;
        continue;
      }
      ++pageCut_.ItemBegins;
      // The item's end.
      itemEnd_ = nextEndTag(tagCursor_);
      // Without a stop string, the open item runs to the list end. With one, the page ends here,
      // and no next link is built.
      if (itemEnd_ < 0) {
        if (!t.StopString.empty()) {
          LogFile.Log("Could not find EndIndex.Parsing is over. ");
          return 1;
        }
        itemEnd_ = listEnd_;
      }
      // The item's URL.
      std::string url;
      if (!t.BeginItemURLTag.Name.empty()) {
        url = platform::Utf16ToUtf8(TrimBlanks(StringBetweenTwoTagsInHTML(t.BeginItemURLTag, t.EndItemURLTag)));
        if (!url.empty() && !StartsWithNoCase(url, "http") && !StartsWithNoCase(url, "ftp")) url = "http://" + url;
      } else {
        // With no URL pattern, the item's address is the href of the first <a> tag from the
        // cursor. If none comes before the item end, stop_ ends the whole page walk.
        while (tagAt(tagCursor_).Name != u"a") {
          ++tagCursor_;
          if (tagCursor_ >= itemEnd_) {
            LogFile.Log("Count url : " + itemUrl_ + ".Parsing is over. ");
            stop_ = true;
            break;
          }
        }
        if (!stop_) url = platform::Utf16ToUtf8(GetTagAttribute(tagAt(tagCursor_), u"href"));
      }
      if (!url.empty() && (!t.BeginStrWithUrl.empty() || !t.EndStrWithUrl.empty())) {
        if (!t.BeginStrWithUrl.empty()) {
          const size_t at = url.find(t.BeginStrWithUrl);
          if (at != std::string::npos) url.erase(0, at + t.BeginStrWithUrl.size());
        }
        if (!t.EndStrWithUrl.empty()) {
          const size_t at = url.find(t.EndStrWithUrl);
          if (at != std::string::npos) url.resize(at);
        }
      }
      if (url.empty() || !NormalizeItemUrl(url)) {
        // A refused item moves the cursor by one tag only, so a begin tag inside it can still
        // start an item.
        ++tagCursor_;
        continue;
      }
      // Accepted: title, annotation, source.
      itemUrl_ = url;
      itemTitle_ = StringBetweenTwoTagsInHTML(t.BeginItemTitleTag, t.EndItemTitleTag);
      itemAnnotation_.clear();
      for (int32_t k = 0; k < t.AnnotationPairCount; ++k) {
        itemAnnotation_ += u" ";
        itemAnnotation_ += StringBetweenTwoTagsInHTML(t.BeginItemAnnotationTag[static_cast<size_t>(k)],
                                                      t.EndItemAnnotationTag[static_cast<size_t>(k)]);
      }
      const std::u16string& source = parser_->SourceText;
      const size_t from = static_cast<size_t>(std::max(tagAt(tagCursor_).SourcePosition - 1, 0));
      const size_t to = static_cast<size_t>(std::max(tagAt(itemEnd_).SourcePosition - 1, 0));
      itemText_ = (from < to && from < source.size()) ? source.substr(from, to - from) : std::u16string();
      ++acceptedCount_;
      ++pageCount_;
      ++cutParts_.Items;
      if (!itemTitle_.empty()) ++cutParts_.Titled;
      // Each annotation part is prefixed with a space, so only a character other than a space
      // counts as an annotation.
      if (itemAnnotation_.find_first_not_of(u' ') != std::u16string::npos) ++cutParts_.Annotated;
      {
        std::lock_guard lock(lock_);
        AddUrlToMetaSearchList();
      }
      // Reaching the page quota still builds the next link. Reaching the wanted total returns at
      // once, without one.
      if (pageCount_ == pageQuota_) break;
      if (acceptedCount_ == wantedTotal_) return acceptedCount_;
      ReportProgress();
      if (stop_) break;
      // The cursor jumps to the item's end tag, so begin tags nested in an accepted item are
      // skipped.
      tagCursor_ = itemEnd_;
    }
    if (!stop_) CreateNextLink();
    return acceptedCount_;
  } catch (const std::bad_alloc&) {
    PageTooLarge();
    return 0;
  } catch (const std::exception& error) {
    LogFile.Log(error.what());
    LogFile.Log("Error in function EngineWeb.Parse ");
    status_ = kStatusError;
    // An exception with an empty message still leaves a non-empty error text.
    errorText_ = *error.what() ? error.what() : "Error";
    return 0;
  }
}

}  // namespace kestrune
