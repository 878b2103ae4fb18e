// The saved image: row encoding, the layout of the whole file, and a save
// that either completes or leaves the disk as it was.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>

#include "drawing/palette.h"
#include "output/pcx_file.h"
#include "test_support.h"

namespace ifs {
namespace {

using testing::Headless;
using testing::ReadBytes;
using testing::TempDir;
using Bytes = std::vector<std::uint8_t>;

Bytes Run(std::uint8_t v, std::size_t n) { return Bytes(n, v); }
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct RowCase {
  const char* name;
  Bytes pixels;
  Bytes encoded;
};
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class EncodeRowTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(EncodeRowTest, Bytes) {
  const RowCase& c = GetParam();
  Bytes out = {42};  // appended to what is there
  EncodePcxRow(c.pixels.data(), c.pixels.size(), out);
  EXPECT_EQ(out, Bytes{42} + c.encoded);
}

Bytes BlankRow() {
  Bytes b;
  for (int k = 0; k < 12; ++k) b = b + Bytes{255, 0};
  return b + Bytes{236, 0};
}

INSTANTIATE_TEST_SUITE_P(
    Pcx, EncodeRowTest,
    ::testing::Values(RowCase{"BlankRowIs26Bytes", Run(0, 800), BlankRow()}, RowCase{"RunOf63", Run(7, 63), {255, 7}},
                      RowCase{"RunOf64", Run(5, 64), {255, 5, 5}},
                      RowCase{"RunOf64HighColour", Run(200, 64), {255, 200, 193, 200}},
                      RowCase{"RunOf126", Run(9, 126), {255, 9, 255, 9}},
                      RowCase{"RunOf128", Run(9, 128), {255, 9, 255, 9, 194, 9}}, RowCase{"Pair", Run(0, 2), {194, 0}},
                      RowCase{"Lone100", {100}, {100}}, RowCase{"Lone191", {191}, {191}},
                      RowCase{"Lone192", {192}, {193, 192}}, RowCase{"Lone255", {255}, {193, 255}},
                      RowCase{"Mixed", {1, 1, 2, 3, 3, 3, 192, 192, 250}, {194, 1, 2, 195, 3, 194, 192, 193, 250}},
                      RowCase{"Alternating", {0, 1, 0, 1}, {0, 1, 0, 1}}, RowCase{"Empty", {}, {}}),
    [](const ::testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

// Reads one encoded row of `width` pixels at `at`; a run that would cross
// the end of the row is an error.
bool DecodeRow(const Bytes& file, std::size_t& at, std::size_t width, Bytes& row) {
  row.clear();
  while (row.size() < width) {
    if (at >= file.size()) return false;
    std::uint8_t b = file[at++];
    std::size_t n = 1;
    if (b >= 192) {
      n = b - 192u;
      if (at >= file.size()) return false;
      b = file[at++];
    }
    if (n == 0 || row.size() + n > width) return false;
    row.insert(row.end(), n, b);
  }
  return true;
}

unsigned U16(const Bytes& f, std::size_t at) { return f[at] | (unsigned(f[at + 1]) << 8); }

// A screen as the search leaves it: palette loaded, a few points, and a
// run of colour 5 at the end of row 0 that the start of row 1 continues.
class PcxFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.screen.SetMode800x600();
    h.ctx.s.palette = BuildPalette();
    h.screen.SetPalette(h.ctx.s.palette.data(), 0, 255);
    for (int x = 700; x < 800; ++x) h.screen.DrawPoint(1, 5, std::int16_t(x), 0);
    for (int x = 0; x < 10; ++x) h.screen.DrawPoint(1, 5, std::int16_t(x), 1);
    for (int k = 0; k < 5000; ++k) {
      h.screen.DrawPoint(1, std::int16_t(k % 256), std::int16_t((k * 37) % 800), std::int16_t((k * 11) % 600));
    }
  }
  Headless h;
};

TEST_F(PcxFileTest, Layout) {
  const Bytes f = EncodePcx(h.screen, 0, 0, 799, 599);
  ASSERT_GE(f.size(), 128u + 600 + 1 + 768);
  const struct {
    std::size_t at;
    unsigned value;
    bool word;
  } kHeader[] = {{0, 10, false}, {1, 5, false},  {2, 1, false},   {3, 8, false}, {4, 0, true},
                 {6, 0, true},   {8, 799, true}, {10, 599, true}, {12, 4, true}, {14, 3, true},
                 {64, 0, false}, {65, 1, false}, {66, 800, true}, {68, 1, true}};
  for (const auto& field : kHeader) {
    EXPECT_EQ(field.word ? U16(f, field.at) : f[field.at], field.value) << "header byte " << field.at;
  }
  for (std::size_t at : {16u, 40u, 63u, 70u, 100u, 127u}) EXPECT_EQ(f[at], 0) << "header byte " << at;

  std::size_t at = 128;
  Bytes row;
  for (int y = 0; y < 600; ++y) {
    ASSERT_TRUE(DecodeRow(f, at, 800, row)) << "row " << y;
    ASSERT_TRUE(std::equal(row.begin(), row.end(), h.screen.Row(y))) << "row " << y;
  }
  ASSERT_EQ(f[at], 12) << "palette marker";
  ASSERT_EQ(f.size(), at + 1 + 768) << "the file ends with the palette";
  for (int k = 0; k < 256; ++k) {
    const PaletteEntry& e = h.ctx.s.palette[std::size_t(k)];
    EXPECT_EQ(f[at + 1 + 3 * k], e.red * 4) << k;
    EXPECT_EQ(f[at + 2 + 3 * k], e.green * 4) << k;
    EXPECT_EQ(f[at + 3 + 3 * k], e.blue * 4) << k;
  }
  EXPECT_EQ(f[at + 1 + 3 * 255], 252) << "63 becomes 252";
}

// Rows of odd width are padded to an even line length with a 0 pixel.
TEST_F(PcxFileTest, OddWidthIsPadded) {
  const Bytes f = EncodePcx(h.screen, 0, 0, 100, 9);
  EXPECT_EQ(U16(f, 8), 100u);
  EXPECT_EQ(U16(f, 10), 9u);
  EXPECT_EQ(U16(f, 66), 102u);
  std::size_t at = 128;
  Bytes row;
  for (int y = 0; y < 10; ++y) {
    ASSERT_TRUE(DecodeRow(f, at, 102, row)) << y;
    EXPECT_TRUE(std::equal(row.begin(), row.begin() + 101, h.screen.Row(y))) << y;
    EXPECT_EQ(row[101], 0);
  }
  EXPECT_EQ(f[at], 12);
  EXPECT_EQ(f.size(), at + 769);
}

TEST_F(PcxFileTest, SaveWritesTheEncodedFile) {
  const auto path = h.dir / "aMQFJWAN.PCX";
  EXPECT_EQ(SavePcx(h.screen, 0, 0, 799, 599, path), 1);
  EXPECT_EQ(ReadBytes(path), EncodePcx(h.screen, 0, 0, 799, 599));
  // A file of that name is replaced.
  h.screen.DrawPoint(1, 99, 400, 300);
  EXPECT_EQ(SavePcx(h.screen, 0, 0, 799, 599, path), 1);
  EXPECT_EQ(ReadBytes(path), EncodePcx(h.screen, 0, 0, 799, 599));
  EXPECT_EQ(h.dir.Entries(), std::vector<std::string>{"aMQFJWAN.PCX"}) << "no temporary file is left";
}

TEST_F(PcxFileTest, RefusedRectangles) {
  const struct {
    int x1, y1, x2, y2;
  } kCases[] = {{0, 0, 800, 599}, {0, 0, 799, 600}, {-1, 0, 799, 599}, {0, -1, 799, 599},
                {5, 0, 5, 599},   {0, 7, 799, 7},   {10, 0, 5, 599},   {0, 10, 799, 5}};
  for (const auto& c : kCases) {
    EXPECT_EQ(SavePcx(h.screen, std::int16_t(c.x1), std::int16_t(c.y1), std::int16_t(c.x2), std::int16_t(c.y2),
                      h.dir / "aREFUSED.PCX"),
              -1)
        << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
  // The bounds are those of the current mode: the text screen is 80 x 25.
  h.screen.SetVideoMode(kTextMode);
  EXPECT_EQ(SavePcx(h.screen, 0, 0, 799, 599, h.dir / "aREFUSED.PCX"), -1);
  EXPECT_TRUE(h.dir.Entries().empty());
}

// ------------------------------------------------------ failing saves

struct SaveResult {
  int rc = 0;
  std::string err;
  bool ran = false;
};

// Runs `save` in a child process, with `prepare` run first there (to drop
// privileges or lower limits), and collects its result and what it wrote
// on stderr. `ran` is false when `prepare` failed.
SaveResult SaveInChild(const std::function<bool()>& prepare, const std::function<int()>& save) {
  TempDir scratch;
  const auto err_path = scratch / "stderr";
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) ::_exit(100);
    ::dup2(fd, 2);
    if (!prepare()) ::_exit(99);
    ::_exit(save() + 10);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  SaveResult result;
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 99 || WEXITSTATUS(status) == 100) return result;
  result.ran = true;
  result.rc = WEXITSTATUS(status) - 10;
  const Bytes err = ReadBytes(err_path);
  result.err.assign(err.begin(), err.end());
  return result;
}

bool IsOneLine(const std::string& text) {
  return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

// SavePcx in the child, its reason written after it as one line "why:
// REASON": what the child wrote on stderr is that line alone when SavePcx
// itself printed nothing.
int SaveTelling(const Screen& screen, const std::filesystem::path& path) {
  std::string why;
  const int rc = SavePcx(screen, 0, 0, 799, 599, path, &why);
  std::fprintf(stderr, "why: %s\n", why.c_str());
  return rc;
}

// A failed save: a reason, and not a word from SavePcx itself.
void ExpectReasonAlone(const std::string& err) {
  EXPECT_TRUE(IsOneLine(err)) << err;
  EXPECT_EQ(err.rfind("why: ", 0), 0u) << err;
  EXPECT_GT(err.size(), std::string("why: \n").size()) << err;
}

class FailingSaveTest : public PcxFileTest {
 protected:
  void SetUp() override {
    PcxFileTest::SetUp();
    ::chmod(h.dir.path().c_str(), 0755);
    older = h.dir / "aOLDERAA.PCX";
    std::ofstream(older, std::ios::binary) << "an older image";
  }
  void ExpectOlderFileAlone(const std::filesystem::path& dir) {
    const Bytes kept = ReadBytes(older);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "an older image");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{older.filename().string()}) << "no temporary file is left";
  }
  std::filesystem::path older;
};

// A directory the program may not write to: nothing is created, the save
// reports 0 with its reason (printing nothing), and the older file is
// untouched.
TEST_F(FailingSaveTest, UnwritableDirectory) {
  ASSERT_EQ(::chmod(h.dir.path().c_str(), 0555), 0);
  const SaveResult r = SaveInChild(
      [] {
        // Root writes anywhere: become nobody first.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return false;
        return true;
      },
      [&] { return SaveTelling(h.screen, older); });
  ::chmod(h.dir.path().c_str(), 0755);
  if (!r.ran) GTEST_SKIP() << "could not drop privileges to make a directory unwritable";
  EXPECT_EQ(r.rc, 0);
  ExpectReasonAlone(r.err);
  ExpectOlderFileAlone(h.dir.path());
}

// A disk that fills up half-way through the file: the save reports 0 and
// neither a cut-off image nor the temporary file stays behind.
TEST_F(FailingSaveTest, WriteFailsHalfWay) {
  const SaveResult r = SaveInChild(
      [] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
      },
      [&] { return SaveTelling(h.screen, older); });
  ASSERT_TRUE(r.ran);
  EXPECT_EQ(r.rc, 0);
  ExpectReasonAlone(r.err);
  ExpectOlderFileAlone(h.dir.path());
}

// The name is taken by something that cannot be replaced: the finished
// temporary file is removed again.
TEST_F(FailingSaveTest, NameTakenByADirectory) {
  std::filesystem::remove(older);
  std::filesystem::create_directories(older / "inside");
  const SaveResult r = SaveInChild([] { return true; }, [&] { return SaveTelling(h.screen, older); });
  ASSERT_TRUE(r.ran);
  EXPECT_EQ(r.rc, 0);
  ExpectReasonAlone(r.err);
  EXPECT_TRUE(std::filesystem::is_directory(older / "inside"));
  EXPECT_EQ(h.dir.Entries(), std::vector<std::string>{"aOLDERAA.PCX"});
}

}  // namespace
}  // namespace ifs
