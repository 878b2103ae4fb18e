#include "app/finds_from.h"

#include <algorithm>

#include "gallery/catalogue_file.h"
#include "output/json.h"
#include "search/find_texts.h"
#include "state/code.h"
#include "gallery/gallery_names.h"
#include "platform/visible_text.h"

namespace ifs::app {

bool ReadFindsFrom(const std::filesystem::path& from, std::vector<Find>& finds, std::string& why) {
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  if (std::filesystem::is_directory(from, ec)) {
    for (const auto& entry : std::filesystem::directory_iterator(from, ec)) {
      if (SourceOfCatalogue(entry.path().filename().string())) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
  } else if (std::filesystem::is_regular_file(from, ec)) {
    files.push_back(from);
  } else {
    why = "--from " + Quoted(from.string()) + " is neither a gallery folder nor a catalogue file";
    return false;
  }
  for (const std::filesystem::path& file : files) {
    std::vector<Find> entries;
    CatalogueDamage damage;
    if (!ReadCatalogueFile(file, entries, damage, why)) {
      why = "--from: " + why;
      return false;
    }
    finds.insert(finds.end(), entries.begin(), entries.end());
  }
  if (finds.empty()) {
    why = "--from " + Quoted(from.string()) + " holds no finds (no catalogue line of one)";
    return false;
  }
  return true;
}

std::optional<Find> FindOfCode(const std::vector<Find>& finds, const std::string& code) {
  for (const Find& find : finds) {
    if (find.code == code) return find;
  }
  return std::nullopt;
}

CodeNumbers NumbersOf(const std::string& code, const std::vector<Find>& finds, const OrbitMeasurement& measured,
                      std::uint64_t seed) {
  CodeNumbers numbers;
  if (const std::optional<Find> find = FindOfCode(finds, code)) {
    numbers.find = *find;
    numbers.finds_own = true;
    numbers.words = "the find's own, from its catalogue line: seed " + std::to_string(find->seed) + ", stream " +
                    std::to_string(find->stream);
    return numbers;
  }
  numbers.find.code = code;
  numbers.find.lyapunov = measured.lyap;
  numbers.find.dimension = measured.dim;
  if (measured.form) SetFormFields(*measured.form, numbers.find);
  numbers.words = "this picture's own measurement, not a find's: the search's estimates after " +
                  std::to_string(measured.iterations) + " iterations from the standard start, random stream 0 of seed " +
                  std::to_string(seed);
  return numbers;
}

CodeNumbers NumbersOfCode(const std::string& code, const std::vector<Find>& finds, std::uint64_t seed) {
  if (FindOfCode(finds, code)) return NumbersOf(code, finds, OrbitMeasurement{}, seed);
  return NumbersOf(code, finds, MeasureOrbit(*CoefficientsOf(code), Random::ForStream(seed, 0)), seed);
}

PngTexts CodeTexts(const CodeNumbers& numbers, const char* software, std::uint64_t seed, std::uint64_t points) {
  Find shown = numbers.find;
  shown.seed = seed;  // the picture's
  PngTexts texts = FindPngTexts(shown, software, false);
  const auto after = [&texts](const char* key) {
    return std::find_if(texts.begin(), texts.end(), [key](const auto& t) { return t.first == key; }) + 1;
  };
  texts.insert(after(png_key::kCode), {png_key::kPoints, std::to_string(points)});
  texts.insert(after(png_key::kDimension), {png_key::kMeasurement, numbers.words});
  return texts;
}

}  // namespace ifs::app
