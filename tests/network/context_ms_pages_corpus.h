// A made-up parse of documents for the batch build of the context model:
// per document a title, an annotation of two sentences (the second empty for
// every fifth document) and an address paragraph, with words drawn from a
// vocabulary that repeats its first words often (as real text does), words
// left out, a word twice in a row, and a word list per document that names
// address words, a word no text holds and one word twice.
#pragma once

#include <cstdint>
#include <vector>

#include "network/context_ms.h"
#include "tests/network/context_ms_test_support.h"

namespace kestrune::test {

class TPagesCorpus {
 public:
  TPagesCorpus(int32_t documents, int32_t vocabulary) : documents_(documents), vocabulary_(vocabulary) {
    std::vector<TestParagraph> paragraphs;
    uint32_t state = 12345;
    auto next = [&state] {
      state = state * 1103515245u + 12345u;
      return (state >> 8) & 0xFFFF;
    };
    // Small indexes far more often than large ones.
    auto word = [&]() -> TestWord {
      const uint32_t a = next() % static_cast<uint32_t>(vocabulary_);
      const uint32_t b = next() % static_cast<uint32_t>(vocabulary_);
      const int32_t index = static_cast<int32_t>(a < b ? a : b);
      return TestWord(WordId(index), index % 11 == 5 ? TParsingWord::kLeftOut : int16_t{0});
    };
    auto sentence = [&](uint32_t shortest, uint32_t longest) {
      TestSentence s;
      const uint32_t n = shortest + next() % (longest - shortest + 1);
      for (uint32_t i = 0; i < n; ++i) s.push_back(word());
      if (n > 2 && next() % 4 == 0) s.insert(s.begin() + 1, s[1]);  // a word twice in a row
      return s;
    };
    for (int32_t j = 0; j < documents_; ++j) {
      paragraphs.push_back({sentence(1, 7)});
      TestParagraph annotation{sentence(3, 14)};
      annotation.push_back(j % 5 == 4 ? TestSentence{} : sentence(2, 9));
      paragraphs.push_back(annotation);
      const TestSentence address = sentence(1, 4);
      paragraphs.push_back({address});
      TNNKeys keys;
      for (const TestWord& w : address) {
        if (next() % 2 == 0) keys.push_back(TNNKey{w.Id, 1.0f});
      }
      if (j % 3 == 0) keys.push_back(TNNKey{WordId(vocabulary_ + j % 7), 1.0f});  // held by no text
      if (!keys.empty() && j % 4 == 1) keys.push_back(keys.front());
      keys_.push_back(keys);
    }
    parse_ = MakeParse(paragraphs);
  }

  int32_t WordId(int32_t index) const { return 1000 + 3 * index; }
  const TParsingText& Parse() const { return parse_; }
  // Document j's feed as the session makes it (file id j, paragraphs 3j..3j+2).
  std::vector<TIContextMS::TPageFeed> Feeds() const {
    std::vector<TIContextMS::TPageFeed> feeds(static_cast<size_t>(documents_));
    for (int32_t j = 0; j < documents_; ++j) {
      TIContextMS::TPageFeed& f = feeds[static_cast<size_t>(j)];
      f.File = j;
      f.Title = 3 * j;
      f.Annotation = 3 * j + 1;
      f.Address = 3 * j + 2;
      f.Words = &keys_[static_cast<size_t>(j)];
      f.Weight = 0.3f + 0.1f * static_cast<float>(j % 5);
    }
    return feeds;
  }

 private:
  int32_t documents_;
  int32_t vocabulary_;
  TParsingText parse_;
  std::vector<TNNKeys> keys_;
};

}  // namespace kestrune::test
