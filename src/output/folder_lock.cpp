#include "output/folder_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ifs {

FolderLock::FolderLock(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / kFolderLockName;
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    error_ = path.string() + ": " + std::strerror(errno);
    return;
  }
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;  // the whole file, from its start
  int rc;
  do {
    rc = ::fcntl(fd_, F_OFD_SETLKW, &lock);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    error_ = path.string() + ": " + std::strerror(errno);
    return;
  }
  held_ = true;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing its file lets go of the lock
}

}  // namespace ifs
