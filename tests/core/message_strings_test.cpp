/*
 * Checks two message helpers against tables of inputs and whole expected texts: UpdateText, which
 * puts a version into the update message, and FillPlaceholders, which fills each "%S" of a message
 * from a list of values. Each row asserts one rule.
 */
#include "core/message_strings.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(MessageStrings, UpdateTextReplacesThePlaceholderAsPlainText) {
  struct Case {
    std::u16string text;
    std::u16string version;
    std::u16string expected;
  } cases[] = {
      {u"", u"1.2", u"Kestrune is updated by version 1.2. Click <a href=\"$update_link\">here</a> for update."},
      {u"%S and %S", u"%s%n%S", u"%s%n%S and %s%n%S"},
      {u"no placeholder %s %", u"9", u"no placeholder %s %"},
      {u"%%S%", u"", u"%%"},
  };
  for (const Case& c : cases) {
    TMessageStrings strings;
    if (!c.text.empty()) strings.smUpdateString = c.text;
    // An empty text in a row keeps the default message. The version goes in as plain text: "%%S%"
    // with an empty version gives "%%", because only the "%S" goes. A version such as "%s%n%S" is
    // copied as it is and never read as a format.
    EXPECT_EQ(strings.UpdateText(c.version), c.expected);
  }
}

// Every message with "%S" is filled by one rule: in order, the last value
// filling every further placeholder, a value's own "%S" left as it is.
TEST(MessageStrings, FillPlaceholdersFillsInOrderAndTheLastValueFillsTheRest) {
  // This message has three placeholders. Given only "28", the last value repeats into the second
  // and third. A value beyond the placeholders, like "unused", is ignored.
  const std::u16string_view kRecords = u"damaged: %S of %S %S read";
  const struct {
    std::u16string filled;
    std::u16string_view expected;
  } cases[] = {
      {FillPlaceholders(kRecords, {u"28", u"30", u"documents"}), u"damaged: 28 of 30 documents read"},
      {FillPlaceholders(kRecords, {u"28"}), u"damaged: 28 of 28 28 read"},
      {FillPlaceholders(kRecords, {u"28", u"30"}), u"damaged: 28 of 30 30 read"},
      {FillPlaceholders(u"damaged: %S not read", {u"scopes", u"unused"}), u"damaged: scopes not read"},
      {FillPlaceholders(u"no placeholder", {u"x"}), u"no placeholder"},
      {FillPlaceholders(u"%S%S", {u"%S", u"a"}), u"%Sa"},
      {FillPlaceholders(u"%s %S", {u""}), u"%s "},
  };
  for (const auto& c : cases) EXPECT_EQ(c.filled, c.expected);
}

}  // namespace
}  // namespace kestrune
