// The POSIX host's file calls: those the file units share (EINTR retried, the opens and their
// refusals) and those of fileos.h beneath the record and text file logic.
#include "platform/fileio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/dosfile.h"
#include "platform/filecommon.h"
#include "platform/filehandle.h"
#include "platform/fileos.h"
#include "platform/host.h"
#include "platform/hostpath.h"
#include "platform/posix_calls.h"

namespace dosfile {

void Start() {
  io::StartNames();
  common::Start();
}

void FileHandle::Drop() {
  if (fd >= 0) close(fd);  // an owner that wants the close's code closes explicitly
  fd = -1;
}

namespace io {

int Stat(const std::string& path, struct stat* st, bool follow) {
  int r;
  do {
    r = follow ? stat(path.c_str(), st) : lstat(path.c_str(), st);
  } while (r < 0 && errno == EINTR);
  return r;
}

int Unlink(const std::string& path) {
  int r;
  do {
    r = unlink(path.c_str());
  } while (r < 0 && errno == EINTR);
  return r;
}

bool ReadOnly(const struct stat& st) {
  return S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

int OpenFile(const std::string& path, int flags, mode_t mode, bool keep_nonblock) {
  int fd;
  do {
    fd = open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  if (keep_nonblock) return fd;
  int fl = fcntl(fd, F_GETFL);
  if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

int16_t GiveOwnership(int fd, const Ownership& o, uint32_t mode) {
  if (geteuid() == 0) {
    if (fchown(fd, o.uid, o.gid) < 0) return ErrorFromErrno(errno, Op::kWrite);
  } else {
    // A group this process is not in cannot be given: the file keeps the one it was made with.
    int given = fchown(fd, static_cast<uid_t>(-1), o.gid);
    (void)given;
  }
  if (fchmod(fd, mode & 0777) < 0) return ErrorFromErrno(errno, Op::kWrite);
  return kOk;
}

int16_t HostPathError(int err, const std::string& path) {
  if (err == ENOENT) return MissingError(path);
  if (err == ENOTDIR) return kPathNotFound;
  return ErrorFromErrno(err);
}

std::string Join(const std::string& dir, std::string_view comp) {
  if (dir.empty()) return std::string(comp);
  if (dir.back() == '/') return dir + std::string(comp);
  return dir + "/" + std::string(comp);
}

}  // namespace io

namespace os {

using namespace io;

namespace {

// Puts a directory's entries on the disk (after a rename into it), counted as a sync.
int16_t SyncDirectory(const std::string& dir) {
  FileHandle directory(OpenFile(dir, O_RDONLY | O_DIRECTORY, 0, true));
  if (!directory.IsOpen()) return ErrorFromErrno(errno, Op::kWrite);
  if (int16_t err = common::CountSync(dir)) return err;
  int r;
  do {
    r = fsync(directory.fd);
  } while (r < 0 && errno == EINTR);
  if (r < 0 && errno != EINVAL) return ErrorFromErrno(errno, Op::kWrite);
  return kOk;
}

// A descriptor opened for a looked-up name into out with its path; the look-up's number when
// the open fails.
int16_t Adopt(int fd, Lookup& l, FileHandle& out, std::string& path) {
  if (fd < 0) return LookupError(errno, l);
  out = FileHandle(fd);
  path = std::move(l.path);
  return kOk;
}

}  // namespace

int16_t WriteAt(int fd, const char* data, size_t size, int64_t offset, size_t* written) {
  size_t done = 0;
  if (written) *written = 0;
  while (done < size) {
    ssize_t n = offset < 0 ? write(fd, data + done, size - done)
                           : pwrite(fd, data + done, size - done, offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ErrorFromErrno(errno, Op::kWrite);
    if (n == 0) return kDiskWriteError;
    done += static_cast<size_t>(n);
    if (written) *written = done;
  }
  return kOk;
}

int16_t ReadAt(int fd, char* data, size_t size, int64_t offset) {
  size_t got = 0;
  while (got < size) {
    ssize_t n = pread(fd, data + got, size - got, offset + static_cast<int64_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ErrorFromErrno(errno, Op::kRead);
    if (n == 0) return kDiskReadError;
    got += static_cast<size_t>(n);
  }
  return kOk;
}

int16_t ReadSomeAt(int fd, char* data, size_t size, int64_t offset, size_t& got) {
  got = 0;
  for (;;) {
    ssize_t n = pread(fd, data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ErrorFromErrno(errno, Op::kRead);
    got = static_cast<size_t>(n);
    return kOk;
  }
}

int16_t ReadNext(int fd, char* data, size_t size, bool wait, size_t& got, bool& pending) {
  got = 0;
  pending = false;
  for (;;) {
    ssize_t n = read(fd, data, size);
    if (n >= 0) {
      got = static_cast<size_t>(n);
      return kOk;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return ErrorFromErrno(errno, Op::kRead);
    if (!wait) {
      pending = true;
      return kOk;
    }
    host::WaitReadable(fd, -1);
  }
}

// A file's data and size (not its time stamps, where the system can leave them).
int16_t Sync(int fd, const std::string& path) {
  if (int16_t err = common::CountSync(path)) return err;
  if (posixcalls::SyncData(fd) < 0 && errno != EINVAL) return ErrorFromErrno(errno, Op::kWrite);
  return kOk;
}

int16_t Resize(int fd, uint64_t size) {
  int r;
  do {
    r = ftruncate(fd, static_cast<off_t>(size));
  } while (r < 0 && errno == EINTR);
  if (r < 0) return ErrorFromErrno(errno, Op::kWrite);
  return kOk;
}

// Never retried: Linux releases the descriptor even when close reports EINTR.
int16_t Close(int fd, Op op) {
  if (close(fd) < 0 && errno != EINTR) return ErrorFromErrno(errno, op);
  return kOk;
}

int16_t AppendOnce(int fd, const char* data, size_t size, size_t& written) {
  ssize_t n;
  do {
    n = write(fd, data, size);
  } while (n < 0 && errno == EINTR);
  written = n > 0 ? static_cast<size_t>(n) : 0;
  if (n < 0) return ErrorFromErrno(errno, Op::kWrite);
  return kOk;
}

void CutBack(int fd, size_t n) {
  off_t end = lseek(fd, 0, SEEK_CUR);
  struct stat st;
  if (end < static_cast<off_t>(n) || posixcalls::StatFd(fd, st) < 0 || st.st_size != end) return;
  int cut;
  do {
    cut = ftruncate(fd, end - static_cast<off_t>(n));
  } while (cut < 0 && errno == EINTR);
}

int16_t OwnershipOf(int fd, Ownership& o) {
  struct stat st;
  if (fstat(fd, &st) < 0) return ErrorFromErrno(errno);
  o = Ownership{static_cast<uint32_t>(st.st_uid), static_cast<uint32_t>(st.st_gid),
                static_cast<uint32_t>(st.st_mode & 0777)};
  return kOk;
}

int16_t GiveOwnership(int fd, const Ownership& o, uint32_t mode) {
  return io::GiveOwnership(fd, o, mode);
}

int16_t GiveMode(int fd, uint32_t mode) {
  if (fchmod(fd, static_cast<mode_t>(mode)) < 0) return ErrorFromErrno(errno, Op::kWrite);
  return kOk;
}

int16_t TryLock(int fd, bool& held) {
  if (posixcalls::LockWholeFile(fd) == 0) return kOk;
  held = errno == EAGAIN || errno == EACCES || errno == EWOULDBLOCK;
  return kAccessDenied;
}

// The lock goes with the close.
void Unlock(int) {}

int16_t OpenRecordFile(std::string_view name, FileHandle& out, std::string& path, uint64_t& size) {
  if (int16_t err = BadName(name)) return err;
  Lookup l = Find(name);
  // Never O_CREAT: the file must exist. Anything but a regular file is refused below.
  FileHandle file;
  if (int16_t err = Adopt(OpenFile(l.path, O_RDWR, 0, true), l, file, path)) return err;
  struct stat st;
  if (posixcalls::StatFd(file.fd, st) < 0) return ErrorFromErrno(errno);
  if (!S_ISREG(st.st_mode) || ReadOnly(st)) return kAccessDenied;
  size = static_cast<uint64_t>(st.st_size);
  out = std::move(file);
  return kOk;
}

// Non-blocking (a FIFO without a writer must not hang the open; reads wait in
// host::WaitReadable instead).
int16_t OpenForReading(std::string_view name, FileHandle& out, std::string& path) {
  if (int16_t err = BadName(name)) return err;
  Lookup l = Find(name);
  FileHandle file;
  std::string found;
  if (int16_t err = Adopt(OpenFile(l.path, O_RDONLY, 0, true), l, file, found)) return err;
  struct stat st;
  if (posixcalls::StatFd(file.fd, st) < 0) return ErrorFromErrno(errno);
  if (S_ISDIR(st.st_mode)) return kAccessDenied;
  out = std::move(file);
  path = std::move(found);
  return kOk;
}

int16_t CreateForWriting(std::string_view name, FileHandle& out, std::string& path) {
  if (int16_t err = BadName(name)) return err;
  Lookup l = Find(name);
  struct stat st;
  // Checked before the open, which would already truncate the file.
  if (Stat(l.path, &st, true) == 0 && ReadOnly(st)) return kAccessDenied;
  return Adopt(OpenFile(l.path, O_WRONLY | O_CREAT | O_TRUNC, 0666), l, out, path);
}

int16_t OpenForAppending(std::string_view name, FileHandle& out, std::string& path) {
  if (int16_t err = BadName(name)) return err;
  Lookup l = Find(name);
  FileHandle file;
  std::string found;
  if (int16_t err = Adopt(OpenFile(l.path, O_WRONLY | O_APPEND, 0, true), l, file, found))
    return err;
  struct stat st;
  if (posixcalls::StatFd(file.fd, st) < 0) return ErrorFromErrno(errno);
  if (ReadOnly(st)) return kAccessDenied;
  if (!S_ISREG(st.st_mode)) {
    // A FIFO or device is written blocking; on a regular file the flag has no effect.
    int fl = fcntl(file.fd, F_GETFL);
    if (fl >= 0) fcntl(file.fd, F_SETFL, fl & ~O_NONBLOCK);
  }
  out = std::move(file);
  path = std::move(found);
  return kOk;
}

int16_t OpenRegular(const std::string& host_path, FileHandle& out, uint64_t& size) {
  FileHandle file(OpenFile(host_path, O_RDONLY, 0, true));
  if (!file.IsOpen()) return HostPathError(errno, host_path);
  struct stat st;
  if (posixcalls::StatFd(file.fd, st) < 0) return ErrorFromErrno(errno);
  if (!S_ISREG(st.st_mode)) return kAccessDenied;
  size = static_cast<uint64_t>(st.st_size);
  out = std::move(file);
  return kOk;
}

int16_t OpenAppendRegular(const std::string& host_path, FileHandle& out, bool& made) {
  // Without waiting: a FIFO without a reader fails at once (ENXIO).
  made = false;
  FileHandle file(OpenFile(host_path, O_WRONLY | O_APPEND, 0, true));
  if (!file.IsOpen() && errno == ENOENT) {
    file = FileHandle(OpenFile(host_path, O_WRONLY | O_APPEND | O_CREAT | O_EXCL, 0600, true));
    made = file.IsOpen();
    if (!made && errno == EEXIST)
      file = FileHandle(OpenFile(host_path, O_WRONLY | O_APPEND, 0, true));
  }
  if (!file.IsOpen())
    return errno == ENXIO ? static_cast<int16_t>(kAccessDenied) : HostPathError(errno, host_path);
  struct stat st;
  if (posixcalls::StatFd(file.fd, st) < 0) return ErrorFromErrno(errno);
  if (!S_ISREG(st.st_mode) || ReadOnly(st)) return kAccessDenied;
  out = std::move(file);
  return kOk;
}

int16_t CreateNew(const std::string& host_path, uint32_t mode, FileHandle& out, bool& exists) {
  exists = false;
  FileHandle file(
      OpenFile(host_path, O_WRONLY | O_CREAT | O_EXCL, static_cast<mode_t>(mode), true));
  if (!file.IsOpen()) {
    if (errno == EEXIST) {
      exists = true;
      return kOk;
    }
    return HostPathError(errno, host_path);
  }
  out = std::move(file);
  return kOk;
}

int16_t ReplaceTarget(std::string_view name, std::string& target, bool& exists, uint32_t& mode) {
  if (int16_t err = BadName(name)) return err;
  Lookup l = Find(name);
  std::string path = l.path;
  if (path.empty() || path.back() == '/') return kAccessDenied;
  struct stat st;
  if (Stat(path, &st, false) == 0 && S_ISLNK(st.st_mode)) {
    // Replace the file the link names, not the link.
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return LookupError(errno, l);
    path = real;
    free(real);
  }
  exists = false;
  if (Stat(path, &st, true) == 0) {
    if (!S_ISREG(st.st_mode) || ReadOnly(st)) return kAccessDenied;
    mode = st.st_mode & 07777;
    exists = true;
  } else if (errno != ENOENT) {
    return ErrorFromErrno(errno);
  }
  target = std::move(path);
  return kOk;
}

int16_t MoveOver(const std::string& temp, const std::string& target, bool, bool& moved) {
  moved = false;
  if (rename(temp.c_str(), target.c_str()) < 0) return ErrorFromErrno(errno);
  moved = true;
  return SyncDirectory(hostpath::Directory(target));
}

void RemoveMade(const std::string& host_path) {
  (void)Unlink(host_path);
}

uint32_t ProcessId() {
  return static_cast<uint32_t>(getpid());
}

}  // namespace os
}  // namespace dosfile
