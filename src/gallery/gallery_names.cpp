#include "gallery/gallery_names.h"

#include <charconv>

namespace ifs {
namespace {

std::string Tag(const Shard& source) {
  if (!source.sharded()) return "";
  return "-" + std::to_string(source.index) + "-of-" + std::to_string(source.parts);
}

// A whole number written as std::to_string writes it, at the front of
// `text`, which it leaves after it.
std::optional<unsigned> TakeNumber(std::string_view& text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  const std::size_t used = std::size_t(end - text.data());
  if (error != std::errc() || used == 0 || (text[0] == '0' && used > 1)) return std::nullopt;
  text.remove_prefix(used);
  return value;
}

// "I-of-N" at the whole of `text`, with 0 <= I < N and N >= 2.
std::optional<Shard> SourceOfTag(std::string_view text) {
  constexpr std::string_view between = "-of-";
  const auto index = TakeNumber(text);
  if (!index || !text.starts_with(between)) return std::nullopt;
  text.remove_prefix(between.size());
  const auto parts = TakeNumber(text);
  if (!parts || !text.empty() || *parts < 2 || *index >= *parts) return std::nullopt;
  return Shard{*index, *parts};
}

}  // namespace

std::string PageUrl(const std::filesystem::path& folder) {
  std::error_code ec;
  const std::filesystem::path page = (std::filesystem::absolute(folder, ec) / kGalleryPageName).lexically_normal();
  std::string url = "file://";
  for (const unsigned char c : page.string()) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       std::string_view("/-._~").find(char(c)) != std::string_view::npos;
    if (plain) {
      url += char(c);
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      url += {'%', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return url;
}

std::string SourceId(const Shard& source) { return "catalogue" + Tag(source); }

std::string CatalogueName(const Shard& source) { return SourceId(source) + ".jsonl"; }

std::string DataScriptName(const Shard& source) { return "gallery-data" + Tag(source) + ".js"; }

std::string ChunkScriptName(const Shard& source, std::size_t chunk) {
  std::string number = std::to_string(chunk);
  if (number.size() < 6) number.insert(0, 6 - number.size(), '0');
  return "gallery-data" + Tag(source) + ".c" + number + ".js";
}

namespace {

// The source of a file named stem + tag + tail, if it is one.
std::optional<Shard> SourceOfName(std::string_view name, std::string_view stem, std::string_view tail) {
  if (!name.starts_with(stem) || !name.ends_with(tail) || name.size() < stem.size() + tail.size()) {
    return std::nullopt;
  }
  name.remove_prefix(stem.size());
  name.remove_suffix(tail.size());
  if (name.empty()) return Shard{};
  if (!name.starts_with('-')) return std::nullopt;
  return SourceOfTag(name.substr(1));
}

}  // namespace

std::optional<Shard> SourceOfCatalogue(std::string_view name) { return SourceOfName(name, "catalogue", ".jsonl"); }

std::optional<Shard> SourceOfDataScript(std::string_view name) { return SourceOfName(name, "gallery-data", ".js"); }

bool ThumbFolderInTheWay(const std::filesystem::path& folder, std::string& why) {
  const std::filesystem::path thumbs = folder / kThumbFolder;
  std::error_code ec;
  const bool there = std::filesystem::exists(std::filesystem::symlink_status(thumbs, ec));
  if (!there || std::filesystem::is_directory(thumbs, ec)) return false;
  why = thumbs.string() + " is in the way of the thumbnails' folder: it is not a folder";
  return true;
}

std::vector<std::string> RunDataScripts(unsigned parts) {
  std::vector<std::string> names;
  if (parts <= 1) return {DataScriptName(Shard{})};
  for (unsigned i = 0; i < parts; ++i) names.push_back(DataScriptName(Shard{i, parts}));
  return names;
}

}  // namespace ifs
