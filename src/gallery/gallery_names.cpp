#include "gallery/gallery_names.h"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace ifs {
namespace {

constexpr std::string_view kRunTag = "-run";

std::string Tag(const GallerySource& source) {
  std::string tag = source.run > 1 ? std::string(kRunTag) + std::to_string(source.run) : "";
  if (source.sharded()) tag += "-" + std::to_string(source.index) + "-of-" + std::to_string(source.parts);
  return tag;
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

bool ListedBefore(const GallerySource& a, const GallerySource& b) {
  return std::tie(a.run, a.parts, a.index) < std::tie(b.run, b.parts, b.index);
}

std::string SourceId(const GallerySource& source) { return "catalogue" + Tag(source); }

std::string CatalogueName(const GallerySource& source) { return SourceId(source) + ".jsonl"; }

std::string DataScriptName(const GallerySource& source) { return "gallery-data" + Tag(source) + ".js"; }

std::string KeepRuleFileName(const GallerySource& source) { return SourceId(source) + ".keep.json"; }

std::string ChunkScriptName(const GallerySource& source, std::size_t chunk) {
  std::string number = std::to_string(chunk);
  if (number.size() < 6) number.insert(0, 6 - number.size(), '0');
  return "gallery-data" + Tag(source) + ".c" + number + ".js";
}

namespace {

// The source of a file named stem + tag + tail, if it is one.
std::optional<GallerySource> SourceOfName(std::string_view name, std::string_view stem, std::string_view tail) {
  if (!name.starts_with(stem) || !name.ends_with(tail) || name.size() < stem.size() + tail.size()) {
    return std::nullopt;
  }
  name.remove_prefix(stem.size());
  name.remove_suffix(tail.size());
  GallerySource source;
  if (name.starts_with(kRunTag)) {
    name.remove_prefix(kRunTag.size());
    const auto run = TakeNumber(name);
    if (!run || *run < 2) return std::nullopt;
    source.run = *run;
  }
  if (name.empty()) return source;
  if (!name.starts_with('-')) return std::nullopt;
  const auto shard = SourceOfTag(name.substr(1));
  if (!shard) return std::nullopt;
  return GallerySource(*shard, source.run);
}

}  // namespace

std::optional<GallerySource> SourceOfCatalogue(std::string_view name) {
  return SourceOfName(name, "catalogue", ".jsonl");
}

std::optional<GallerySource> SourceOfDataScript(std::string_view name) {
  return SourceOfName(name, "gallery-data", ".js");
}

bool ThumbFolderInTheWay(const std::filesystem::path& folder, std::string& why) {
  const std::filesystem::path thumbs = folder / kThumbFolder;
  std::error_code ec;
  const bool there = std::filesystem::exists(std::filesystem::symlink_status(thumbs, ec));
  if (!there || std::filesystem::is_directory(thumbs, ec)) return false;
  why = thumbs.string() + " is in the way of the thumbnails' folder: it is not a folder";
  return true;
}

std::vector<std::string> RunDataScripts(const GallerySource& source) {
  std::vector<std::string> names;
  for (unsigned i = 0; i < source.parts; ++i) names.push_back(DataScriptName({Shard{i, source.parts}, source.run}));
  return names;
}

std::vector<std::string> FolderDataScripts(const std::filesystem::path& folder, const std::vector<std::string>& more) {
  std::vector<std::pair<GallerySource, std::string>> listed;
  auto add = [&](const std::string& name) {
    const auto source = SourceOfDataScript(name);
    if (!source) return;
    for (const auto& [s, n] : listed) {
      if (n == name) return;
    }
    listed.emplace_back(*source, name);
  };
  std::error_code ec;
  for (const auto& item : std::filesystem::directory_iterator(folder, ec)) {
    if (item.is_regular_file(ec)) add(item.path().filename().string());
  }
  for (const std::string& name : more) add(name);
  std::stable_sort(listed.begin(), listed.end(),
                   [](const auto& a, const auto& b) { return ListedBefore(a.first, b.first); });
  std::vector<std::string> names;
  for (const auto& [source, name] : listed) names.push_back(name);
  return names;
}

}  // namespace ifs
