#include "output/file_lock.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

namespace ifs {
namespace {

struct flock WholeFile(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end, however long the file grows
  return lock;
}

FileLock Failure(int error, std::string& why) {
  why = std::strerror(error);
  return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL || error == ENOSYS ? FileLock::kUnsupported
                                                                                        : FileLock::kFailed;
}

}  // namespace

FileLock LockForWriting(int fd, std::string& why) {
  struct flock lock = WholeFile(F_WRLCK);
  if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return FileLock::kTaken;
  if (errno == EAGAIN || errno == EACCES) return FileLock::kHeld;
  return Failure(errno, why);
}

FileLock LockedByAnother(int fd, std::string& why) {
  struct flock lock = WholeFile(F_WRLCK);
  if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) return Failure(errno, why);
  return lock.l_type == F_UNLCK ? FileLock::kTaken : FileLock::kHeld;
}

}  // namespace ifs
