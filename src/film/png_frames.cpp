#include "film/png_frames.h"

#include <algorithm>
#include <cstring>

namespace ifs::film {
namespace {

constexpr int kCompressionLevel = 6;  // as the posters'

class PngFrames final : public FrameSink {
 public:
  PngFrames(std::filesystem::path folder, std::uint64_t frames, PngTexts texts)
      : folder_(std::move(folder)), frames_(frames), texts_(std::move(texts)) {}

  bool Add(const RgbFrame& frame) override {
    if (!error_.empty()) return false;
    PngLayout layout;
    layout.width = frame.width;
    layout.height = frame.height;
    layout.kind = PngLayout::Kind::kRgb8;
    layout.compression_level = kCompressionLevel;
    PngTexts texts = texts_;
    texts.emplace_back("Frame", std::to_string(next_));
    const std::filesystem::path path = folder_ / FrameFileName(next_, frames_);
    std::string why;
    const bool ok = WritePng(
        path, layout, texts,
        [&frame](std::uint32_t y, std::uint8_t* row) { std::memcpy(row, frame.row(y), std::size_t(frame.width) * 3); },
        why);
    if (!ok) {
      error_ = "cannot write " + path.string() + ": " + why;
      return false;
    }
    ++next_;
    return true;
  }
  bool Finish(const std::atomic<bool>* cancel) override {
    return error_.empty() && !(cancel != nullptr && cancel->load());
  }
  const std::string& error() const override { return error_; }

 private:
  std::filesystem::path folder_;
  std::uint64_t frames_;
  PngTexts texts_;
  std::uint64_t next_ = 0;
  std::string error_;
};

}  // namespace

std::string FrameFileName(std::uint64_t frame, std::uint64_t frames) {
  const std::string last = std::to_string(frames > 0 ? frames - 1 : 0);
  std::string number = std::to_string(frame);
  const std::size_t digits = std::max<std::size_t>(5, last.size());
  if (number.size() < digits) number.insert(0, digits - number.size(), '0');
  return "frame-" + number + ".png";
}

std::unique_ptr<FrameSink> OpenPngFrames(const std::filesystem::path& folder, std::uint64_t frames,
                                         const PngTexts& texts) {
  return std::make_unique<PngFrames>(folder, frames, texts);
}

}  // namespace ifs::film
