#include "output/png_file.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>

#include "output/atomic_file.h"
#include "output/run_deflate.h"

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

namespace {

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (const int shift : {24, 16, 8, 0}) out.push_back(std::uint8_t(value >> shift));
}

// A chunk of `type` holding `data`, with its length and CRC.
void PutChunk(std::vector<std::uint8_t>& out, const char (&type)[5], std::span<const std::uint8_t> data) {
  PutBigEndian(out, std::uint32_t(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32_z(0L, out.data() + start, out.size() - start);
  PutBigEndian(out, std::uint32_t(crc));
}

}  // namespace

std::vector<std::uint8_t> ScreenPngBytes(const Screen& screen, const PngTexts& texts) {
  RunDeflate deflate;
  const std::uint8_t no_filter = 0;
  for (int y = 0; y < Screen::kHeight; ++y) {
    deflate.Add({&no_filter, 1});
    deflate.Add({screen.Row(y), std::size_t(Screen::kWidth)});
  }
  const std::vector<std::uint8_t> rows = deflate.Finish();
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  out.reserve(rows.size() + 2048);
  std::vector<std::uint8_t> header;
  PutBigEndian(header, Screen::kWidth);
  PutBigEndian(header, Screen::kHeight);
  header.insert(header.end(), {8, 3, 0, 0, 0});  // 8 bits, indexed; deflate, filters by row, not interlaced
  PutChunk(out, "IHDR", header);
  std::vector<std::uint8_t> palette;
  for (const PaletteEntry& entry : screen.Registers()) {
    palette.insert(palette.end(), {EightBit(entry.red), EightBit(entry.green), EightBit(entry.blue)});
  }
  PutChunk(out, "PLTE", palette);
  std::vector<std::uint8_t> text;
  for (const auto& [key, value] : texts) {
    text.assign(key.begin(), key.end());
    text.push_back(0);
    text.insert(text.end(), value.begin(), value.end());
    PutChunk(out, "tEXt", text);
  }
  PutChunk(out, "IDAT", rows);
  PutChunk(out, "IEND", {});
  return out;
}

bool EncodeScreenPng(const Screen& screen, AtomicFile& file, const PngTexts& texts, std::string& error) {
  if (file.stream() == nullptr) {
    error = file.error().empty() ? "not open" : file.error();
    return false;
  }
  return file.Write(ScreenPngBytes(screen, texts));
}

bool WriteScreenPng(const Screen& screen, const std::filesystem::path& path, const PngTexts& texts,
                    std::string& error) {
  return WriteAtomically(path, error, [&](AtomicFile& file) { return EncodeScreenPng(screen, file, texts, error); });
}

}  // namespace ifs
