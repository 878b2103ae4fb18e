#pragma once
// A find's thumbnail as its poster shows it: render's default look (the
// search's run colours, the density's brightness, square pixels, the
// bulk of the attractor framed) at the thumbnail's 200 x 150 pixels, one
// cell a pixel, from kThumbPoints points on the calling thread, with the
// poster's default seed. The frame is the box of the bulk
// (kDefaultFrameShare, square pixels, the poster's margin) of the find's
// measuring orbit (search/form_measures.h), where a poster measures the
// search's own orbit of 201,000 iterations for its box: the same share of a
// far shorter orbit, so that a thumbnail costs little more than its points.

#include <cstdint>
#include <string_view>
#include <vector>

namespace ifs {

constexpr std::uint64_t kThumbPoints = 30'000;

// The thumbnail of a valid code (state/code.h) into `pixels`, 200 x 150 x 3
// bytes; false for an orbit that escapes before it has any points.
bool DrawPosterThumbnail(std::string_view code, std::vector<std::uint8_t>& pixels);

}  // namespace ifs
