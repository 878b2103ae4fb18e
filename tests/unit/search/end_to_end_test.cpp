// A whole headless search with a fixed seed, stopped after a few finds: the
// accepted codes and the first saved image are pinned, and the image is read
// back by independent decoders.

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "drawing/palette.h"
#include "output/image_names.h"
#include "peers.h"
#include "search/accept.h"
#include "search/search_driver.h"
#include "test_support.h"

namespace ifs {
namespace {

using testing::Fnv1a64;
using testing::Headless;
using testing::ReadBytes;
using testing::TempDir;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t kSeed = 2;
constexpr int kFinds = 3;

// Any change of the numerics, the generator, the font, the captions or the
// file layout moves these.
const std::vector<std::string> kGoldenCodes = {"aIKPAIGCIRSHU", "aNDHTAALXGUMW", "aPTOORRKDHSBK"};
const std::vector<std::uint64_t> kGoldenCandidates = {14, 26, 36};
constexpr std::uint64_t kGoldenFirstImage = 0x0a1d9e9ee6554550ULL;

// What the search had on its screen when it saved each find.
struct Find {
  std::string code;
  std::uint64_t candidate = 0;
  Bytes pixels;
  Palette registers;
};

class Recorder final : public SearchListener {
 public:
  bool OnAccepted(SearchContext& ctx) override {
    const Screen& screen = ctx.platform.screen;
    finds.push_back({ctx.s.code, ctx.stats.candidates, screen.Pixels(), screen.Registers()});
    return int(finds.size()) < kFinds;
  }
  std::vector<Find> finds;
};

// The search runs once per test process.
class EndToEndTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    run_ = new Run;
    run_->h.ctx.listener = &run_->recorder;
    run_->status = RunSearch(run_->h.ctx);
  }
  static void TearDownTestSuite() {
    delete run_;
    run_ = nullptr;
  }
  struct Run {
    Headless h{kSeed};
    Recorder recorder;
    int status = -1;
  };
  static const Find& First() { return run_->recorder.finds.at(0); }
  static std::filesystem::path FirstFile() { return run_->h.dir / ImageFileName(First().code); }
  static Run* run_;
};
EndToEndTest::Run* EndToEndTest::run_ = nullptr;

TEST_F(EndToEndTest, FindsAndSaves) {
  ASSERT_EQ(run_->status, 0);
  const auto& finds = run_->recorder.finds;
  ASSERT_EQ(finds.size(), std::size_t(kFinds));
  std::vector<std::string> codes, files;
  std::vector<std::uint64_t> candidates;
  for (const Find& f : finds) {
    codes.push_back(f.code);
    candidates.push_back(f.candidate);
    files.push_back(ImageFileName(f.code));
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(run_->h.dir.Entries(), files);
  EXPECT_EQ(codes, kGoldenCodes);
  EXPECT_EQ(candidates, kGoldenCandidates);
  EXPECT_EQ(run_->h.ctx.stats.accepted, std::uint64_t(kFinds));
  EXPECT_EQ(run_->h.speaker.beeps(), kFinds);
  EXPECT_EQ(run_->h.speaker.tones().size(), std::size_t(2 * kFinds));
}

TEST_F(EndToEndTest, FirstImageIsPinned) {
  ASSERT_FALSE(run_->recorder.finds.empty());
  const Bytes file = ReadBytes(FirstFile());
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(Fnv1a64(file), kGoldenFirstImage) << std::hex << "FNV-1a 64 is 0x" << Fnv1a64(file);
}

// ------------------------------------------------------ independent decoders

// Runs a shell command; true when it exits 0.
bool Shell(const std::string& command) {
  const int rc = std::system(command.c_str());
  return rc != -1 && WIFEXITED(rc) && WEXITSTATUS(rc) == 0;
}

std::string Quote(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// A binary PPM (P6, maxval 255) as width, height and RGB bytes.
struct Ppm {
  int width = 0, height = 0;
  Bytes rgb;
};

bool ParsePpm(const Bytes& data, Ppm& ppm) {
  std::size_t at = 0;
  const auto token = [&]() -> std::string {
    while (at < data.size()) {
      if (data[at] == '#') {
        while (at < data.size() && data[at] != '\n') ++at;
      } else if (std::isspace(data[at])) {
        ++at;
      } else {
        break;
      }
    }
    std::string t;
    while (at < data.size() && !std::isspace(data[at])) t += char(data[at++]);
    return t;
  };
  if (token() != "P6") return false;
  ppm.width = std::atoi(token().c_str());
  ppm.height = std::atoi(token().c_str());
  if (token() != "255") return false;
  ++at;  // the single whitespace before the raster
  if (data.size() - at != std::size_t(ppm.width) * std::size_t(ppm.height) * 3) return false;
  ppm.rgb.assign(data.begin() + std::ptrdiff_t(at), data.end());
  return true;
}

// The caption band of a saved find, in palette indices: x 224..239 and
// 512..799 of rows 0..13 black, x 240..511 black and white only.
void ExpectCaptionBand(const std::function<int(int, int)>& index) {
  int white = 0;
  for (int y = 0; y < 14; ++y) {
    for (int x = 224; x < 800; ++x) {
      const int v = index(x, y);
      if (x >= 240 && x < 512) {
        ASSERT_TRUE(v == 0 || v == 255) << "caption pixel (" << x << ", " << y << ") is " << v;
        white += v == 255;
      } else {
        ASSERT_EQ(v, 0) << "band pixel (" << x << ", " << y << ")";
      }
    }
  }
  EXPECT_GT(white, 300) << "the caption's letters";
}

// The RGB a decoder gives must be the saved palette entry (4 x the 6-bit
// register) of the pixel the search had on its screen.
void ExpectSameRgb(const Ppm& ppm, const Find& find) {
  ASSERT_EQ(ppm.width, 800);
  ASSERT_EQ(ppm.height, 600);
  for (std::size_t k = 0; k < find.pixels.size(); ++k) {
    const PaletteEntry& e = find.registers[find.pixels[k]];
    const std::uint8_t* p = &ppm.rgb[3 * k];
    ASSERT_TRUE(p[0] == e.red * 4 && p[1] == e.green * 4 && p[2] == e.blue * 4)
        << "pixel (" << k % 800 << ", " << k / 800 << ") index " << int(find.pixels[k]) << " decoded as (" << int(p[0])
        << ", " << int(p[1]) << ", " << int(p[2]) << ")";
  }
  ExpectCaptionBand([&](int x, int y) {
    const std::uint8_t* p = &ppm.rgb[3 * (std::size_t(y) * 800 + std::size_t(x))];
    if (p[0] == 0 && p[1] == 0 && p[2] == 0) return 0;
    if (p[0] == 252 && p[1] == 252 && p[2] == 252) return 255;
    return -1;
  });
}

TEST_F(EndToEndTest, PillowReadsTheImage) {
  IFS_REQUIRE_PEER("pillow");
  ASSERT_FALSE(run_->recorder.finds.empty());
  TempDir work;
  const char* script =
      "import sys\n"
      "from PIL import Image\n"
      "im = Image.open(sys.argv[1])\n"
      "im.load()\n"
      "pal = im.getpalette()\n"
      "open(sys.argv[2], 'w').write('%s %d %d %s %d' % (im.format, im.size[0], im.size[1], im.mode, len(pal)))\n"
      "open(sys.argv[3], 'wb').write(bytes(pal[:768]))\n"
      "open(sys.argv[4], 'wb').write(im.tobytes())\n";
  std::ofstream(work / "read.py") << script;
  ASSERT_TRUE(Shell("/usr/bin/python3 " + Quote(work / "read.py") + " " + Quote(FirstFile()) + " " +
                    Quote(work / "info") + " " + Quote(work / "palette") + " " + Quote(work / "pixels")));
  const Bytes info = ReadBytes(work / "info");
  EXPECT_EQ(std::string(info.begin(), info.end()), "PCX 800 600 P 768");

  // The palette is 4 x the search's table.
  Headless fresh;
  fresh.ctx.s.palette = BuildPalette();
  Bytes expected_palette;
  for (const PaletteEntry& e : fresh.ctx.s.palette) {
    for (int c : {e.red, e.green, e.blue}) expected_palette.push_back(std::uint8_t(4 * c));
  }
  EXPECT_EQ(ReadBytes(work / "palette"), expected_palette);

  const Bytes pixels = ReadBytes(work / "pixels");
  ASSERT_EQ(pixels.size(), 800u * 600u);
  EXPECT_TRUE(pixels == First().pixels) << "decoded indices differ from the screen that was saved";
  ExpectCaptionBand([&](int x, int y) { return pixels[std::size_t(y) * 800 + std::size_t(x)]; });
}

TEST_F(EndToEndTest, NetpbmReadsTheImage) {
  IFS_REQUIRE_PEER("netpbm");
  ASSERT_FALSE(run_->recorder.finds.empty());
  TempDir work;
  ASSERT_TRUE(Shell("pcxtoppm " + Quote(FirstFile()) + " > " + Quote(work / "out.ppm") + " 2> " + Quote(work / "err")));
  Ppm ppm;
  ASSERT_TRUE(ParsePpm(ReadBytes(work / "out.ppm"), ppm));
  ExpectSameRgb(ppm, First());
}

TEST_F(EndToEndTest, ImageMagickReadsTheImage) {
  IFS_REQUIRE_PEER("imagemagick");
  ASSERT_FALSE(run_->recorder.finds.empty());
  TempDir work;
  ASSERT_TRUE(Shell("/usr/bin/identify -format '%m %w %h %z' " + Quote(FirstFile()) + " > " + Quote(work / "id")));
  const Bytes id = ReadBytes(work / "id");
  EXPECT_EQ(std::string(id.begin(), id.end()), "PCX 800 600 8");
  ASSERT_TRUE(
      Shell("/usr/bin/convert " + Quote(FirstFile()) + " -depth 8 " + Quote("ppm:" + (work / "out.ppm").string())));
  Ppm ppm;
  ASSERT_TRUE(ParsePpm(ReadBytes(work / "out.ppm"), ppm));
  ExpectSameRgb(ppm, First());
}

}  // namespace
}  // namespace ifs
