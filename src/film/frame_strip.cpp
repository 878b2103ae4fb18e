#include "film/frame_strip.h"

#include <cmath>
#include <cstring>

namespace ifs::film {
namespace {

constexpr int kCompressionLevel = 9;  // a strip is small and kept

class FrameStrip final : public FrameSink {
 public:
  FrameStrip(std::filesystem::path path, std::uint32_t width, std::uint32_t height, std::uint64_t count, PngTexts texts)
      : path_(std::move(path)), strip_(width * std::uint32_t(count), height), width_(width), texts_(std::move(texts)) {}

  bool Add(const RgbFrame& frame) override {
    const std::size_t row_bytes = std::size_t(width_) * 3;
    for (std::uint32_t y = 0; y < frame.height; ++y)
      std::memcpy(strip_.row(y) + next_ * row_bytes, frame.row(y), row_bytes);
    ++next_;
    return true;
  }
  bool Finish(const std::atomic<bool>* cancel) override {
    if (cancel != nullptr && cancel->load()) return false;
    PngLayout layout;
    layout.width = strip_.width;
    layout.height = strip_.height;
    layout.kind = PngLayout::Kind::kRgb8;
    layout.compression_level = kCompressionLevel;
    std::string why;
    const bool ok = WritePng(
        path_, layout, texts_,
        [this](std::uint32_t y, std::uint8_t* row) { std::memcpy(row, strip_.row(y), std::size_t(strip_.width) * 3); },
        why, cancel);
    if (!ok) error_ = why;
    return ok;
  }
  const std::string& error() const override { return error_; }

 private:
  std::filesystem::path path_;
  RgbFrame strip_;
  std::uint32_t width_;
  PngTexts texts_;
  std::size_t next_ = 0;
  std::string error_;
};

}  // namespace

std::vector<std::uint64_t> StripFrames(std::uint64_t frames, std::uint64_t count) {
  std::vector<std::uint64_t> chosen;
  for (std::uint64_t k = 0; k < count; ++k) {
    const long double at = static_cast<long double>(k) * (frames - 1) / (count - 1);
    chosen.push_back(std::uint64_t(std::nearbyint(at)));
  }
  return chosen;
}

std::unique_ptr<FrameSink> OpenFrameStrip(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                                          std::uint64_t count, const PngTexts& texts) {
  return std::make_unique<FrameStrip>(path, width, height, count, texts);
}

}  // namespace ifs::film
