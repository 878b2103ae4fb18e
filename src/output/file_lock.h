#pragma once
// A lock on a whole file that says one process writes it: an open file
// description's lock (fcntl F_OFD_SETLK), which the kernel releases when
// the file is closed or its process dies, however it dies (kill -9 too).
// NFS (v4, and v3 with lockd) and the other shared file systems that take
// POSIX locks take these; where a file system takes none, a lock is not
// to be had and the caller is told so.

#include <string>

namespace ifs {

enum class FileLock {
  kTaken,        // this open file holds the lock now
  kHeld,         // another open file holds it: a live writer
  kUnsupported,  // the file system takes no locks
  kFailed,       // something else went wrong (the reason is given)
};

// The write lock on the whole file open on `fd` (open for writing), taken
// at once or not at all.
FileLock LockForWriting(int fd, std::string& why);

// Whether another open file holds a lock on the whole file open on `fd`
// (open for reading is enough): kHeld, or kTaken when none does.
FileLock LockedByAnother(int fd, std::string& why);

}  // namespace ifs
