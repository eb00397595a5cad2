#include "app/news_feed.h"

#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>

#include "core/log_file.h"
#include "platform/text.h"
#include "search/html_references.h"

namespace kestrune {

namespace {

bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// True when the bytes begin with "<?xml" and a blank, in UTF-8 (with or
// without its byte-order mark) or in UTF-16 of either byte order.
bool HasXmlDeclaration(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (bytes.size() >= 6 && bytes.substr(0, 5) == "<?xml" && IsXmlBlank(bytes[5])) return true;
  // UTF-16: a byte-order mark, or "<" with a zero byte beside it.
  int lowFirst = -1;
  if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
    lowFirst = bytes[0] == '\xFF' ? 1 : 0;
    bytes.remove_prefix(2);
  } else if (bytes.size() >= 2 && bytes[0] == '<' && bytes[1] == 0) {
    lowFirst = 1;
  } else if (bytes.size() >= 2 && bytes[0] == 0 && bytes[1] == '<') {
    lowFirst = 0;
  }
  if (lowFirst < 0 || bytes.size() < 12) return false;
  std::string narrow;
  for (size_t i = 0; i < 12; i += 2) {
    const char low = lowFirst ? bytes[i] : bytes[i + 1];
    const char high = lowFirst ? bytes[i + 1] : bytes[i];
    if (high != 0) return false;
    narrow += low;
  }
  return narrow.substr(0, 5) == "<?xml" && IsXmlBlank(narrow[5]);
}

// The element's qualified name: "prefix:name" when it has a prefix. An
// undeclared prefix stays in the name itself, so both come out alike.
std::string QualifiedName(const xmlNode* node) {
  std::string name = reinterpret_cast<const char*>(node->name);
  if (node->ns && node->ns->prefix) name = reinterpret_cast<const char*>(node->ns->prefix) + (":" + name);
  return name;
}

const xmlNode* FindChild(const xmlNode* parent, std::string_view name) {
  for (const xmlNode* child = parent->children; child; child = child->next) {
    if (child->type == XML_ELEMENT_NODE && QualifiedName(child) == name) return child;
  }
  return nullptr;
}

bool HasElementChild(const xmlNode* node) {
  for (const xmlNode* child = node->children; child; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) return true;
  }
  return false;
}

// The text of a named reference: its character when HTML 4.01 names it
// ("&rsquo;", "&eacute;"), else the reference as written.
std::string ReferenceText(const xmlNode* reference) {
  const std::string name = reinterpret_cast<const char*>(reference->name);
  const char16_t code = HtmlNamedReference(name);
  return code != 0 ? platform::Utf16ToUtf8(std::u16string(1, code)) : "&" + name + ";";
}

// The element's own text and CDATA (libxml2's UTF-8) with its named
// references, trimmed. Nested elements add nothing.
std::u16string OwnText(const xmlNode* node) {
  if (!node) return {};
  std::string text;
  for (const xmlNode* child = node->children; child; child = child->next) {
    if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content) {
      text += reinterpret_cast<const char*>(child->content);
    } else if (child->type == XML_ENTITY_REF_NODE && child->name) {
      text += ReferenceText(child);
    }
  }
  size_t begin = 0, end = text.size();
  while (begin < end && IsXmlBlank(text[begin])) ++begin;
  while (end > begin && IsXmlBlank(text[end - 1])) --end;
  return platform::Utf8ToUtf16(std::string_view(text).substr(begin, end - begin));
}

// What one parse keeps beside the parser context (its _private).
struct TParseState {
  bool unknownEncoding = false;
  // The stand-ins for the feed's entities: each an empty internal entity.
  xmlDocPtr standIns = nullptr;

  ~TParseState() {
    if (standIns) xmlFreeDoc(standIns);
  }
};

TParseState& StateOf(void* data) {
  return *static_cast<TParseState*>(static_cast<xmlParserCtxtPtr>(data)->_private);
}

// The parser's error channel; `data` is the parser context.
void NoteError(void* data, xmlErrorPtr error) {
  if (error && error->code == XML_ERR_UNSUPPORTED_ENCODING) StateOf(data).unknownEncoding = true;
}

// Every entity the feed names, declared or not, is an empty stand-in (the
// five predefined ones never come here): a reference is no error, so the
// parse goes on whole, and stays a reference by name that OwnText reads.
xmlEntityPtr StandInEntity(void* data, const xmlChar* name) {
  TParseState& state = StateOf(data);
  if (!state.standIns) {
    state.standIns = xmlNewDoc(BAD_CAST "1.0");
    if (!state.standIns || !xmlCreateIntSubset(state.standIns, BAD_CAST "x", nullptr, nullptr)) return nullptr;
  }
  xmlEntityPtr entity = xmlGetDocEntity(state.standIns, name);
  if (!entity) entity = xmlAddDocEntity(state.standIns, name, XML_INTERNAL_GENERAL_ENTITY, nullptr, nullptr, BAD_CAST "");
  return entity;
}

// libxml2's process-wide set-up, once, before the first parse.
void InitXmlOnce() {
  static const bool ready = (xmlInitParser(), true);
  (void)ready;
}

}  // namespace

void ReadNewsFeed(std::string_view feed, TNewsItemS& items) {
  items.clear();
  if (feed.empty() || static_cast<int64_t>(feed.size()) > kMaxNewsFeedSize || !HasXmlDeclaration(feed)) return;

  InitXmlOnce();
  xmlParserCtxtPtr context = xmlNewParserCtxt();
  if (!context) return;
  TParseState state;
  // The document's own entity declarations are not taken: no entity of the
  // feed is ever expanded or loaded.
  context->sax->entityDecl = nullptr;
  context->sax->externalSubset = nullptr;
  context->sax->getEntity = &StandInEntity;
  context->sax->serror = &NoteError;
  context->_private = &state;
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_RECOVER;
  xmlDocPtr doc = xmlCtxtReadMemory(context, feed.data(), static_cast<int>(feed.size()), nullptr, nullptr, options);
  if (state.unknownEncoding) {
    LogFile.Log("ReadNewsFeed: the feed's encoding is unknown; no news is read", 1);
  } else if (doc) {
    const xmlNode* rss = xmlDocGetRootElement(doc);
    const xmlNode* channel = rss && QualifiedName(rss) == "rss" ? FindChild(rss, "channel") : nullptr;
    for (const xmlNode* item = channel ? channel->children : nullptr; item; item = item->next) {
      if (item->type != XML_ELEMENT_NODE || QualifiedName(item) != "item" || !HasElementChild(item)) continue;
      items.push_back(
          {OwnText(FindChild(item, "title")), OwnText(FindChild(item, "link")), OwnText(FindChild(item, "date:value"))});
    }
  }
  if (doc) xmlFreeDoc(doc);
  xmlFreeParserCtxt(context);  // before the stand-ins, which the context may name
}

void ReadNewsFeed(TStream& stream, TNewsItemS& items) {
  items.clear();
  const int64_t size = stream.Size();
  if (size <= 0 || size > kMaxNewsFeedSize) return;
  std::string bytes(static_cast<size_t>(size), '\0');
  stream.SetPosition(0);
  bytes.resize(static_cast<size_t>(std::max<int64_t>(stream.Read(bytes.data(), size), 0)));
  ReadNewsFeed(bytes, items);
}

namespace {

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

char16_t AsciiLower16(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// True when `text` holds `word` (ASCII, lower case) at `at`, in any case.
bool HasWordAt(std::u16string_view text, size_t at, std::string_view word) {
  if (at + word.size() > text.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (AsciiLower16(text[at + i]) != static_cast<char16_t>(word[i])) return false;
  }
  return true;
}

// The character reference at `at` (text[at] is "&"): its characters and its
// length, or a length of 0 when none stands there.
size_t ReadReference(std::u16string_view text, size_t at, std::u16string& out) {
  const size_t semicolon = text.find(u';', at + 1);
  if (semicolon == std::u16string_view::npos || semicolon - at > 40) return 0;
  const std::u16string_view body = text.substr(at + 1, semicolon - at - 1);
  if (body.empty()) return 0;
  if (body[0] == u'#') {
    const bool hex = body.size() > 1 && (body[1] == u'x' || body[1] == u'X');
    const std::u16string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 8) return 0;
    uint32_t code = 0;
    for (const char16_t c : digits) {
      uint32_t digit;
      if (c >= u'0' && c <= u'9') {
        digit = c - u'0';
      } else if (hex && AsciiLower16(c) >= u'a' && AsciiLower16(c) <= u'f') {
        digit = AsciiLower16(c) - u'a' + 10;
      } else {
        return 0;
      }
      code = code * (hex ? 16 : 10) + digit;
    }
    // Nothing, a half of a pair or beyond Unicode: the replacement character.
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = 0xFFFD;
    if (code > 0xFFFF) {
      code -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (code >> 10));
      out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
    return semicolon - at + 1;
  }
  std::string name;
  for (const char16_t c : body) {
    if (!IsAsciiLetter(c) && !(c >= u'0' && c <= u'9')) return 0;
    name += static_cast<char>(c);
  }
  const char16_t c = HtmlNamedReference(name);
  if (c == 0) return 0;
  out += c;
  return semicolon - at + 1;
}

}  // namespace

std::u16string NewsPlainText(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  bool blank = true;  // no blank at the start, one between words
  auto put = [&](char16_t c) {
    const bool isBlank = c <= 0x20 || c == 0x7F || c == 0xA0 || (c >= 0x80 && c < 0xA0);
    if (isBlank) {
      blank = true;
      return;
    }
    if (blank && !out.empty()) out += u' ';
    blank = false;
    out += c;
  };
  for (size_t i = 0; i < text.size();) {
    const char16_t c = text[i];
    if (c == u'<' && i + 1 < text.size() &&
        (IsAsciiLetter(text[i + 1]) || text[i + 1] == u'/' || text[i + 1] == u'!' || text[i + 1] == u'?')) {
      // A comment runs to "-->", a tag to its ">"; a tag that never closes
      // is no tag.
      const bool comment = HasWordAt(text, i, "<!--");
      const size_t end = comment ? text.find(u"-->", i + 4) : text.find(u'>', i + 1);
      if (end == std::u16string_view::npos) {
        put(c);
        ++i;
        continue;
      }
      // What a script or a style element holds is no text.
      for (const std::string_view element : {std::string_view("script"), std::string_view("style")}) {
        if (!HasWordAt(text, i + 1, element)) continue;
        const size_t after = i + 1 + element.size();
        if (after < text.size() && (IsAsciiLetter(text[after]) || text[after] == u'-')) continue;
        size_t close = end;
        while ((close = text.find(u"</", close)) != std::u16string_view::npos && !HasWordAt(text, close + 2, element)) {
          close += 2;
        }
        const size_t closeEnd = close == std::u16string_view::npos ? close : text.find(u'>', close);
        i = closeEnd == std::u16string_view::npos ? text.size() : closeEnd;
        break;
      }
      if (i >= text.size()) break;
      // A tag parts words as a blank would ("a<br>b" reads "a b").
      put(u' ');
      i = (text[i] == u'<' ? (comment ? end + 3 : end + 1) : i + 1);
      continue;
    }
    if (c == u'&') {
      std::u16string decoded;
      const size_t length = ReadReference(text, i, decoded);
      if (length > 0) {
        for (const char16_t d : decoded) put(d);
        i += length;
        continue;
      }
    }
    put(c);
    ++i;
  }
  return out;
}

}  // namespace kestrune
