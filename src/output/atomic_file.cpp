#include "output/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "output/temporary_names.h"

namespace ifs {
namespace {

constexpr std::size_t kBufferBytes = 64 * 1024;
// A commit's files waited for by up to this many threads, each with at
// least kFilesPerSyncThread of them.
constexpr std::size_t kMostSyncThreads = 8;
constexpr std::size_t kFilesPerSyncThread = 4;
constexpr int kNameAttempts = 16;

std::filesystem::path FolderOf(const std::filesystem::path& target) {
  return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

// Syncs the folder's entries: the files put into it survive a crash.
// False with the reason when the folder cannot be opened or synced.
bool SyncFolder(const std::filesystem::path& folder, std::string& why) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  const bool ok = ::fsync(fd) == 0;
  if (!ok) why = std::strerror(errno);
  ::close(fd);
  return ok;
}

// Hands the file's dirty pages to the disk without waiting for them.
void StartWriting(int fd) {
#ifdef SYNC_FILE_RANGE_WRITE
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
  (void)fd;
#endif
}

// The bytes of `from` (from its start) into `to`; false with errno.
bool CopyInto(int from, int to) {
  char buffer[kBufferBytes];
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(from, buffer, sizeof buffer, at);
    if (got < 0) return false;
    if (got == 0) return true;
    for (ssize_t put = 0; put < got;) {
      const ssize_t wrote = ::write(to, buffer + put, std::size_t(got - put));
      if (wrote < 0) return false;
      put += wrote;
    }
    at += got;
  }
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target, Temporary temporary)
    : target_(std::move(target)), temporary_(temporary) {}

AtomicFile::~AtomicFile() { Discard(); }

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : target_(std::move(other.target_)),
      temp_(std::exchange(other.temp_, {})),
      temporary_(other.temporary_),
      unnamed_(other.unnamed_),
      file_(std::exchange(other.file_, nullptr)),
      error_(std::move(other.error_)),
      failed_(other.failed_),
      committed_(other.committed_),
      synced_(other.synced_),
      sync_errno_(other.sync_errno_) {}

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept {
  if (this != &other) {
    Discard();
    target_ = std::move(other.target_);
    temp_ = std::exchange(other.temp_, {});
    temporary_ = other.temporary_;
    unnamed_ = other.unnamed_;
    file_ = std::exchange(other.file_, nullptr);
    error_ = std::move(other.error_);
    failed_ = other.failed_;
    committed_ = other.committed_;
    synced_ = other.synced_;
    sync_errno_ = other.sync_errno_;
  }
  return *this;
}

void AtomicFile::Fail(int err) {
  if (!failed_) error_ = std::strerror(err);
  failed_ = true;
}

void AtomicFile::Discard() {
  if (file_ != nullptr) {
    std::fclose(file_);  // an unnamed file goes with it
    file_ = nullptr;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

void AtomicFile::Abandon(const std::string& why) {
  if (!failed_) error_ = why;
  failed_ = true;
  Discard();
}

template <typename Make>
bool AtomicFile::NameTemporary(Make make) {
  // Naming this process, so that one left by a kill can be told from one
  // still being written.
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::filesystem::path temp = TemporaryNameFor(target_);
    if (make(temp)) {
      temp_ = temp;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

bool AtomicFile::Attach(int fd) {
  file_ = ::fdopen(fd, "w+b");
  if (file_ == nullptr) {
    Fail(errno);
    ::close(fd);
    Discard();
    return false;
  }
  // A find's files go out in a few large writes rather than many of a
  // page each.
  std::setvbuf(file_, nullptr, _IOFBF, kBufferBytes);
  return true;
}

bool AtomicFile::Open() {
#ifdef O_TMPFILE
  if (temporary_ == Temporary::kUnnamed) {
    const int unnamed = ::open(FolderOf(target_).c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0666);
    if (unnamed >= 0) {
      unnamed_ = true;
      return Attach(unnamed);
    }
    // Only a file system without unnamed files is worth a second try.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      Fail(errno);
      return false;
    }
  }
#endif
  // A fresh name beside the target, created exclusively with the usual
  // mode (0666 less the umask).
  int fd = -1;
  if (!NameTemporary([&fd](const std::filesystem::path& name) {
        fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        return fd >= 0;
      })) {
    Fail(errno);
    return false;
  }
  return Attach(fd);
}

bool AtomicFile::Write(std::span<const std::uint8_t> bytes) {
  if (file_ == nullptr || failed_) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    Fail(errno != 0 ? errno : EIO);
    return false;
  }
  return true;
}

bool AtomicFile::Seal() {
  if (file_ == nullptr) {
    if (!failed_) Fail(EBADF);
    return false;
  }
  if (!failed_ && std::ferror(file_)) Fail(EIO);
  if (!failed_ && std::fflush(file_) != 0) Fail(errno);
  return !failed_;
}

bool AtomicFile::Link(const std::filesystem::path& name) {
  const int fd = fileno(file_);
  if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) return false;
  // Without the right to link by descriptor, through /proc.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool AtomicFile::Place() {
  if (unnamed_) {
    if (Link(target_)) return true;
    if (errno == EEXIST) {
      // A file of that name is there: replaced, atomically, by a rename.
      if (!NameTemporary([this](const std::filesystem::path& name) { return Link(name); })) {
        Fail(errno);
        return false;
      }
    } else {
      // No way to name it here (no /proc): a named copy, synced.
      const int from = fileno(file_);
      int copy = -1;
      const bool made = NameTemporary([&copy](const std::filesystem::path& name) {
        copy = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        return copy >= 0;
      });
      if (!made) {
        Fail(errno);
        return false;
      }
      const bool copied = CopyInto(from, copy) && ::fdatasync(copy) == 0;
      if (!copied) Fail(errno);
      ::close(copy);
      if (!copied) return false;
    }
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    Fail(errno);
    return false;
  }
  temp_.clear();
  return true;
}

void AtomicFile::SyncData() {
  if (file_ != nullptr && !failed_ && !synced_) {
    sync_errno_ = ::fdatasync(fileno(file_)) != 0 ? errno : 0;
    synced_ = true;
  }
}

bool AtomicFile::SyncAndPlace() {
  if (file_ == nullptr) {
    if (!failed_) Fail(EBADF);
    Discard();
    return false;
  }
  SyncData();
  if (sync_errno_ != 0) Fail(sync_errno_);
  if (!failed_) Place();
  const int closed = std::fclose(file_);
  file_ = nullptr;
  if (!failed_ && closed != 0) Fail(errno);
  if (failed_) {
    Discard();
    return false;
  }
  return true;
}

bool AtomicFile::Commit() {
  AtomicFile* self = this;
  CommitTogether({&self, 1});
  return committed_;
}

void CommitTogether(std::span<AtomicFile* const> files) {
  // Each file's data are on the disk before it is put in place; the disk
  // has been writing them since they were sealed, so the waits are short.
  // The disk is set to write every file at once, and then each file's
  // data are waited for before it is put in place: one wait for the disk
  // for all of them, in effect, and no rename before the bytes it names
  // are there. (A sync of the whole file system instead measured no
  // quicker, and would wait for other programs' writes too.)
  for (AtomicFile* file : files) {
    if (file->file_ != nullptr && file->Seal()) StartWriting(fileno(file->file_));
  }
  // The waits for many files go on side by side, from threads of their
  // own: each file's sync ends with the disk told to flush its cache, and
  // flushes asked for together are one flush, where one after another
  // they are a wait each (which held a busy run's commits, and so its
  // searches, back).
  const std::size_t waiters = std::min(kMostSyncThreads, files.size() / kFilesPerSyncThread);
  if (waiters > 1) {
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < waiters; ++t) {
      threads.emplace_back([files, t, waiters] {
        for (std::size_t k = t; k < files.size(); k += waiters) files[k]->SyncData();
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
  std::vector<AtomicFile*> placed;
  for (AtomicFile* file : files) {
    if (file->SyncAndPlace()) placed.push_back(file);
  }
  std::set<std::filesystem::path> folders;
  for (AtomicFile* file : placed) folders.insert(FolderOf(file->target_));
  std::set<std::filesystem::path> failed;
  std::string why;
  for (const std::filesystem::path& folder : folders) {
    std::string reason;
    if (!SyncFolder(folder, reason)) {
      failed.insert(folder);
      why = reason;
    }
  }
  for (AtomicFile* file : placed) {
    if (failed.count(FolderOf(file->target_)) != 0) {
      // In place and whole, but not known to outlast a crash.
      file->error_ = "its folder could not be synced: " + why;
      file->failed_ = true;
    } else {
      file->committed_ = true;
    }
  }
}

bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string& error) {
  return WriteAtomically(path, error, [bytes](AtomicFile& file) { return file.Write(bytes); });
}

}  // namespace ifs
