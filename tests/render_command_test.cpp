// ifs-search render, run as a user runs it: bad input refused with exit
// status 2 and no file; a PNG that independent decoders (Pillow, and
// ImageMagick for 16 bits) read, with its text chunks; the same bytes for
// the same seed, whatever the threads or the kernel.

#include <gtest/gtest.h>

#include <ostream>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "state/code.h"
#include "poster/render_measure.h"
#include "peers.h"
#include "test_support.h"

#ifndef IFS_SEARCH_BINARY
#error "IFS_SEARCH_BINARY must name the ifs-search binary"
#endif

namespace ifs {
namespace {

using testing::TempDir;

// std::to_chars without a precision writes the fewest digits that still read back as the same
// double. It adds no terminating zero, so the string is built from the two pointers. The longest
// such text has 24 characters, which fits the 32.
std::string Shortest(double value) {
  char buf[32];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}

// Makes one shell word of any text. Inside single quotes the shell treats nothing as special but
// the quote itself, which is written by closing, escaping and reopening: it's becomes 'it'\''s'. A
// newline passes through as it is, which the "and a newline" cases rely on.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A file that cannot be opened gives an empty string, not an error, so a caller comparing two
// files must first check that one of them is not empty.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Outcome {
  // Stays negative for a run that did not exit normally, so it can match no exit status a test
  // expects.
  int status = -1;
  std::string out, err;
};

// Runs the command and collects its exit status and both streams. The capture files lie beside the
// scratch folder, under its name plus .out and .err, because the tests list that folder and
// compare its exact contents. Two calls at once with the same scratch folder would overwrite each
// other's captures.
Outcome Shell(const std::string& command, const TempDir& scratch) {
  const auto out = scratch.path().parent_path() / (scratch.path().filename().string() + ".out");
  const auto err = scratch.path().parent_path() / (scratch.path().filename().string() + ".err");
  // The redirections bind to the last simple command of the line, so the command should be a
  // single one and not a list or a pipeline. Reading from /dev/null keeps it from waiting on the
  // terminal.
  const std::string line = command + " >" + Quote(out) + " 2>" + Quote(err) + " </dev/null";
  const int raw = std::system(line.c_str());
  Outcome o;
  // std::system returns a wait status, not the exit code, so the code has to be unpacked. A return
  // of -1, when no child could be started, fails WIFEXITED as well and stays -1.
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  o.out = ReadAll(out);
  o.err = ReadAll(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return o;
}

// Quotes each argument separately, so spaces, newlines and quotes reach the program unchanged
// within one argument. The scratch folder only decides where Shell puts its captures; the output
// path has to be among the arguments.
Outcome Render(const std::vector<std::string>& args, const TempDir& scratch) {
  std::string command = Quote(IFS_SEARCH_BINARY) + " render";
  for (const std::string& a : args) command += " " + Quote(a);
  return Shell(command, scratch);
}

// One refused command line, used by both the render and the export table. The arguments hold
// placeholders because the temporary paths do not exist yet when the tables are built;
// Fixtures::Arg fills them in when the test runs.
struct BadInput {
  // Also becomes the test's name once other characters than letters and digits are turned into
  // underscores, so it must stay unique within its table after that change.
  const char* what;
  std::vector<std::string> args;  // "OUT" stands for a file in an empty directory
  // A part of the expected message, searched for anywhere in standard error.
  const char* says;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadInput. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.what; }

// Several rows sit just past a limit. 16384x16384 keeps to the side limit that 16385 breaks, but
// supersampling by 2 makes 32768 x 32768 = 2^30 cells. 18446744073709551616 is 2^64, one more than
// 64 bits hold; -18446744073709551615 would wrap round to a plausible 1 if parsed as unsigned. The
// newline rows expect the input echoed with a backslash and an n, which keeps the refusal on one
// line.
const BadInput kBadInputs[] = {
    {"short code", {"aFISIIAWONGA", "-o", "OUT"}, "CODE must be"},
    {"long code", {"aFISIIAWONGARR", "-o", "OUT"}, "CODE must be"},
    {"letter past Y", {"aFISIIAWONGAZ", "-o", "OUT"}, "CODE must be"},
    {"lower-case letter", {"aFISIIAWONGAr", "-o", "OUT"}, "CODE must be"},
    {"no leading a", {"bFISIIAWONGAR", "-o", "OUT"}, "CODE must be"},
    {"no code", {"-o", "OUT"}, "CODE"},
    {"no output", {"aFISIIAWONGAR"}, "--output"},
    {"zero width", {"aFISIIAWONGAR", "-o", "OUT", "--size", "0x100"}, "each side"},
    {"zero height", {"aFISIIAWONGAR", "-o", "OUT", "--size", "100x0"}, "each side"},
    {"side too long", {"aFISIIAWONGAR", "-o", "OUT", "--size", "16385x10"}, "each side"},
    {"size not WxH", {"aFISIIAWONGAR", "-o", "OUT", "--size", "640"}, "WIDTHxHEIGHT"},
    {"size not numbers", {"aFISIIAWONGAR", "-o", "OUT", "--size", "ax3"}, "WIDTHxHEIGHT"},
    {"too many cells", {"aFISIIAWONGAR", "-o", "OUT", "--size", "16384x16384", "--supersample", "2"}, "cells"},
    {"zero points", {"aFISIIAWONGAR", "-o", "OUT", "--points", "0"}, "--points"},
    {"negative points", {"aFISIIAWONGAR", "-o", "OUT", "--points", "-5"}, "--points"},
    {"absurd points", {"aFISIIAWONGAR", "-o", "OUT", "--points", "1000000000001"}, "--points"},
    {"zero supersampling", {"aFISIIAWONGAR", "-o", "OUT", "--supersample", "0"}, "--supersample"},
    {"zero gamma", {"aFISIIAWONGAR", "-o", "OUT", "--gamma", "0"}, "--gamma"},
    {"depth 12", {"aFISIIAWONGAR", "-o", "OUT", "--depth", "12"}, "--depth"},
    {"directory missing", {"aFISIIAWONGAR", "-o", "DIR/missing/x.png"}, "cannot write"},
    {"inside a file", {"aFISIIAWONGAR", "-o", "DIR/file/x.png"}, "cannot write"},
    {"output is a directory", {"aFISIIAWONGAR", "-o", "DIR"}, "must name a file"},
    {"unwritable place", {"aFISIIAWONGAR", "-o", "/proc/poster.png"}, "cannot write"},
    {"a JPEG name", {"aFISIIAWONGAR", "-o", "DIR/poster.jpg"}, "PNG only"},
    {"no extension", {"aFISIIAWONGAR", "-o", "DIR/poster"}, "PNG only"},
    {"colour unknown", {"aFISIIAWONGAR", "-o", "OUT", "--colour", "hue"}, "--colour"},
    {"colour speed above 1", {"aFISIIAWONGAR", "-o", "OUT", "--colour-speed", "1.5"}, "--colour-speed"},
    {"palette unknown", {"aFISIIAWONGAR", "-o", "OUT", "--palette", "mauve"}, "neither a name"},
    {"palette number missing", {"aFISIIAWONGAR", "-o", "OUT", "--palette", "5000"}, "no palette number 5000"},
    {"palette file missing", {"aFISIIAWONGAR", "-o", "OUT", "--palette", "3", "--palette-file", "DIR/none.xml"},
     "cannot read"},
    {"palette file not XML", {"aFISIIAWONGAR", "-o", "OUT", "--palette", "3", "--palette-file", "DIR/file"},
     "not a palette file"},
    {"vibrancy above 1", {"aFISIIAWONGAR", "-o", "OUT", "--vibrancy", "2"}, "--vibrancy"},
    {"brightness zero", {"aFISIIAWONGAR", "-o", "OUT", "--brightness", "0"}, "--brightness"},
    {"background not hex", {"aFISIIAWONGAR", "-o", "OUT", "--background", "12345g"}, "--background"},
    {"background short", {"aFISIIAWONGAR", "-o", "OUT", "--background", "fff"}, "--background"},
    {"estimator negative", {"aFISIIAWONGAR", "-o", "OUT", "--estimator", "-1"}, "--estimator"},
    {"estimator too wide", {"aFISIIAWONGAR", "-o", "OUT", "--estimator", "21"}, "--estimator"},
    {"gamma NaN", {"aFISIIAWONGAR", "-o", "OUT", "--gamma", "nan"}, "--gamma: \"nan\" is not a number"},
    {"vibrancy NaN", {"aFISIIAWONGAR", "-o", "OUT", "--vibrancy", "NaN"}, "--vibrancy: \"NaN\""},
    {"colour speed NaN", {"aFISIIAWONGAR", "-o", "OUT", "--colour-speed=-nan"}, "--colour-speed: \"-nan\""},
    {"brightness NaN", {"aFISIIAWONGAR", "-o", "OUT", "--brightness", "nan"}, "--brightness"},
    {"estimator NaN", {"aFISIIAWONGAR", "-o", "OUT", "--estimator", "nan(1)"}, "--estimator"},
    {"seed negative", {"aFISIIAWONGAR", "-o", "OUT", "--seed=-1"}, "\"-1\" is not a seed"},
    {"seed past 64 bits", {"aFISIIAWONGAR", "-o", "OUT", "--seed", "18446744073709551616"}, "is not a seed"},
    {"seed far below 0", {"aFISIIAWONGAR", "-o", "OUT", "--seed=-18446744073709551615"}, "is not a seed"},
    {"seed with a sign", {"aFISIIAWONGAR", "-o", "OUT", "--seed", "+5"}, "is not a seed"},
    {"seed in hex", {"aFISIIAWONGAR", "-o", "OUT", "--seed", "0x10"}, "is not a seed"},
    {"points in hex", {"aFISIIAWONGAR", "-o", "OUT", "--points", "0x10"}, "--points"},
    {"code and a newline", {"aFISIIAWONGAR\n", "-o", "OUT"}, "not \"aFISIIAWONGAR\\n\""},
    {"size and a newline", {"aFISIIAWONGAR", "-o", "OUT", "--size", "40x\n30"}, "not \"40x\\n30\""},
    {"palette file a FIFO", {"aFISIIAWONGAR", "-o", "OUT", "--palette", "3", "--palette-file", "FIFO"}, "is a FIFO"},
    {"palette file a folder", {"aFISIIAWONGAR", "-o", "OUT", "--palette", "3", "--palette-file", "DIR"},
     "is a folder"},
    {"palette file a device", {"aFISIIAWONGAR", "-o", "OUT", "--palette", "3", "--palette-file", "/dev/zero"},
     "is a device"},
    {"palette file too large", {"aFISIIAWONGAR", "-o", "OUT", "--palette", "3", "--palette-file", "HUGE"},
     "larger than any palette file"},
};

// Files the refusals need beside the empty output folder: a FIFO (which a
// reader would wait on for ever) and a sparse file larger than any palette
// file.
class Fixtures {
 public:
  Fixtures() {
    ::mkfifo((dir_ / "fifo").c_str(), 0600);
    // The temporary stream is closed at the end of this statement, so the text is on file before
    // the next line changes the size. The opening tag makes the start look like a palette file,
    // leaving the size as the reason to refuse it.
    std::ofstream(dir_ / "huge.xml") << "<palettes>";
    // Extends the file to 17 x 2^20 = 17825792 bytes, the added part reading as zeros.
    std::filesystem::resize_file(dir_ / "huge.xml", std::uintmax_t{17} << 20);
  }
  // The argument with OUT, DIR, FIFO and HUGE put in.
  std::string Arg(std::string a, const TempDir& dir) const {
    if (a == "OUT") return (dir / "poster.png").string();
    if (a == "FIFO") return (dir_ / "fifo").string();
    if (a == "HUGE") return (dir_ / "huge.xml").string();
    // Replaces a leading DIR and keeps the rest: DIR/missing/x.png becomes the folder's path plus
    // /missing/x.png, and a bare DIR becomes the folder itself, since substr(3) of three
    // characters is empty. A literal argument starting with DIR would be rewritten too.
    if (a.rfind("DIR", 0) == 0) return dir.path().string() + a.substr(3);
    return a;
  }

 private:
  // Separate from the folder the test writes to, so that the FIFO and the large file do not show
  // up when that folder is listed.
  TempDir dir_;
};

// A refusal is one line, whatever the input echoed in it.
void ExpectOneLine(const std::string& err) {
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  // With exactly one newline counted above, a newline at the end means there is none in the
  // middle. The test for empty comes first because back() on an empty string is undefined.
  EXPECT_FALSE(err.empty() || err.back() != '\n') << err;
}

// GoogleTest runs each TEST_P of a suite with all the values given to that suite, so render and
// export need a class each to keep their tables apart.
class RenderRefusesTest : public ::testing::TestWithParam<BadInput> {};

TEST_P(RenderRefusesTest, WithStatusTwoAMessageAndNoFile) {
  TempDir dir;
  const Fixtures fixtures;
  { std::ofstream(dir / "file") << "not a directory"; }
  std::vector<std::string> args;
  for (const std::string& a : GetParam().args) args.push_back(fixtures.Arg(a, dir));
  const Outcome o = Render(args, dir);
  EXPECT_EQ(o.status, 2) << o.err;
  EXPECT_NE(o.err.find("ifs-search: "), std::string::npos) << o.err;
  EXPECT_NE(o.err.find(GetParam().says), std::string::npos) << o.err;
  ExpectOneLine(o.err);
  // The file put there beforehand must be all that is left: neither a poster nor a partial or
  // temporary file may remain after a refusal.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"file"});
}

// GoogleTest accepts only letters, digits and underscores in these names, so "size not WxH"
// becomes size_not_WxH. The cast matters because isalnum is undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(BadInput, RenderRefusesTest, ::testing::ValuesIn(kBadInputs), [](const auto& info) {
  std::string name = info.param.what;
  for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
});

Outcome Export(const std::vector<std::string>& args, const TempDir& scratch) {
  std::string command = Quote(IFS_SEARCH_BINARY) + " export";
  for (const std::string& a : args) command += " " + Quote(a);
  return Shell(command, scratch);
}

// These rows spell out DIR/g.flam3 instead of OUT, because OUT expands to a .png path, and export
// refuses that name for a reason of its own.
const BadInput kBadExports[] = {
    {"bad code", {"aFISIIAWONGA", "-o", "DIR/g.flam3"}, "CODE must be"},
    {"no output", {"aFISIIAWONGAR"}, "--output"},
    {"a PNG name", {"aFISIIAWONGAR", "-o", "DIR/g.png"}, "*.flam3"},
    {"size not WxH", {"aFISIIAWONGAR", "-o", "DIR/g.flam3", "--size", "big"}, "WIDTHxHEIGHT"},
    {"zero width", {"aFISIIAWONGAR", "-o", "DIR/g.flam3", "--size", "0x10"}, "each side"},
    {"palette unknown", {"aFISIIAWONGAR", "-o", "DIR/g.flam3", "--palette", "mauve"}, "neither a name"},
    {"colour speed negative", {"aFISIIAWONGAR", "-o", "DIR/g.flam3", "--colour-speed", "-0.1"}, "--colour-speed"},
    {"directory missing", {"aFISIIAWONGAR", "-o", "DIR/missing/g.flam3"}, "cannot write"},
    {"colour speed NaN", {"aFISIIAWONGAR", "-o", "DIR/g.flam3", "--colour-speed", "nan"}, "--colour-speed"},
    {"seed negative", {"aFISIIAWONGAR", "-o", "DIR/g.flam3", "--seed=-1"}, "is not a seed"},
    {"seed far below 0", {"aFISIIAWONGAR", "-o", "DIR/g.flam3", "--seed=-18446744073709551615"}, "is not a seed"},
    {"seed past 64 bits", {"aFISIIAWONGAR", "-o", "DIR/g.flam3", "--seed", "18446744073709551616"}, "is not a seed"},
    {"code and a newline", {"aFISIIAWONGAR\n", "-o", "DIR/g.flam3"}, "not \"aFISIIAWONGAR\\n\""},
    {"palette file a FIFO", {"aFISIIAWONGAR", "-o", "DIR/g.flam3", "--palette", "3", "--palette-file", "FIFO"},
     "is a FIFO"},
};

class ExportRefusesTest : public ::testing::TestWithParam<BadInput> {};

// Holds export to the same contract as render: status 2, one prefixed line, and an output folder
// that still lists just the file made here.
TEST_P(ExportRefusesTest, WithStatusTwoAMessageAndNoFile) {
  TempDir dir;
  const Fixtures fixtures;
  { std::ofstream(dir / "file") << "not a directory"; }
  std::vector<std::string> args;
  for (const std::string& a : GetParam().args) args.push_back(fixtures.Arg(a, dir));
  const Outcome o = Export(args, dir);
  EXPECT_EQ(o.status, 2) << o.err;
  EXPECT_NE(o.err.find("ifs-search: "), std::string::npos) << o.err;
  EXPECT_NE(o.err.find(GetParam().says), std::string::npos) << o.err;
  ExpectOneLine(o.err);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"file"});
}

INSTANTIATE_TEST_SUITE_P(BadInput, ExportRefusesTest, ::testing::ValuesIn(kBadExports), [](const auto& info) {
  std::string name = info.param.what;
  for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
});

// The code is well formed, so the status is 1 and not the 2 of bad input. Y stands for 1.2 and M
// for 0: the first map multiplies x and y by 1.2, while the second is all zero and has no weight
// in a choice by determinant, so the point keeps growing.
TEST(RenderCommandTest, AnOrbitThatEscapesIsRefused) {
  TempDir dir;
  const Outcome o = Render({"aYMMYMMMMMMMM", "-o", (dir / "p.png").string(), "--size", "16x16"}, dir);
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("escapes"), std::string::npos) << o.err;
  EXPECT_TRUE(dir.Entries().empty());
}

TEST(RenderCommandTest, HelpDocumentsEveryOption) {
  TempDir dir;
  const Outcome o = Shell(Quote(IFS_SEARCH_BINARY) + " render --help", dir);
  EXPECT_EQ(o.status, 0);
  for (const char* word : {"CODE", "--output", "--size", "--points", "--supersample", "--gamma", "--jobs", "--seed",
                           "--stretch", "--depth", "Lyapunov exponent", "Correlation dimension", "gamma", "mean colour",
                           "--colour", "--colour-speed", "--palette", "--palette-file", "--vibrancy", "--brightness",
                           "--background", "transparent", "--estimator"}) {
    // An expectation rather than an assertion, so one run reports all the missing words. Help is
    // looked for on standard output, not on standard error.
    EXPECT_NE(o.out.find(word), std::string::npos) << word;
  }
}

// Pillow's view of a PNG: size, mode, text chunks and a few pixels.
std::string Decode(const std::filesystem::path& png, const TempDir& dir) {
  // Image.open reads little more than the header; load() decodes the pixels, so a damaged stream
  // ends the script with an error. The conversion to RGB lets the lit count and the corner be read
  // the same way whatever the mode.
  const std::string script =
      "import sys\n"
      "from PIL import Image\n"
      "im = Image.open(sys.argv[1])\n"
      "im.load()\n"
      "print(im.format, im.size[0], im.size[1], im.mode)\n"
      "for k in sorted(im.text): print('text', k, '=', im.text[k])\n"
      "px = im.convert('RGB')\n"
      "w, h = im.size\n"
      "lit = sum(1 for y in range(h) for x in range(w) if max(px.getpixel((x, y))) > 0)\n"
      "print('lit', lit)\n"
      "print('corner', *px.getpixel((0, 0)))\n";
  // The script is written into the caller's folder, so a test that lists the folder afterwards
  // must expect decode.py there.
  const auto py = dir / "decode.py";
  { std::ofstream(py) << script; }
  const Outcome o = Shell("/usr/bin/python3 " + Quote(py) + " " + Quote(png), dir);
  EXPECT_EQ(o.status, 0) << o.err;
  return o.out;
}

TEST(RenderCommandTest, WritesAPngWithItsTextChunks) {
  IFS_REQUIRE_PEER("pillow");
  TempDir dir;
  const auto png = dir / "poster.png";
  const Outcome o = Render({"aOUKYRJTHQNNX", "-o", png.string(), "--size", "80x60", "--points", "400000",
                            "--supersample", "2", "--seed", "17", "--jobs", "2"},
                           dir);
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string d = Decode(png, dir);
  EXPECT_NE(d.find("PNG 80 60 RGB\n"), std::string::npos) << d;
  // Repeats the measurement in this process with stream 0 of the same seed. The texts must agree
  // to the last digit, so the test fails if render draws its measurement from another stream or in
  // another order.
  const OrbitMeasurement m = MeasureOrbit(*CoefficientsOf("aOUKYRJTHQNNX"), Random::ForStream(17, 0));
  // The numbers in full: the shortest text that reads back as the same double.
  char lyap[64], dim[64];
  std::snprintf(lyap, sizeof lyap, "text Lyapunov exponent = %s\n", Shortest(m.lyap).c_str());
  // The longer label takes 29 characters; with at most 24 for the number, the newline and the
  // final zero that makes 55 of the 64 bytes.
  std::snprintf(dim, sizeof dim, "text Correlation dimension = %s\n", Shortest(m.dim).c_str());
  // Each text ends in a newline, so that "Points = 400000" cannot be satisfied by a longer number
  // such as 4000000.
  for (const std::string& want : std::vector<std::string>{"text Code = aOUKYRJTHQNNX\n", "text Points = 400000\n",
                                                          "text Seed = 17\n", lyap, dim}) {
    EXPECT_NE(d.find(want), std::string::npos) << want << " in\n" << d;
  }
  EXPECT_NE(d.find("corner 0 0 0\n"), std::string::npos) << d;
  const auto lit = d.find("lit ");
  // Must stop the test here: npos + 4 would wrap round to 3, and the number would be read from
  // unrelated text.
  ASSERT_NE(lit, std::string::npos);
  // Asks for more than 48 lit pixels, one in a hundred of the 4800, which rules out a blank
  // picture without fixing the exact count.
  EXPECT_GT(std::stoi(d.substr(lit + 4)), 80 * 60 / 100) << d;
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"decode.py", "poster.png"}));
}

TEST(RenderCommandTest, SixteenBitsPerSample) {
  IFS_REQUIRE_PEER("imagemagick");
  TempDir dir;
  const auto png = dir / "deep.png";
  ASSERT_EQ(Render({"aOUKYRJTHQNNX", "-o", png.string(), "--size", "40x30", "--points", "100000", "--depth", "16"},
                   dir)
                .status,
            0);
  const Outcome o = Shell("/usr/bin/identify -format '%w %h %z %[channels]' " + Quote(png), dir);
  ASSERT_EQ(o.status, 0) << o.err;
  // The nine characters are width, height and bits per sample with their spaces; the closing space
  // keeps 16 from matching a longer number.
  EXPECT_EQ(o.out.substr(0, 9), "40 30 16 ") << o.out;
  // Searches for a part of the name, since ImageMagick may call the channels srgb.
  EXPECT_NE(o.out.find("rgb"), std::string::npos) << o.out;
}

TEST(RenderCommandTest, TheSameSeedGivesTheSameBytes) {
  TempDir dir;
  // Renders under a fresh name and returns the file's bytes. Because the names differ, a render
  // that wrote nothing cannot be compared with a leftover of an earlier one.
  auto render = [&](const std::string& name, std::vector<std::string> extra) {
    std::vector<std::string> args = {"aHGSLSECUWCER", "-o", (dir / name).string(), "--size", "64x48",
                                     "--points", "300000", "--stretch"};
    args.insert(args.end(), extra.begin(), extra.end());
    const Outcome o = Render(args, dir);
    EXPECT_EQ(o.status, 0) << o.err;
    return ReadAll(dir / name);
  };
  const std::string a = render("a.png", {"--seed", "5", "--jobs", "2"});
  // Without this, renders that all failed to write would compare equal as empty strings.
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(render("b.png", {"--seed", "5", "--jobs", "2"}), a);
  EXPECT_EQ(render("c.png", {"--seed", "5", "--jobs", "1"}), a);
  EXPECT_EQ(render("d.png", {"--seed", "5", "--jobs", "7"}), a);
  EXPECT_EQ(render("e.png", {"--seed", "5", "--jobs", "3", "--engine-steps"}), a);
  EXPECT_NE(render("f.png", {"--seed", "6", "--jobs", "2"}), a);
  // The map colouring and the density estimate too.
  const std::vector<std::string> more = {"--colour", "map", "--palette", "spectrum", "--estimator", "6",
                                         "--supersample", "2", "--seed", "5"};
  // Takes its list by value and puts the shared options in front, so the calls below differ just
  // in the threads and the stepping.
  auto with = [&](std::vector<std::string> extra) {
    extra.insert(extra.begin(), more.begin(), more.end());
    return extra;
  };
  const std::string m = render("m.png", with({"--jobs", "1"}));
  ASSERT_FALSE(m.empty());
  EXPECT_NE(m, a);
  EXPECT_EQ(render("n.png", with({"--jobs", "6"})), m);
  EXPECT_EQ(render("o.png", with({"--jobs", "4", "--engine-steps"})), m);
}

TEST(RenderCommandTest, TransparentPostersAreRgbaWithTheAlphaOfTheDensity) {
  TempDir dir;
  const auto png = dir / "clear.png";
  ASSERT_EQ(Render({"aOUKYRJTHQNNX", "-o", png.string(), "--size", "40x30", "--points", "100000", "--background",
                    "transparent", "--colour", "map"},
                   dir)
                .status,
            0);
  const auto py = dir / "alpha.py";
  {
    // Prints the mode, the lowest alpha, whether the highest exceeds 200, and the corner pixel.
    // The peak is compared with a bound because its exact value depends on the density.
    std::ofstream(py) << "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                         "lo, hi = im.getchannel('A').getextrema()\nprint(im.mode, lo, hi > 200, im.getpixel((0, 0)))\n";
  }
  const Outcome o = Shell("/usr/bin/python3 " + Quote(py) + " " + Quote(png), dir);
  ASSERT_EQ(o.status, 0) << o.err;
  // The lowest alpha of 0 and the corner show that empty places are fully transparent, with their
  // colour channels at 0 too; True shows that dense places are nearly opaque.
  EXPECT_EQ(o.out, "RGBA 0 True (0, 0, 0, 0)\n");
}

}  // namespace
}  // namespace ifs
