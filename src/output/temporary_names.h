#pragma once
// The names of the temporary files the program writes before renaming
// them over their targets (AtomicFile), and the clearing away of those
// that a killed process left behind.
//
// A temporary of `target` is named ".<target's name>.<tag>.tmp" (the
// target's name cut short where the whole would be longer than its folder
// takes), its tag
// "<pid>-<start>-<random>@<host>": the process that made it (its id and
// its start in clock ticks since boot, which together name one process of
// one boot), eight random hex digits, and the machine (its host name, with
// anything but letters, digits, '-' and '_' made '_', at most 16). Two runs
// may share a folder, on one machine or on several: a temporary is stale
// only when it is of this machine and the process that made it no longer
// runs (none has its id, or the one that has it started at another time,
// or is a zombie).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ifs {

// A fresh temporary name for `target`, beside it.
std::filesystem::path TemporaryNameFor(const std::filesystem::path& target);

// What a temporary's name tells, if it is one of ours.
struct TemporaryOwner {
  std::string target;  // the target's file name
  long pid = 0;
  unsigned long long start = 0;  // clock ticks since boot
  std::string host;
};
std::optional<TemporaryOwner> OwnerOfTemporary(std::string_view file_name);

// Whether the process that made a temporary is gone for good, by the rule
// above: of this machine, and no process runs with its id and start.
bool TemporaryIsStale(const TemporaryOwner& owner);

struct StaleSweep {
  std::size_t removed = 0;
  std::size_t failed = 0;  // stale, but could not be removed
  std::string why;         // the first failure's reason

  StaleSweep& operator+=(const StaleSweep& other) {
    if (failed == 0) why = other.why;
    removed += other.removed;
    failed += other.failed;
    return *this;
  }
};

// Removes the stale temporaries in `folder` (not below it): only regular
// files named as above, of this machine, whose process is gone. Nothing
// when the processes cannot be looked at (no /proc).
StaleSweep RemoveStaleTemporaries(const std::filesystem::path& folder);

}  // namespace ifs
