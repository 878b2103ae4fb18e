#include "output/png_file.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "output/atomic_file.h"

namespace ifs {
namespace {

struct ErrorSink {
  std::string message;
  std::FILE* stream = nullptr;
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  auto* sink = static_cast<ErrorSink*>(png_get_error_ptr(png));
  // A failed write is said as the system says it ("No space left on
  // device"), not as libpng's "Write Error".
  if (sink != nullptr && sink->message.empty()) sink->message = message;
  png_longjmp(png, 1);
}

// libpng's own writing, which keeps the reason a write failed.
void WriteToStream(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<ErrorSink*>(png_get_error_ptr(png));
  if (std::fwrite(data, 1, length, sink->stream) != length) {
    sink->message = std::strerror(errno != 0 ? errno : EIO);
    png_error(png, "Write Error");
  }
}

void FlushStream(png_structp png) {
  auto* sink = static_cast<ErrorSink*>(png_get_error_ptr(png));
  if (std::fflush(sink->stream) != 0) {
    sink->message = std::strerror(errno != 0 ? errno : EIO);
    png_error(png, "Write Error");
  }
}

void OnPngWarning(png_structp, png_const_charp) {}

}  // namespace

std::size_t PngRowBytes(const PngLayout& layout) {
  switch (layout.kind) {
    case PngLayout::Kind::kIndexed8:
      return layout.width;
    case PngLayout::Kind::kRgb8:
      return std::size_t(layout.width) * 3;
    case PngLayout::Kind::kRgb16:
      return std::size_t(layout.width) * 6;
    case PngLayout::Kind::kRgba8:
      return std::size_t(layout.width) * 4;
    case PngLayout::Kind::kRgba16:
      return std::size_t(layout.width) * 8;
  }
  return 0;
}

namespace {

// The libpng calls of EncodePng, into `png` and `info`, with the buffers
// made by the caller: libpng reports errors by longjmp, so nothing here has
// a destructor or lives in a register across the jump (the buffers' making
// inlined here made the compiler warn that it might be clobbered).
bool EncodeInto(png_structp png, png_infop info, const ErrorSink& sink, const PngLayout& layout, const PngTexts& texts,
                const std::function<void(std::uint32_t, std::uint8_t*)>& fill_row, std::uint8_t* row, png_text* chunks,
                std::string& error, const std::atomic<bool>* cancel) {
  if (setjmp(png_jmpbuf(png))) {
    error = sink.message.empty() ? "could not encode the image" : sink.message;
    return false;
  }
  png_set_write_fn(png, nullptr, WriteToStream, FlushStream);
  const bool indexed = layout.kind == PngLayout::Kind::kIndexed8;
  const bool alpha = layout.kind == PngLayout::Kind::kRgba8 || layout.kind == PngLayout::Kind::kRgba16;
  const int depth = layout.kind == PngLayout::Kind::kRgb16 || layout.kind == PngLayout::Kind::kRgba16 ? 16 : 8;
  const int colour_type = indexed ? PNG_COLOR_TYPE_PALETTE : alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
  png_set_IHDR(png, info, layout.width, layout.height, depth, colour_type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (layout.compression_level >= 0) png_set_compression_level(png, layout.compression_level);
  if (layout.compression_strategy >= 0) png_set_compression_strategy(png, layout.compression_strategy);
  if (layout.filters >= 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, layout.filters);
  png_color colours[256];
  if (indexed) {
    for (int k = 0; k < 256; ++k) {
      colours[k].red = layout.palette[std::size_t(3 * k)];
      colours[k].green = layout.palette[std::size_t(3 * k + 1)];
      colours[k].blue = layout.palette[std::size_t(3 * k + 2)];
    }
    png_set_PLTE(png, info, colours, 256);
  }
  for (std::size_t k = 0; k < texts.size(); ++k) {
    std::memset(&chunks[k], 0, sizeof(png_text));
    chunks[k].compression = PNG_TEXT_COMPRESSION_NONE;
    chunks[k].key = const_cast<char*>(texts[k].first.c_str());
    chunks[k].text = const_cast<char*>(texts[k].second.c_str());
    chunks[k].text_length = texts[k].second.size();
  }
  if (!texts.empty()) png_set_text(png, info, chunks, int(texts.size()));
  png_write_info(png, info);
  for (std::uint32_t y = 0; y < layout.height; ++y) {
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
      error = "interrupted";
      return false;  // the temporary file goes with the caller's
    }
    fill_row(y, row);
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

bool EncodePng(AtomicFile& file, const PngLayout& layout, const PngTexts& texts,
               const std::function<void(std::uint32_t, std::uint8_t*)>& fill_row, std::string& error,
               const std::atomic<bool>* cancel) {
  if (file.stream() == nullptr) {
    error = file.error().empty() ? "not open" : file.error();
    return false;
  }
  ErrorSink sink;
  sink.stream = file.stream();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnPngError, OnPngWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    error = "out of memory";
    return false;
  }
  std::vector<std::uint8_t> row(PngRowBytes(layout));
  std::vector<png_text> chunks(texts.size());
  const bool written = EncodeInto(png, info, sink, layout, texts, fill_row, row.data(), chunks.data(), error, cancel);
  png_destroy_write_struct(&png, &info);
  return written;
}

bool WritePng(const std::filesystem::path& path, const PngLayout& layout, const PngTexts& texts,
              const std::function<void(std::uint32_t, std::uint8_t*)>& fill_row, std::string& error,
              const std::atomic<bool>* cancel) {
  return WriteAtomically(path, error,
                         [&](AtomicFile& file) { return EncodePng(file, layout, texts, fill_row, error, cancel); });
}

bool EncodeScreenPng(const Screen& screen, AtomicFile& file, const PngTexts& texts, std::string& error) {
  PngLayout layout;
  layout.width = Screen::kWidth;
  layout.height = Screen::kHeight;
  layout.kind = PngLayout::Kind::kIndexed8;
  layout.compression_level = 1;  // any level but 0 is the same with Z_RLE
  layout.compression_strategy = Z_RLE;
  for (const PaletteEntry& entry : screen.Registers()) {
    layout.palette.push_back(EightBit(entry.red));
    layout.palette.push_back(EightBit(entry.green));
    layout.palette.push_back(EightBit(entry.blue));
  }
  return EncodePng(
      file, layout, texts,
      [&screen](std::uint32_t y, std::uint8_t* row) { std::memcpy(row, screen.Row(int(y)), Screen::kWidth); }, error);
}

bool WriteScreenPng(const Screen& screen, const std::filesystem::path& path, const PngTexts& texts,
                    std::string& error) {
  return WriteAtomically(path, error, [&](AtomicFile& file) { return EncodeScreenPng(screen, file, texts, error); });
}

}  // namespace ifs
