#pragma once
// A count and what it counts, as a message says it: "1 frame", "2 frames",
// "0 frames"; a noun whose plural is not the singular and an "s" gives its
// plural ("1 search", "3 searches").

#include <cstdint>
#include <string>
#include <string_view>

namespace ifs {

std::string Counted(std::uint64_t count, std::string_view singular, std::string_view plural = {});

}  // namespace ifs
