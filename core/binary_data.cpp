/*
 * Hands out blocks by bumping an offset through pages that are made on first use and kept until
 * Clear, so Release and Rewind reuse them just by moving the position back.
 */
#include "core/binary_data.h"

#include <cstring>

namespace kestrune {

void* TIBinaryData::Alloc(int32_t n) {
  if (n <= 0 || n > kPageSize) return nullptr;
  // A block that would reach the page's last byte opens the next page at offset 0 instead; the
  // tail of the current page stays unused.
  if (offset_ + n > kPageSize - 1) {
    ++page_;
    offset_ = 0;
  }
  // The vector grows by 1024 empty slots at a time; a page itself is made only when it is reached.
  if (page_ >= static_cast<int32_t>(pages_.size())) pages_.resize(pages_.size() + 1024);
  if (!pages_[page_]) pages_[page_] = std::make_unique<uint8_t[]>(kPageSize);
  void* p = pages_[page_].get() + offset_;
  offset_ += n;
  return p;
}

char16_t* TIBinaryData::AllocWideStr(std::u16string_view text, int32_t length) {
  if (length < 0 || static_cast<size_t>(length) > text.size()) length = static_cast<int32_t>(text.size());
  auto* p = static_cast<char16_t*>(Alloc(2 * length + 2));
  if (!p) return nullptr;
  std::memcpy(p, text.data(), static_cast<size_t>(length) * 2);
  p[length] = 0;
  return p;
}

void TIBinaryData::Clear() {
  pages_.clear();
  page_ = offset_ = markPage_ = markOffset_ = 0;
}

void TIBinaryData::Mark() {
  markPage_ = page_;
  markOffset_ = offset_;
}

void TIBinaryData::Release() {
  page_ = markPage_;
  offset_ = markOffset_;
}

void TIBinaryData::Rewind(int32_t page, int32_t offset) {
  page_ = markPage_ = page;
  offset_ = markOffset_ = offset;
}

}  // namespace kestrune
