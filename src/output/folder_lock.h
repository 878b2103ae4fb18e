#pragma once
// A folder held by one process at a time: the write lock of an open file
// description (fcntl F_OFD_SETLKW) on the folder's lock file,
// .ifs-search.lock, made empty where it is missing and left in place. The
// processes writing one folder, on one machine or on several sharing it
// (NFS takes these locks, and taking one brings the client's view of the
// folder up to date), take turns at what must not interleave. The kernel
// lets go of it when the process ends, however it ends.

#include <filesystem>
#include <string>

namespace ifs {

constexpr const char* kFolderLockName = ".ifs-search.lock";

class FolderLock {
 public:
  // Waits until the folder is this process's; held() says whether it is
  // (false with the reason where the lock file cannot be made or locked).
  explicit FolderLock(const std::filesystem::path& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool held() const { return held_; }
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  bool held_ = false;
  std::string error_;
};

}  // namespace ifs
