#pragma once
// The two texts of the graphics screen, both in the top text row: the title
// while an attractor grows, and the result caption with the code once it is
// accepted. White (255) on black (0), opaque 8 x 14 cells.

#include <string>
#include <string_view>

#include "platform/screen.h"

namespace ifs {

constexpr std::string_view TITLE_LINE = "ifs-search: hunting strange attractors..";
constexpr std::string_view CAPTION_PREFIX = "IFS   ";
constexpr std::string_view CREDIT_SUFFIX = "   (ifs-search)";
static_assert(TITLE_LINE.size() == 40);
static_assert(CAPTION_PREFIX.size() == 6);
static_assert(CREDIT_SUFFIX.size() == 15 && CREDIT_SUFFIX.substr(0, 3) == "   ");

// CAPTION_PREFIX + code + CREDIT_SUFFIX.
std::string ResultCaption(std::string_view code);

// Title at (GetMaxX / 2 - 175, 0): column 224 on the 800 x 600 screen.
void DrawTitle(Screen& screen);

// Wipes the title band (79 blanks from column 224, cut at the right edge)
// and draws the result caption at (GetMaxX / 2 - 160, 0): column 240.
void DrawResultCaption(Screen& screen, std::string_view code);

}  // namespace ifs
