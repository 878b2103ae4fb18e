#pragma once
// The keys of the PNG text chunks the program writes.

namespace ifs {

// One spelling for every PNG the program writes (the search's finds,
// inspect's pictures, posters, films); which chunks a find's PNG has, and
// in which order, its fields say (search/find.h).
namespace png_key {
constexpr const char* kTitle = "Title";
constexpr const char* kSoftware = "Software";
constexpr const char* kCode = "Code";
constexpr const char* kSeed = "Seed";
constexpr const char* kStream = "Stream";
constexpr const char* kPoints = "Points";
constexpr const char* kLyapunov = "Lyapunov exponent";
constexpr const char* kDimension = "Correlation dimension";
constexpr const char* kMeasurement = "Measurement";
constexpr const char* kCoverage = "Coverage";
constexpr const char* kSpread = "Spread";
constexpr const char* kBalance = "Balance";
}  // namespace png_key

}  // namespace ifs
