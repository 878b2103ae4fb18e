#pragma once
// Text from outside (a code, a file name, an option's value, a line of a
// file) as a message shows it: on one line, with every character that a
// terminal would not show as itself written out. A control character
// becomes \n, \r, \t or \xHH, a byte that is not part of UTF-8 \xHH, and
// the C1 controls and the line and paragraph separators \uHHHH; everything
// else, backslashes included, is left as it is, so showing a text twice
// changes nothing.

#include <string>
#include <string_view>

namespace ifs {

std::string Visible(std::string_view text);

// Visible(text) in double quotes: what a message says when it names input.
std::string Quoted(std::string_view text);

}  // namespace ifs
