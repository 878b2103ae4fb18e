// The temporaries of atomic writes: named for the process and the machine
// that made them, and cleared away only when that process is gone: a
// temporary of a process still running (this one), of another machine, of
// another pattern or of another kind of file stays.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "output/atomic_file.h"
#include "output/temporary_names.h"
#include "test_support.h"

namespace ifs {
namespace {

using testing::TempDir;

// The name AtomicFile gives its temporary, seen while it is open.
std::string OpenTemporary(const TempDir& dir, AtomicFile& file) {
  EXPECT_TRUE(file.Open()) << file.error();
  const std::vector<std::string> names = dir.Entries();
  EXPECT_EQ(names.size(), 1u);
  return names.empty() ? "" : names.front();
}

// A process id that no process has: a child's, once it is reaped.
long GonePid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return long(child);
}

// A host name as a temporary's name has it, not `host`.
std::string OtherHost(std::string host) {
  host.back() = host.back() == 'x' ? 'y' : 'x';
  return host;
}

TEST(TemporaryNamesTest, NameTheProcessAndTheMachine) {
  TempDir dir;
  AtomicFile file(dir / "aFISIIAW.PCX");
  const std::string name = OpenTemporary(dir, file);
  const std::optional<TemporaryOwner> owner = OwnerOfTemporary(name);
  ASSERT_TRUE(owner) << name;
  EXPECT_EQ(owner->target, "aFISIIAW.PCX");
  EXPECT_EQ(owner->pid, long(getpid()));
  EXPECT_GT(owner->start, 0u);
  EXPECT_FALSE(owner->host.empty());
  // A second temporary of the same target has a name of its own.
  AtomicFile again(dir / "aFISIIAW.PCX");
  ASSERT_TRUE(again.Open());
  EXPECT_EQ(dir.Entries().size(), 2u);

  for (const char* other :
       {".aFISIIAW.PCX.12345678.tmp", "aFISIIAW.PCX.1-2-0000abcd@h.tmp", ".aFISIIAW.PCX.1-2-0000abcd@h",
        ".1-2-0000abcd@h.tmp", ".x.1-2-abcd@h.tmp", ".x.1-2-0000ABCD@h.tmp", ".x.-1-2-0000abcd@h.tmp",
        ".x.1-2-0000abcd@.tmp", ".x.1-2-0000abcd@host.with.dots.tmp", ".x.1-2-0000abcd@averyveryverylonghost.tmp"}) {
    EXPECT_FALSE(OwnerOfTemporary(other)) << other;
  }
}

TEST(TemporaryNamesTest, OnlyThoseOfAProcessThatIsGoneAreRemoved) {
  TempDir dir;
  AtomicFile live(dir / "live.png");
  const std::string live_name = OpenTemporary(dir, live);
  const TemporaryOwner self = *OwnerOfTemporary(live_name);
  const std::string tail = "-0000abcd@" + self.host + ".tmp";
  const std::string gone =
      "." + std::string("a.png.") + std::to_string(GonePid()) + "-" + std::to_string(self.start) + tail;
  // This process's id with another start: a process that had the id before.
  const std::string reused = ".b.png." + std::to_string(self.pid) + "-" + std::to_string(self.start + 1) + tail;
  const std::vector<std::string> kept = {
      ".c.png." + std::to_string(GonePid()) + "-1-0000abcd@" + OtherHost(self.host) + ".tmp",  // another machine
      ".d.png.12345678.tmp",                                                                   // not of this pattern
      ".notes.tmp",
  };
  for (const std::string& name : std::vector<std::string>{gone, reused}) std::ofstream(dir / name) << "x";
  for (const std::string& name : kept) std::ofstream(dir / name) << "x";
  std::filesystem::create_directory(dir / ("." + std::string("e.png.") + std::to_string(GonePid()) + "-1" + tail));

  const StaleSweep sweep = RemoveStaleTemporaries(dir.path());
  EXPECT_EQ(sweep.removed, 2u);
  EXPECT_EQ(sweep.failed, 0u);
  for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
  EXPECT_TRUE(std::filesystem::exists(dir / live_name)) << "this process still runs";
  EXPECT_FALSE(std::filesystem::exists(dir / gone));
  EXPECT_FALSE(std::filesystem::exists(dir / reused));
  EXPECT_EQ(dir.Entries().size(), kept.size() + 2) << "the folder of that name stays";

  // The live one is written on as if nothing happened.
  EXPECT_TRUE(live.Write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("png"), 3)));
  EXPECT_TRUE(live.Commit()) << live.error();
  EXPECT_TRUE(std::filesystem::exists(dir / "live.png"));
}

// Any name the folder takes is written through a temporary: the target's
// name is cut short in the temporary's (at a character's start), which
// still names its process.
TEST(TemporaryNamesTest, FitTheFolderWhateverTheTargetsLength) {
  TempDir dir;
  const std::size_t limit = std::size_t(::pathconf(dir.path().c_str(), _PC_NAME_MAX));
  ASSERT_GT(limit, 64u);
  const std::string accented = "\xc3\xa9";  // two bytes, one character
  for (const std::string& name : {std::string(limit - 33, 'a') + ".png", std::string(limit - 4, 'b') + ".png",
                                  std::string(limit, 'c'), std::string(limit % 2, 'd') + [&] {
                                    std::string text;
                                    while (text.size() + 2 <= limit) text += accented;
                                    return text;
                                  }()}) {
    SCOPED_TRACE(name.size());
    ASSERT_LE(name.size(), limit);
    AtomicFile file(dir / name);
    const std::string temp = OpenTemporary(dir, file);
    EXPECT_LE(temp.size(), limit);
    const std::optional<TemporaryOwner> owner = OwnerOfTemporary(temp);
    ASSERT_TRUE(owner) << temp;
    EXPECT_EQ(owner->pid, long(getpid()));
    EXPECT_EQ(name.compare(0, owner->target.size(), owner->target), 0) << "the target's name, cut short";
    // Cut at the start of a character: no lone byte of one is left.
    EXPECT_NE(static_cast<unsigned char>(name[owner->target.size() % name.size()]) & 0xC0, 0x80);
    EXPECT_TRUE(file.Write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("x"), 1)));
    EXPECT_TRUE(file.Commit()) << file.error();
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{name});
    // One of a process that is gone is cleared away as any other.
    const std::string stale = "." + owner->target + "." + std::to_string(GonePid()) + "-" +
                              std::to_string(owner->start) + "-0000abcd@" + owner->host + ".tmp";
    ASSERT_LE(stale.size(), limit + 8);
    if (stale.size() <= limit) {
      std::ofstream(dir / stale) << "x";
      EXPECT_EQ(RemoveStaleTemporaries(dir.path()).removed, 1u);
    }
    std::filesystem::remove(dir / name);
  }
}

}  // namespace
}  // namespace ifs
