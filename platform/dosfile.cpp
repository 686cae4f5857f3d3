// DOS-style files on the host: name resolution, directory search, text files, record files.
#include "platform/dosfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace dosfile {
namespace {

// A remembered resolution. It holds while the result still exists with the same kind, none of
// the exact spellings that would now win over a case-insensitive match exists, and (for a
// relative name) the current directory is the same one.
struct Resolved {
  std::string dos, host;
  mode_t kind = 0;
  std::vector<std::string> probes;
  bool relative = false;
  dev_t cwd_dev = 0;
  ino_t cwd_ino = 0;
};

constexpr size_t kResolvedCache = 8;

struct State {
  std::function<int16_t(const std::string&)> write_fault;
  std::vector<Resolved> resolved;  // at most kResolvedCache, replaced in turn
  size_t next_slot = 0;
  uint32_t cache_hits = 0;
};

State& S() {
  static State* s = new State();
  return *s;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

char Fold(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

bool HasWildcards(std::string_view s) {
  return s.find_first_of("*?") != std::string_view::npos;
}

bool HasDrive(std::string_view s) {
  return s.size() >= 2 && s[1] == ':' &&
         ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}

// stat(), lstat() and unlink() retried on EINTR (network and FUSE file systems do that).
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

std::string Join(const std::string& dir, std::string_view comp) {
  if (dir.empty()) return std::string(comp);
  if (dir.back() == '/') return dir + std::string(comp);
  return dir + "/" + std::string(comp);
}

// The spelling under which comp exists in dir: the exact one when it exists, otherwise the
// first case-insensitive match in byte order. found is false when there is none; exact is true
// when comp exists as spelled.
std::string MatchComponent(const std::string& dir, const std::string& comp, bool& found,
                           bool& exact) {
  struct stat st;
  found = exact = true;
  if (Stat(Join(dir, comp), &st, false) == 0) return comp;
  found = exact = false;
  std::string best;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return comp;
  while (dirent* e = readdir(d)) {
    std::string_view n(e->d_name);
    if (SameFolded(n, comp) && (!found || n < best)) {
      best = std::string(n);
      found = true;
    }
  }
  closedir(d);
  return found ? best : comp;
}

// ENOENT names either a missing file or a missing directory on the way to it.
int16_t MissingError(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  size_t slash = p.rfind('/');
  std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
  struct stat st;
  if (Stat(parent, &st, true) == 0 && S_ISDIR(st.st_mode)) return kFileNotFound;
  return kPathNotFound;
}

int16_t OpenError(int err, const std::string& path) {
  return err == ENOENT ? MissingError(path) : ErrorFromErrno(err, Op::kOther);
}

// The host's stand-in for the DOS read-only attribute: no write permission bit at all.
bool ReadOnly(const struct stat& st) {
  return S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Opens without blocking on a FIFO or device and without taking a controlling terminal, then
// returns to blocking I/O unless keep_nonblock (for callers that accept regular files only,
// on which the flag has no effect: it saves two system calls per record access). -1 with
// errno on failure.
int OpenFile(const std::string& path, int flags, mode_t mode = 0, bool keep_nonblock = false) {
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

int16_t CloseFd(int fd, Op op) {
  // A close is never retried: Linux releases the descriptor even when close reports EINTR.
  if (close(fd) < 0 && errno != EINTR) return ErrorFromErrno(errno, op);
  return kOk;
}

// Writes all of data at the file's own position (offset < 0) or at offset.
int16_t WriteAll(int fd, const char* data, size_t size, int64_t offset, size_t* written = nullptr) {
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

int16_t AskWriteFault(const std::string& path) {
  if (!S().write_fault) return kOk;
  return S().write_fault(path);
}

// Name and extension of a DOS name, split at the last dot.
std::pair<std::string_view, std::string_view> SplitExtension(std::string_view s) {
  size_t dot = s.rfind('.');
  if (dot == std::string_view::npos) return {s, {}};
  return {s.substr(0, dot), s.substr(dot + 1)};
}

// One part (name or extension) against its pattern: * any run, ? one character or, once the
// part is used up, nothing (DOS pads a short name with blanks that ? matches).
bool PartMatches(std::string_view pat, std::string_view s) {
  // next[j]: pat[i+1..] matches s[j..]; cur[j]: pat[i..] matches s[j..].
  std::vector<char> next(s.size() + 1, 0), cur(s.size() + 1, 0);
  next[s.size()] = 1;
  for (size_t i = pat.size(); i-- > 0;) {
    for (size_t j = s.size() + 1; j-- > 0;) {
      bool more = j < s.size();
      char c = pat[i];
      if (c == '*') {
        cur[j] = next[j] || (more && cur[j + 1]);
      } else if (c == '?') {
        cur[j] = more ? next[j + 1] : next[j];
      } else {
        cur[j] = more && Fold(c) == Fold(s[j]) && next[j + 1];
      }
    }
    std::swap(cur, next);
  }
  return next[0] != 0;
}

bool DosMatches(std::string_view pattern, std::string_view name) {
  auto [pn, pe] = SplitExtension(pattern);
  auto [nn, ne] = SplitExtension(name);
  return PartMatches(pn, nn) && PartMatches(pe, ne);
}

}  // namespace

void Start() {
  S() = State();
}

// errno to DOS number:
//   ENOENT                                   2 (3 when a directory on the way is missing)
//   ENOTDIR, ENAMETOOLONG, ELOOP             3
//   EMFILE, ENFILE                           4
//   EACCES, EPERM, EROFS, EISDIR, EAGAIN,
//   EWOULDBLOCK, ETXTBSY, EBUSY, EEXIST,
//   ENXIO, ENOLCK                            5
//   EBADF                                    6
//   ENODEV                                   15
//   EIO                                      101 on a write, 100 otherwise
//   ENOSPC, EDQUOT, EFBIG                    101
//   anything else                            100 on a read, 101 on a write, 5 otherwise
int16_t ErrorFromErrno(int err, Op op) {
  switch (err) {
    case 0:
      return kOk;
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case ETXTBSY:
    case EBUSY:
    case EEXIST:
    case ENXIO:
    case ENOLCK:
      return kAccessDenied;
    case EBADF:
      return kInvalidHandle;
    case ENODEV:
      return kInvalidDrive;
    case EIO:
      return op == Op::kWrite ? kDiskWriteError : kDiskReadError;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskWriteError;
    default:
      if (op == Op::kRead) return kDiskReadError;
      if (op == Op::kWrite) return kDiskWriteError;
      return kAccessDenied;
  }
}

std::string ErrorText(int16_t code) {
  switch (code) {
    case kOk:
      return "no error";
    case kFileNotFound:
      return "file not found";
    case kPathNotFound:
      return "path not found";
    case kTooManyOpenFiles:
      return "too many open files";
    case kAccessDenied:
      return "file access denied";
    case kInvalidHandle:
      return "invalid file handle";
    case kInvalidDrive:
      return "invalid drive number";
    case kDiskReadError:
      return "disk read error";
    case kDiskWriteError:
      return "disk write error";
    case kFileNotOpen:
      return "file not open";
    case kFileNotOpenForInput:
      return "file not open for input";
    case kFileNotOpenForOutput:
      return "file not open for output";
    default:
      return "unknown error";
  }
}

namespace {

// Resolves afresh. probes receives, for every component matched case-insensitively, its exact
// spelling in place: should that appear, it would win. all_found is true when every component
// exists.
std::string Resolve(std::string_view dos_name, std::vector<std::string>& probes, bool& all_found) {
  std::string_view rest = dos_name;
  bool drive = HasDrive(rest);
  if (drive) rest.remove_prefix(2);
  std::string path = (!rest.empty() && IsSeparator(rest[0])) ? "/" : "";
  bool trailing = !rest.empty() && IsSeparator(rest.back());
  bool exists = true;  // every component so far exists, so the next one can be looked up
  bool any = false;
  size_t i = 0;
  while (i < rest.size()) {
    if (IsSeparator(rest[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    std::string comp(rest.substr(i, end - i));
    if (exists) {
      bool found = false, exact = false;
      std::string match = MatchComponent(path, comp, found, exact);
      if (!exact) probes.push_back(Join(path, comp));
      comp = std::move(match);
      exists = found;
    }
    path = Join(path, comp);
    any = true;
    i = end;
  }
  all_found = any && exists;
  if (!any) return path.empty() && drive ? "." : path;  // "C:" is the current directory
  if (trailing) path += '/';
  return path;
}

bool IsRelative(std::string_view dos_name) {
  if (HasDrive(dos_name)) dos_name.remove_prefix(2);
  return dos_name.empty() || !IsSeparator(dos_name[0]);
}

// Whether a remembered resolution still holds: a few lstat() calls, no directory reads.
bool StillHolds(const Resolved& r) {
  struct stat st;
  for (const std::string& p : r.probes)
    if (Stat(p, &st, false) == 0) return false;  // an exact spelling now exists and wins
  if (r.relative) {
    if (Stat(".", &st, true) != 0 || st.st_dev != r.cwd_dev || st.st_ino != r.cwd_ino) return false;
  }
  return Stat(r.host, &st, false) == 0 && (st.st_mode & S_IFMT) == r.kind;
}

}  // namespace

// Every record access resolves the same upper-cased name, whose directories would otherwise be
// read on each one: resolutions of names that exist are remembered and checked on use.
std::string ResolvePath(std::string_view dos_name) {
  State& s = S();
  for (Resolved& r : s.resolved) {
    if (r.dos.empty() || r.dos != dos_name) continue;
    if (StillHolds(r)) {
      ++s.cache_hits;
      return r.host;
    }
    r.dos.clear();  // stale: resolved afresh below
    break;
  }
  Resolved r;
  bool all_found = false;
  r.host = Resolve(dos_name, r.probes, all_found);
  struct stat st;
  if (!all_found || Stat(r.host, &st, false) != 0) return r.host;
  r.kind = st.st_mode & S_IFMT;
  r.relative = IsRelative(dos_name);
  if (r.relative) {
    if (Stat(".", &st, true) != 0) return r.host;
    r.cwd_dev = st.st_dev;
    r.cwd_ino = st.st_ino;
  }
  r.dos = std::string(dos_name);
  std::string host = r.host;
  if (s.resolved.size() < kResolvedCache) {
    s.resolved.push_back(std::move(r));
  } else {
    s.resolved[s.next_slot] = std::move(r);
    s.next_slot = (s.next_slot + 1) % kResolvedCache;
  }
  return host;
}

uint32_t ResolveCacheHits() {
  return S().cache_hits;
}

bool FileExists(std::string_view name) {
  if (name.empty()) return false;
  size_t start = HasDrive(name) ? 2 : 0;
  size_t sep = name.find_last_of("\\/");
  size_t last = (sep == std::string_view::npos || sep < start) ? start : sep + 1;
  std::string_view pattern = name.substr(last);
  if (!HasWildcards(pattern)) {
    struct stat st;
    return Stat(ResolvePath(name), &st, false) == 0;
  }
  std::string dir = ResolvePath(name.substr(0, last));
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return false;
  bool found = false;
  while (dirent* e = readdir(d)) {
    std::string_view n(e->d_name);
    if (n == "." || n == "..") continue;
    if (DosMatches(pattern, n)) {
      found = true;
      break;
    }
  }
  closedir(d);
  return found;
}

int16_t Erase(std::string_view name) {
  if (HasWildcards(name)) return kFileNotFound;
  std::string path = ResolvePath(name);
  struct stat st;
  if (Stat(path, &st, false) < 0) return OpenError(errno, path);
  if (S_ISDIR(st.st_mode) || ReadOnly(st)) return kAccessDenied;
  if (Unlink(path) < 0) return OpenError(errno, path);
  return kOk;
}

// ---------------------------------------------------------------------------------------------
// Text files.

int16_t OpenTextRead(TextFile& f, std::string_view name) {
  if (f.fd >= 0) CloseText(f);  // reopening a file variable closes it first
  if (HasWildcards(name)) return kFileNotFound;
  std::string path = ResolvePath(name);
  int fd = OpenFile(path, O_RDONLY);
  if (fd < 0) return OpenError(errno, path);
  struct stat st;
  int16_t err = kOk;
  if (fstat(fd, &st) < 0) {
    err = ErrorFromErrno(errno);
  } else if (S_ISDIR(st.st_mode)) {
    err = kAccessDenied;
  }
  if (err != kOk) {
    close(fd);
    return err;
  }
  f = TextFile{fd, path, {}, 0, false, false};
  return kOk;
}

namespace {

// Makes at least one unread byte available; *avail is false at the end of the file.
int16_t Fill(TextFile& f, bool* avail) {
  if (f.pos < f.buffer.size()) {
    *avail = true;
    return kOk;
  }
  f.buffer.resize(4096);
  ssize_t n;
  do {
    n = read(f.fd, f.buffer.data(), f.buffer.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    f.buffer.clear();
    f.pos = 0;
    return ErrorFromErrno(errno, Op::kRead);
  }
  f.buffer.resize(static_cast<size_t>(n));
  f.pos = 0;
  *avail = n > 0;
  return kOk;
}

}  // namespace

int16_t ReadLine(TextFile& f, std::string& line, size_t max_length) {
  if (f.fd < 0) return kFileNotOpen;
  if (f.output) return kFileNotOpenForInput;
  std::string out;
  bool avail = false;
  for (;;) {
    if (int16_t err = Fill(f, &avail)) return err;
    if (!avail) break;
    char c = f.buffer[f.pos++];
    if (c == '\n') break;
    if (c == '\r') {
      // CR LF is one line end; a lone CR ends the line as well.
      if (int16_t err = Fill(f, &avail)) return err;
      if (avail && f.buffer[f.pos] == '\n') ++f.pos;
      break;
    }
    if (out.size() < max_length) out += c;
  }
  if (int16_t err = Fill(f, &avail)) return err;
  f.eof = !avail;
  line = std::move(out);
  return kOk;
}

int16_t CreateText(TextFile& f, std::string_view name) {
  if (f.fd >= 0) CloseText(f);
  if (HasWildcards(name)) return kFileNotFound;
  std::string path = ResolvePath(name);
  struct stat st;
  // Checked before the open, which would already truncate the file.
  if (Stat(path, &st, true) == 0 && ReadOnly(st)) return kAccessDenied;
  int fd = OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return OpenError(errno, path);
  f = TextFile{fd, path, {}, 0, false, true};
  return kOk;
}

int16_t OpenTextAppend(TextFile& f, std::string_view name) {
  if (f.fd >= 0) CloseText(f);
  if (HasWildcards(name)) return kFileNotFound;
  std::string path = ResolvePath(name);
  int fd = OpenFile(path, O_WRONLY | O_APPEND);
  if (fd < 0) return OpenError(errno, path);
  struct stat st;
  int16_t err = kOk;
  if (fstat(fd, &st) < 0) {
    err = ErrorFromErrno(errno);
  } else if (ReadOnly(st)) {
    err = kAccessDenied;
  }
  if (err != kOk) {
    close(fd);
    return err;
  }
  f = TextFile{fd, path, {}, 0, false, true};
  return kOk;
}

int16_t WriteLine(TextFile& f, std::string_view line) {
  if (f.fd < 0) return kFileNotOpen;
  if (!f.output) return kFileNotOpenForOutput;
  if (int16_t err = AskWriteFault(f.path)) return err;
  std::string data(line);
  data += '\n';
  return WriteAll(f.fd, data.data(), data.size(), -1);
}

int16_t CloseText(TextFile& f) {
  if (f.fd < 0) return kFileNotOpen;
  int16_t err = CloseFd(f.fd, f.output ? Op::kWrite : Op::kRead);
  f.fd = -1;
  f.buffer.clear();
  f.pos = 0;
  return err;
}

// ---------------------------------------------------------------------------------------------
// Record files.

namespace {

// The exclusive sharing of a record file: an open-file-description lock on the whole file, so
// that a second open (in this process or another) fails while the first one is open. Kernels
// without such locks get a flock() lock instead. Never waits.
int16_t LockExclusive(int fd) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  int r;
  do {
    r = fcntl(fd, F_OFD_SETLK, &fl);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return kOk;
  if (errno != EINVAL) return kAccessDenied;
  do {
    r = flock(fd, LOCK_EX | LOCK_NB);
  } while (r < 0 && errno == EINTR);
  return r == 0 ? kOk : kAccessDenied;
}

}  // namespace

int16_t OpenRecords(RecordFile& f, std::string_view name, uint16_t record_size) {
  if (f.fd >= 0) CloseRecords(f);
  if (record_size == 0) return kInvalidHandle;
  if (HasWildcards(name)) return kFileNotFound;
  std::string path = ResolvePath(name);
  // Never O_CREAT: the file must exist. Anything but a regular file is refused below.
  int fd = OpenFile(path, O_RDWR, 0, true);
  if (fd < 0) return OpenError(errno, path);
  struct stat st;
  int16_t err = kOk;
  if (fstat(fd, &st) < 0) {
    err = ErrorFromErrno(errno);
  } else if (!S_ISREG(st.st_mode) || ReadOnly(st)) {
    err = kAccessDenied;
  } else {
    err = LockExclusive(fd);
  }
  if (err != kOk) {
    close(fd);
    return err;
  }
  f = RecordFile{fd, path, record_size, 0};
  return kOk;
}

int16_t RecordCount(RecordFile& f, uint32_t& count) {
  if (f.fd < 0) return kFileNotOpen;
  struct stat st;
  if (fstat(f.fd, &st) < 0) return ErrorFromErrno(errno, Op::kRead);
  count = static_cast<uint32_t>(static_cast<uint64_t>(st.st_size) / f.record_size);
  return kOk;
}

int16_t SeekRecord(RecordFile& f, uint32_t index) {
  if (f.fd < 0) return kFileNotOpen;
  f.position = index;
  return kOk;
}

int16_t ReadRecord(RecordFile& f, void* buffer) {
  if (f.fd < 0) return kFileNotOpen;
  std::vector<char> data(f.record_size);
  int64_t offset = static_cast<int64_t>(f.position) * f.record_size;
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = pread(f.fd, data.data() + done, data.size() - done, offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ErrorFromErrno(errno, Op::kRead);
    if (n == 0) return kDiskReadError;  // the record is not wholly in the file
    done += static_cast<size_t>(n);
  }
  std::memcpy(buffer, data.data(), data.size());
  ++f.position;
  return kOk;
}

int16_t WriteRecord(RecordFile& f, const void* buffer) {
  if (f.fd < 0) return kFileNotOpen;
  if (int16_t err = AskWriteFault(f.path)) return err;
  int64_t offset = static_cast<int64_t>(f.position) * f.record_size;
  struct stat st;
  if (fstat(f.fd, &st) < 0) return ErrorFromErrno(errno, Op::kWrite);
  if (offset + f.record_size > st.st_size) return kDiskWriteError;  // would grow the file
  // The slot's old bytes, so that a write the kernel takes only in part can be undone.
  std::string old(f.record_size, '\0');
  size_t got = 0;
  while (got < old.size()) {
    ssize_t n = pread(f.fd, old.data() + got, old.size() - got, offset + static_cast<int64_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ErrorFromErrno(errno, Op::kRead);
    if (n == 0) return kDiskWriteError;
    got += static_cast<size_t>(n);
  }
  // One pwrite of the whole record; should the kernel take only part of it, the rest follows
  // at once. Should that fail, the part already written gets its old bytes back (that range was
  // accepted once), so the slot is never left half old, half new.
  size_t written = 0;
  int16_t err = WriteAll(f.fd, static_cast<const char*>(buffer), f.record_size, offset, &written);
  if (err != kOk && written > 0) WriteAll(f.fd, old.data(), written, offset);
  if (err == kOk) ++f.position;
  return err;
}

int16_t CloseRecords(RecordFile& f) {
  if (f.fd < 0) return kFileNotOpen;
  int16_t err = CloseFd(f.fd, Op::kWrite);
  f.fd = -1;
  return err;
}

void SetWriteFault(std::function<int16_t(const std::string& path)> fault) {
  S().write_fault = std::move(fault);
}

}  // namespace dosfile
