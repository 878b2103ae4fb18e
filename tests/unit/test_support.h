#pragma once
// Shared pieces of the tests: a temporary directory, a scripted event
// source, a headless platform around one SearchContext, and small file
// helpers.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/speaker.h"
#include "search/search_context.h"

namespace ifs::testing {

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it.
class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/ifs-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  // Names of the entries in the directory, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
};

// Keys on demand: the script is asked at every pump and may look at the
// search it belongs to.
class ScriptedEvents final : public EventSource {
 public:
  std::function<KeyPress()> script;
  int pumps = 0;
  KeyPress Pump() override {
    ++pumps;
    return script ? script() : KeyPress{};
  }
};

// A display that can be told to be missing, and remembers what it was asked.
class RecordingDisplay final : public Display {
 public:
  explicit RecordingDisplay(bool available = true) : available_(available) {}
  bool Available() override {
    ++detections;
    return available_;
  }
  bool EnterGraphics() override {
    ++entered;
    if (on_enter) on_enter();
    return true;
  }
  void LeaveGraphics() override { ++left; }

  int detections = 0;
  int entered = 0;
  int left = 0;
  std::function<void()> on_enter;

 private:
  bool available_;
};

inline std::string ReadText(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string text;
  char buf[4096];
  std::size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, got);
  return text;
}

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::uint64_t Fnv1a64(const std::uint8_t* data, std::size_t size) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (std::size_t k = 0; k < size; ++k) {
    h ^= data[k];
    h *= 0x100000001b3ULL;
  }
  return h;
}
inline std::uint64_t Fnv1a64(const std::vector<std::uint8_t>& bytes) { return Fnv1a64(bytes.data(), bytes.size()); }
inline std::uint64_t Fnv1a64(std::string_view text) {
  return Fnv1a64(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// One search on the in-memory screen: every poll pumps the scripted source,
// nothing is heard, console lines go to temporary files and images to a
// temporary directory, written at once. A test may hand in its own speaker
// or console.
struct Headless {
  explicit Headless(std::optional<std::uint64_t> seed = 1, Display* display = nullptr, Speaker* own_speaker = nullptr,
                    Console* own_console = nullptr)
      : screen(display),
        keyboard(Keyboard::Pacing{1, std::chrono::microseconds(0)}),
        out(std::tmpfile()),
        err(std::tmpfile()),
        console(out, err),
        ctx(Platform{screen, keyboard, own_speaker != nullptr ? *own_speaker : speaker,
                     own_console != nullptr ? *own_console : console, images},
            Options(seed, dir.path())) {
    keyboard.AddSource(&events);
  }
  ~Headless() {
    std::fclose(out);
    std::fclose(err);
  }
  Headless(const Headless&) = delete;
  Headless& operator=(const Headless&) = delete;

  static SearchOptions Options(std::optional<std::uint64_t> seed, const std::filesystem::path& dir) {
    SearchOptions options;
    options.seed = seed;
    options.output_dir = dir;
    return options;
  }

  std::string Printed() { return ReadText(err); }

  TempDir dir;
  Screen screen;
  ScriptedEvents events;
  Keyboard keyboard;
  SilentSpeaker speaker;
  std::FILE* out;
  std::FILE* err;
  Console console;
  InlineImageSaver images;
  SearchContext ctx;
};

}  // namespace ifs::testing
