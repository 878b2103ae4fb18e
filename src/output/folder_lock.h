#pragma once
// A folder held by one process at a time (flock(2) on the folder itself,
// so that no file is made for it): the processes writing one folder take
// turns at what must not interleave. The kernel lets go of it when the
// process ends, however it ends.

#include <filesystem>
#include <string>

namespace ifs {

class FolderLock {
 public:
  // Waits until the folder is this process's; held() says whether it is
  // (false with the reason where the folder cannot be locked at all).
  explicit FolderLock(const std::filesystem::path& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool held() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

}  // namespace ifs
