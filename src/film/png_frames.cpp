#include "film/png_frames.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "output/png_check.h"
#include "output/temporary_names.h"
#include "platform/visible_text.h"

namespace ifs::film {
namespace {

constexpr int kCompressionLevel = 6;  // as the posters'
constexpr std::string_view kFramePrefix = "frame-", kFrameSuffix = ".png";
// The hidden folder a film's new frames are written into is a temporary
// of this name inside the frames folder.
constexpr const char* kStagingTarget = "frames";

// The number of a frame file's name ("frame-00042.png": 42), or nothing
// for any other name.
std::optional<std::uint64_t> FrameNumber(std::string_view name) {
  if (!name.starts_with(kFramePrefix) || !name.ends_with(kFrameSuffix)) return std::nullopt;
  const std::string_view digits =
      name.substr(kFramePrefix.size(), name.size() - kFramePrefix.size() - kFrameSuffix.size());
  if (digits.size() < 5 || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::uint64_t number = 0;
  if (std::from_chars(digits.data(), digits.data() + digits.size(), number).ec != std::errc()) return std::nullopt;
  return number;
}

// Whether `entry` is a frame a film of this program wrote: a regular file
// (not a link) of a frame's name whose text chunks say so.
bool FilmsFrame(const std::filesystem::directory_entry& entry) {
  std::error_code ec;
  if (!FrameNumber(entry.path().filename().string())) return false;
  if (entry.symlink_status(ec).type() != std::filesystem::file_type::regular) return false;
  std::vector<std::pair<std::string, std::string>> texts;
  std::string why;
  if (!ReadPngTexts(entry.path(), texts, why)) return false;
  return std::any_of(texts.begin(), texts.end(),
                     [](const auto& text) { return text.first == png_key::kSoftware && text.second == kFilmSoftware; });
}

void SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

class PngFrames final : public FrameSink {
 public:
  PngFrames(std::filesystem::path folder, std::uint64_t frames, PngTexts texts, std::map<std::uint64_t, PngTexts> own)
      : folder_(std::move(folder)),
        staging_(TemporaryNameFor(folder_ / kStagingTarget)),
        frames_(frames),
        texts_(std::move(texts)),
        own_(std::move(own)) {}
  ~PngFrames() override { Discard(); }

  bool Open(std::string& error) {
    std::error_code ec;
    if (!std::filesystem::create_directory(staging_, ec)) {
      error = "cannot make " + Quoted(staging_.string()) + ": " + (ec ? ec.message() : "it is there already");
      return false;
    }
    made_ = true;
    return true;
  }

  bool Add(const RgbFrame& frame) override {
    if (!error_.empty()) return false;
    PngLayout layout;
    layout.width = frame.width;
    layout.height = frame.height;
    layout.kind = PngLayout::Kind::kRgb8;
    layout.compression_level = kCompressionLevel;
    PngTexts texts = texts_;
    texts.emplace_back("Frame", std::to_string(next_));
    if (const auto frame_own = own_.find(next_); frame_own != own_.end()) {
      texts.insert(texts.end(), frame_own->second.begin(), frame_own->second.end());
    }
    const std::filesystem::path path = staging_ / FrameFileName(next_, frames_);
    std::string why;
    const bool ok = WritePng(
        path, layout, texts,
        [&frame](std::uint32_t y, std::uint8_t* row) { std::memcpy(row, frame.row(y), std::size_t(frame.width) * 3); },
        why);
    if (!ok) {
      error_ = "cannot write " + (folder_ / FrameFileName(next_, frames_)).string() + ": " + why;
      return false;
    }
    ++next_;
    return true;
  }

  bool Finish(const std::atomic<bool>* cancel) override {
    if (!error_.empty() || (cancel != nullptr && cancel->load())) return false;
    if (next_ != frames_) {
      error_ = "the film has " + std::to_string(frames_) + " frames, " + std::to_string(next_) + " were written";
      return false;
    }
    return Commit();
  }
  const std::string& error() const override { return error_; }

 private:
  // The new frames into place, over the old film's of the same names,
  // then the old film's others removed.
  bool Commit() {
    std::error_code ec;
    for (std::uint64_t f = 0; f < frames_; ++f) {
      const std::string name = FrameFileName(f, frames_);
      std::filesystem::rename(staging_ / name, folder_ / name, ec);
      if (ec) {
        error_ = "cannot move " + name + " into " + Quoted(folder_.string()) + ": " + ec.message();
        return false;
      }
    }
    SyncFolder(folder_);
    std::filesystem::remove(staging_, ec);
    made_ = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
      const std::string name = entry.path().filename().string();
      const std::optional<std::uint64_t> number = FrameNumber(name);
      if (!number || (*number < frames_ && name == FrameFileName(*number, frames_))) continue;
      if (FilmsFrame(entry)) std::filesystem::remove(entry.path(), ec);
    }
    SyncFolder(folder_);
    return true;
  }
  void Discard() {
    if (!made_) return;
    std::error_code ec;
    std::filesystem::remove_all(staging_, ec);
    made_ = false;
  }

  std::filesystem::path folder_, staging_;
  bool made_ = false;  // the hidden folder is there
  std::uint64_t frames_;
  PngTexts texts_;
  std::map<std::uint64_t, PngTexts> own_;
  std::uint64_t next_ = 0;
  std::string error_;
};

}  // namespace

std::string FrameFileName(std::uint64_t frame, std::uint64_t frames) {
  const std::string last = std::to_string(frames > 0 ? frames - 1 : 0);
  std::string number = std::to_string(frame);
  const std::size_t digits = std::max<std::size_t>(5, last.size());
  if (number.size() < digits) number.insert(0, digits - number.size(), '0');
  return std::string(kFramePrefix) + number + std::string(kFrameSuffix);
}

bool FramesFolderTakesFilm(const std::filesystem::path& folder, std::string& why, std::size_t& cleared) {
  cleared = 0;
  std::error_code ec;
  std::vector<std::filesystem::path> stale;
  std::string other;
  std::size_t others = 0;
  std::filesystem::directory_iterator items(folder, ec);
  if (ec) {
    why = "cannot read the folder " + Quoted(folder.string()) + ": " + ec.message();
    return false;
  }
  for (const auto& entry : items) {
    const std::string name = entry.path().filename().string();
    if (FilmsFrame(entry)) continue;
    if (const std::optional<TemporaryOwner> owner = OwnerOfTemporary(name)) {
      if (TemporaryIsStale(*owner)) {
        stale.push_back(entry.path());
        continue;
      }
      why = Quoted(folder.string()) + " is being written by another film (process " + std::to_string(owner->pid) +
            " on " + owner->host + "): one film at a time into a frames folder";
      return false;
    }
    if (others++ == 0) other = name;
  }
  if (others > 0) {
    why = Quoted(folder.string()) + " holds " + Quoted(other) +
          (others > 1 ? " and " + std::to_string(others - 1) + " more" : std::string()) +
          ", not a film's frames: PNG frames go into an empty folder, or over another film's frames";
    return false;
  }
  for (const std::filesystem::path& path : stale) {
    if (std::filesystem::remove_all(path, ec) > 0 && !ec) ++cleared;
  }
  return true;
}

std::unique_ptr<FrameSink> OpenPngFrames(const std::filesystem::path& folder, std::uint64_t frames,
                                         const PngTexts& texts, std::map<std::uint64_t, PngTexts> own,
                                         std::string& error) {
  auto sink = std::make_unique<PngFrames>(folder, frames, texts, std::move(own));
  if (!sink->Open(error)) return nullptr;
  return sink;
}

}  // namespace ifs::film
