#pragma once
// --from DIR|FILE: the finds a command takes a code's own numbers from (its
// Lyapunov exponent, dimension, measures of form and worth, as the search
// made them), and a film its candidates for --via auto: every catalogue of
// a gallery folder (catalogue.jsonl, catalogue-I-of-N.jsonl), or one
// catalogue file. Lines that are not whole finds are passed over, as a
// rebuild of the gallery passes over them.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "output/png_file.h"
#include "poster/render_measure.h"
#include "search/find.h"

namespace ifs::app {

// The finds of `from`; false with the reason for the user when it holds
// none or cannot be read.
bool ReadFindsFrom(const std::filesystem::path& from, std::vector<Find>& finds, std::string& why);

// The first found of `code` among `finds`, if it is one.
std::optional<Find> FindOfCode(const std::vector<Find>& finds, const std::string& code);

// A code's numbers as a picture gives them: its find's own, where --from
// has its line (as the page shows them), else the command's own
// measurement of its orbit, said to be that.
struct CodeNumbers {
  Find find;  // its code, its two numbers and the measures of its form
  bool finds_own = false;
  std::string words;  // where they are from, for the Measurement chunk and the report
};

// The find of `code` among `finds`, or the measurement `measured`, made on
// stream 0 of `seed` (MeasureOrbit).
CodeNumbers NumbersOf(const std::string& code, const std::vector<Find>& finds, const OrbitMeasurement& measured,
                      std::uint64_t seed);
// The same, measuring the code's orbit only where it has no find.
CodeNumbers NumbersOfCode(const std::string& code, const std::vector<Find>& finds, std::uint64_t seed);

// A picture's chunks of a code, as a find's (search/find_texts.h): the
// software, the code, the picture's `points` and `seed`, the numbers and
// where they are from (Measurement), the measures of form.
PngTexts CodeTexts(const CodeNumbers& numbers, const char* software, std::uint64_t seed, std::uint64_t points);

}  // namespace ifs::app
