// Files that are whole or not there: a process killed while writing one
// leaves nothing behind (its temporary has no name), a file of the same
// name is replaced whole, and files committed together are each put in
// place, or not, on their own.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "output/atomic_file.h"
#include "test_support.h"

namespace ifs {
namespace {

using testing::ReadBytes;
using testing::TempDir;

const std::vector<std::uint8_t> kBytes{'w', 'h', 'o', 'l', 'e'};

std::string Text(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  return {bytes.begin(), bytes.end()};
}

// A child writes half a file and is killed before the commit: with an
// unnamed temporary not even a temporary file is left; with a named one,
// only its hidden temporary, never the target.
TEST(AtomicFileTest, AProcessKilledWhileWritingLeavesNoFile) {
  for (const AtomicFile::Temporary temporary : {AtomicFile::Temporary::kUnnamed, AtomicFile::Temporary::kNamed}) {
    TempDir dir;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      AtomicFile file(dir / "a.PCX", temporary);
      if (!file.Open() || !file.Write(kBytes) || !file.Seal()) ::_exit(1);
      ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child could not write";
    const std::vector<std::string> entries = dir.Entries();
    if (temporary == AtomicFile::Temporary::kUnnamed) {
      EXPECT_TRUE(entries.empty()) << entries.front();
    } else {
      ASSERT_EQ(entries.size(), 1u);
      EXPECT_TRUE(entries[0].starts_with(".a.PCX.") && entries[0].ends_with(".tmp")) << entries[0];
    }
  }
}

// A file of the target's name is there already: it is replaced by the
// whole new one, and no temporary name stays behind.
TEST(AtomicFileTest, ReplacesAnOlderFileWhole) {
  for (const AtomicFile::Temporary temporary : {AtomicFile::Temporary::kUnnamed, AtomicFile::Temporary::kNamed}) {
    TempDir dir;
    std::ofstream(dir / "a.png") << "older";
    AtomicFile file(dir / "a.png", temporary);
    ASSERT_TRUE(file.Open());
    ASSERT_TRUE(file.Write(kBytes));
    EXPECT_EQ(Text(dir / "a.png"), "older") << "replaced before the commit";
    ASSERT_TRUE(file.Commit()) << file.error();
    EXPECT_EQ(Text(dir / "a.png"), "whole");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"a.png"});
  }
}

// Files of two folders committed together: each one that can be is in
// place and says so; one whose name is taken by a folder fails with the
// reason and leaves nothing of its own.
TEST(AtomicFileTest, FilesCommittedTogetherSucceedOrFailEachOnItsOwn) {
  TempDir dir;
  std::filesystem::create_directories(dir / "thumbs");
  std::filesystem::create_directories(dir / "taken" / "inside");
  std::vector<AtomicFile> files;
  for (const char* name : {"a.PCX", "taken", "thumbs/a.png", "b.PCX"}) {
    files.emplace_back(dir / name, AtomicFile::Temporary::kUnnamed);
    ASSERT_TRUE(files.back().Open());
    ASSERT_TRUE(files.back().Write(kBytes));
    ASSERT_TRUE(files.back().Seal());
  }
  std::vector<AtomicFile*> all;
  for (AtomicFile& f : files) all.push_back(&f);
  CommitTogether(all);
  EXPECT_EQ((std::vector<bool>{files[0].committed(), files[1].committed(), files[2].committed(), files[3].committed()}),
            (std::vector<bool>{true, false, true, true}));
  EXPECT_FALSE(files[1].error().empty());
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a.PCX", "b.PCX", "taken", "thumbs"}));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "taken" / "inside"));
  EXPECT_EQ(Text(dir / "thumbs" / "a.png"), "whole");
}

}  // namespace
}  // namespace ifs
