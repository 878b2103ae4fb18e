// Input as a message shows it: one line, every character a terminal would
// not show as itself written out, the rest (UTF-8 included) as it is, and
// showing it twice the same as once.

#include <gtest/gtest.h>

#include <string>

#include "platform/visible_text.h"

namespace ifs {
namespace {

TEST(VisibleTextTest, WritesOutWhatATerminalWouldNotShow) {
  struct Case {
    std::string text, shown;
  };
  const Case cases[] = {
      {"aFISIIAWONGAR", "aFISIIAWONGAR"},
      {"", ""},
      {"code\n", "code\\n"},
      {"a\r\tb", "a\\r\\tb"},
      {"\x1b[2J", "\\x1b[2J"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"del\x7f", "del\\x7f"},
      {"C:\\path\\n", "C:\\path\\n"},  // a backslash stays
      {"D\xc3\xa9"
       "cor.png",
       "D\xc3\xa9"
       "cor.png"},  // UTF-8 stays
      {"\xe2\x82\xac 5", "\xe2\x82\xac 5"},
      {"\xf0\x9f\x8c\x80", "\xf0\x9f\x8c\x80"},
      {"cut \xc3", "cut \\xc3"},  // a sequence cut off
      {"bad \xff\xfe", "bad \\xff\\xfe"},
      {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
      {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
      {"next line \xc2\x85", "next line \\u0085"},  // C1 controls
      {"line\xe2\x80\xa8sep", "line\\u2028sep"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Visible(c.text), c.shown) << c.shown;
    EXPECT_EQ(Visible(Visible(c.text)), c.shown) << c.shown;
  }
  EXPECT_EQ(Quoted("a\nb"), "\"a\\nb\"");
}

}  // namespace
}  // namespace ifs
