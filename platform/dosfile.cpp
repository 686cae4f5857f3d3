// DOS-style files on the host: name resolution, directory search, text files, record files.
#include "platform/dosfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/host.h"

namespace dosfile {
namespace {

// A remembered resolution. It holds while the result still exists with the same kind, none of
// the exact spellings that would now win over a case-insensitive match exists, and (for a
// relative name) the current directory is the same one. Watched: every directory the
// resolution looked into is watched for entries made, renamed or removed, and an event for a
// name that matches the component looked up there forgets the resolution; otherwise the
// entries are checked with lstat() on use.
struct Resolved {
  std::string dos, host;
  mode_t kind = 0;
  std::vector<std::string> probes;
  std::vector<std::string> dirs;   // the directories looked into
  std::vector<std::string> comps;  // the component looked up in each, as spelt in the name
  std::vector<int> wds;            // each directory's watch
  bool watched = false;
  bool relative = false;
  dev_t cwd_dev = 0;
  ino_t cwd_ino = 0;
};

// What changes a resolution: an entry made, renamed or removed, or the directory itself going.
constexpr uint32_t kWatchEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                  IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

constexpr size_t kResolvedCache = 8;
// A text line ends after this many bytes whatever follows, so a file without line ends (a link
// to /dev/zero, a huge sparse file) cannot keep ReadLine busy.
constexpr size_t kMaxLineBytes = 65536;

struct State {
  std::function<int16_t(const std::string&)> write_fault;
  std::function<int16_t(const std::string&)> sync_fault;
  uint32_t syncs = 0;
  uint32_t temp_serial = 0;        // makes each temporary name of this process unique
  std::vector<Resolved> resolved;  // at most kResolvedCache, replaced in turn
  size_t next_slot = 0;
  uint32_t cache_hits = 0;
  int notify_fd = -1;          // inotify instance watching the resolutions' directories
  bool notify_broken = false;  // no inotify here: resolutions are checked by lstat() instead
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

// The kind, mode and size of an open file (st_mode and st_size only). No time stamp is asked
// for: a query of them makes the kernel stamp the next write finely, and the read after it then
// updates the access time too, which doubles the cost of each record write. -1 with errno.
int StatFd(int fd, struct stat& st) {
  struct statx sx;
  if (statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_MODE | STATX_SIZE, &sx) < 0)
    return errno == ENOSYS ? fstat(fd, &st) : -1;
  st.st_mode = sx.stx_mode;
  st.st_size = static_cast<off_t>(sx.stx_size);
  return 0;
}

// The device and inode of the current directory (statx asking for the inode alone: a full
// stat of a directory on every look-up costs as much as the append it precedes). False with
// errno on failure.
bool CurrentDirectoryId(dev_t& dev, ino_t& ino) {
  struct statx sx;
  int r;
  do {
    r = statx(AT_FDCWD, ".", 0, STATX_INO, &sx);
  } while (r < 0 && errno == EINTR);
  if (r < 0 && errno == ENOSYS) {
    struct stat st;
    if (Stat(".", &st, true) != 0) return false;
    dev = st.st_dev;
    ino = st.st_ino;
    return true;
  }
  if (r < 0) return false;
  dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  ino = static_cast<ino_t>(sx.stx_ino);
  return true;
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
// when comp exists as spelled; denied is set when dir may not be searched or listed.
std::string MatchComponent(const std::string& dir, const std::string& comp, bool& found,
                           bool& exact, bool& denied) {
  struct stat st;
  found = exact = true;
  if (Stat(Join(dir, comp), &st, false) == 0) return comp;
  found = exact = false;
  if (errno == EACCES || errno == EPERM) {
    denied = true;
    return comp;
  }
  std::string best;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) {
    if (errno == EACCES || errno == EPERM) denied = true;
    return comp;
  }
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
  if (errno == EACCES || errno == EPERM) return kAccessDenied;
  return kPathNotFound;
}

int16_t OpenError(int err, const std::string& path) {
  return err == ENOENT ? MissingError(path) : ErrorFromErrno(err, Op::kOther);
}

// A name's host path and whether looking it up met a permission failure.
struct Lookup {
  std::string path;
  bool denied = false;
};

// The number for a failed operation on a looked-up name: a missing entry behind a directory
// that could not be searched or listed is an access failure, not a missing file.
int16_t LookupError(int err, const Lookup& l) {
  if (err == ENOENT && l.denied) return kAccessDenied;
  return OpenError(err, l.path);
}

// kOk for a name without NUL bytes; otherwise the "not found" number the name calls for:
// kPathNotFound when the NUL is inside a directory part or the name is a directory's.
int16_t NulError(std::string_view name, bool names_directory) {
  size_t nul = name.find('\0');
  if (nul == std::string_view::npos) return kOk;
  if (names_directory || name.find_first_of("\\/", nul) != std::string_view::npos)
    return kPathNotFound;
  return kFileNotFound;
}

// Refusals common to every operation on one named file: a NUL byte, a wildcard.
int16_t BadName(std::string_view name, bool names_directory = false) {
  if (int16_t err = NulError(name, names_directory)) return err;
  if (HasWildcards(name)) return names_directory ? kPathNotFound : kFileNotFound;
  return kOk;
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

// Puts the file's written data on the disk (fdatasync; fsync for a directory). A kind of file
// that cannot be synced (EINVAL) counts as synced.
int16_t SyncFd(int fd, const std::string& path, bool directory = false) {
  State& s = S();
  ++s.syncs;
  if (s.sync_fault) {
    if (int16_t err = s.sync_fault(path)) return err;
  }
  int r;
  do {
    r = directory ? fsync(fd) : fdatasync(fd);
  } while (r < 0 && errno == EINTR);
  if (r < 0 && errno != EINVAL) return ErrorFromErrno(errno, Op::kWrite);
  return kOk;
}

// Reads size bytes at offset into data; kDiskReadError when the file ends first.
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

// Writes data at offset and syncs it; should either fail, the bytes written get old back (that
// range was accepted once), so the range is never left half old, half new.
int16_t WriteSynced(int fd, const std::string& path, const char* data, const std::string& old,
                    int64_t offset) {
  size_t written = 0;
  int16_t err = WriteAll(fd, data, old.size(), offset, &written);
  if (err == kOk) {
    err = SyncFd(fd, path);
    if (err != kOk) written = old.size();
  }
  if (err != kOk && written > 0) WriteAll(fd, old.data(), written, offset);
  return err;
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
  if (S().notify_fd >= 0) close(S().notify_fd);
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
std::string Resolve(std::string_view dos_name, std::vector<std::string>& probes,
                    std::vector<std::string>& dirs, std::vector<std::string>& comps,
                    bool& all_found, bool& denied) {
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
    // A component holding a NUL is never looked up: the host would see a shorter name.
    if (comp.find('\0') != std::string::npos) exists = false;
    if (exists) {
      bool found = false, exact = false;
      dirs.push_back(path.empty() ? "." : path);
      comps.push_back(comp);
      std::string match = MatchComponent(path, comp, found, exact, denied);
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

// For a relative name: the current directory is still the one it was resolved in.
bool SameDirectory(const Resolved& r) {
  if (!r.relative) return true;
  dev_t dev;
  ino_t ino;
  return CurrentDirectoryId(dev, ino) && dev == r.cwd_dev && ino == r.cwd_ino;
}

// Whether a remembered resolution still holds: a few lstat() calls, no directory reads.
bool StillHolds(const Resolved& r) {
  struct stat st;
  for (const std::string& p : r.probes)
    if (Stat(p, &st, false) == 0) return false;  // an exact spelling now exists and wins
  if (!SameDirectory(r)) return false;
  return Stat(r.host, &st, false) == 0 && (st.st_mode & S_IFMT) == r.kind;
}

// Forgets every remembered resolution and the watches on their directories.
void ForgetResolutions(State& s) {
  s.resolved.clear();
  s.next_slot = 0;
  if (s.notify_fd >= 0) close(s.notify_fd);
  s.notify_fd = -1;
}

// A forked child shares the parent's inotify instance: reading it would take the parent's
// events. The child starts its own.
void ForgetInChild() {
  ForgetResolutions(S());
}

// Forgets the resolutions that looked up a name matching the event's in its directory. False
// when the event asks to forget every one (a watched directory gone, events lost).
bool ApplyEvent(State& s, const inotify_event& ev) {
  if (ev.mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT))
    return false;
  std::string_view name = ev.len > 0 ? std::string_view(ev.name) : std::string_view();
  for (Resolved& r : s.resolved) {
    if (!r.watched || r.dos.empty()) continue;
    for (size_t i = 0; i < r.wds.size(); ++i)
      if (r.wds[i] == ev.wd && SameFolded(r.comps[i], name)) r.dos.clear();
  }
  return true;
}

// Reads the watch without waiting and applies its events: one read, unless the buffer filled.
void CheckWatches(State& s) {
  if (s.notify_fd < 0) return;
  alignas(inotify_event) char events[4096];
  for (;;) {
    ssize_t n = read(s.notify_fd, events, sizeof events);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      ForgetResolutions(s);
      return;
    }
    // The kernel pads each name so that the next event is aligned.
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      const inotify_event* ev = reinterpret_cast<const inotify_event*>(events + at);
      if (!ApplyEvent(s, *ev)) {
        ForgetResolutions(s);
        return;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
    }
    if (n + static_cast<ssize_t>(sizeof(inotify_event) + NAME_MAX + 1) <=
        static_cast<ssize_t>(sizeof events))
      return;  // room for another event was left: the queue is empty
  }
}

// Watches every directory r looked into; false when that is not possible here.
bool Watch(State& s, Resolved& r) {
  if (s.notify_broken) return false;
  if (s.notify_fd < 0) {
    static const bool at_fork = pthread_atfork(nullptr, nullptr, ForgetInChild) == 0;
    s.notify_fd = at_fork ? inotify_init1(IN_NONBLOCK | IN_CLOEXEC) : -1;
    if (s.notify_fd < 0) {
      s.notify_broken = !at_fork || (errno != EMFILE && errno != ENFILE);  // else: try later
      return false;
    }
  }
  r.wds.clear();
  for (const std::string& d : r.dirs) {
    int wd = inotify_add_watch(s.notify_fd, d.c_str(), kWatchEvents);
    if (wd < 0) return false;
    r.wds.push_back(wd);
  }
  return true;
}

// Every record access resolves the same upper-cased name, whose directories would otherwise be
// read on each one: resolutions of names that exist are remembered. A watched one costs one
// read of the watch per look-up (and a stat of "." for a relative name).
Lookup Find(std::string_view dos_name) {
  State& s = S();
  if (!s.resolved.empty()) CheckWatches(s);
  for (Resolved& r : s.resolved) {
    if (r.dos.empty() || r.dos != dos_name) continue;
    if (r.watched ? SameDirectory(r) : StillHolds(r)) {
      ++s.cache_hits;
      return {r.host, false};
    }
    r.dos.clear();  // stale: resolved afresh below
    break;
  }
  Resolved r;
  bool all_found = false;
  Lookup l;
  r.host = Resolve(dos_name, r.probes, r.dirs, r.comps, all_found, l.denied);
  l.path = r.host;
  struct stat st;
  if (!all_found || Stat(r.host, &st, false) != 0) return l;
  r.kind = st.st_mode & S_IFMT;
  r.relative = IsRelative(dos_name);
  if (r.relative) {
    if (!CurrentDirectoryId(r.cwd_dev, r.cwd_ino)) return l;
  }
  r.dos = std::string(dos_name);
  // A change between the resolution and the watch would go unseen: checked once by lstat().
  r.watched = Watch(s, r);
  if (r.watched && !StillHolds(r)) return l;
  if (s.resolved.size() < kResolvedCache) {
    s.resolved.push_back(std::move(r));
  } else {
    s.resolved[s.next_slot] = std::move(r);
    s.next_slot = (s.next_slot + 1) % kResolvedCache;
  }
  return l;
}

}  // namespace

std::string ResolvePath(std::string_view dos_name) {
  return Find(dos_name).path;
}

uint32_t ResolveCacheHits() {
  return S().cache_hits;
}

bool FileExists(std::string_view name) {
  if (name.empty() || NulError(name, false) != kOk) return false;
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
  if (int16_t err = BadName(name)) return err;
  Lookup l = Find(name);
  struct stat st;
  if (Stat(l.path, &st, false) < 0) return LookupError(errno, l);
  if (S_ISDIR(st.st_mode) || ReadOnly(st)) return kAccessDenied;
  if (Unlink(l.path) < 0) return LookupError(errno, l);
  return kOk;
}

int16_t FindEntry(std::string_view name) {
  if (int16_t err = BadName(name)) return err;
  if (name.empty()) return kFileNotFound;
  Lookup l = Find(name);
  struct stat st;
  if (Stat(l.path, &st, false) < 0) return LookupError(errno, l);
  return kOk;
}

std::string AbsolutePath(std::string_view name) {
  std::string path = ResolvePath(name);
  if (!path.empty() && path[0] == '/') return path;
  std::vector<char> cwd(4096);
  while (getcwd(cwd.data(), cwd.size()) == nullptr) {
    if (errno != ERANGE) return path;
    cwd.resize(cwd.size() * 2);
  }
  std::string abs(cwd.data());
  if (path.empty() || path == ".") return abs;
  if (path.compare(0, 2, "./") == 0) path.erase(0, 2);
  return Join(abs, path);
}

int16_t MakeDirectory(std::string_view name) {
  if (int16_t err = BadName(name, true)) return err;
  Lookup l = Find(name);
  std::string path = l.path;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) return kPathNotFound;
  int r;
  do {
    r = mkdir(path.c_str(), 0777);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return kOk;
  int err = errno;
  struct stat st;
  if (err == EEXIST) return Stat(path, &st, true) == 0 && S_ISDIR(st.st_mode) ? kOk : kAccessDenied;
  if (err == ENOENT)
    return l.denied || MissingError(path) == kAccessDenied ? kAccessDenied : kPathNotFound;
  return ErrorFromErrno(err);
}

int16_t ListFiles(std::string_view dir, std::vector<DirEntry>& out) {
  if (int16_t err = BadName(dir, true)) return err;
  Lookup l = Find(dir);
  std::string path = l.path.empty() ? "." : l.path;
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return l.denied ? kAccessDenied : kPathNotFound;
    return ErrorFromErrno(errno);
  }
  DIR* d = fdopendir(fd);
  if (d == nullptr) {
    int err = errno;
    close(fd);
    return ErrorFromErrno(err);
  }
  std::vector<DirEntry> found;
  errno = 0;
  while (dirent* e = readdir(d)) {
    struct stat st;
    // An entry removed since the listing is left out; so is anything but a regular file.
    if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
      int64_t ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
      found.push_back({e->d_name, static_cast<uint64_t>(st.st_size), ns});
    }
    errno = 0;
  }
  int err = errno;
  closedir(d);
  if (err != 0) return ErrorFromErrno(err, Op::kRead);
  std::sort(found.begin(), found.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  out = std::move(found);
  return kOk;
}

// ---------------------------------------------------------------------------------------------
// Text files.

namespace {

// Opens a name for reading, non-blocking (a FIFO without a writer must not hang the open; reads
// wait in host::WaitReadable instead). A directory is kAccessDenied.
int16_t OpenForReading(std::string_view name, int& fd_out, std::string& path_out) {
  if (int16_t err = BadName(name)) return err;
  Lookup l = Find(name);
  int fd = OpenFile(l.path, O_RDONLY, 0, true);
  if (fd < 0) return LookupError(errno, l);
  struct stat st;
  int16_t err = kOk;
  if (StatFd(fd, st) < 0) {
    err = ErrorFromErrno(errno);
  } else if (S_ISDIR(st.st_mode)) {
    err = kAccessDenied;
  }
  if (err != kOk) {
    close(fd);
    return err;
  }
  fd_out = fd;
  path_out = std::move(l.path);
  return kOk;
}

// One read of up to size bytes; waits (host::WaitReadable) while a FIFO or device has nothing
// yet. 0 at the end of the file, -1 with errno on failure.
ssize_t ReadSome(int fd, char* data, size_t size) {
  for (;;) {
    ssize_t n = read(fd, data, size);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    host::WaitReadable(fd, -1);
  }
}

}  // namespace

int16_t ReadWholeFile(std::string_view name, std::string& bytes, size_t max_bytes) {
  int fd = -1;
  std::string path;
  if (int16_t err = OpenForReading(name, fd, path)) return err;
  std::string data;
  int16_t err = kOk;
  char chunk[65536];
  for (;;) {
    ssize_t n = ReadSome(fd, chunk, sizeof chunk);
    if (n < 0) {
      err = ErrorFromErrno(errno, Op::kRead);
      break;
    }
    if (n == 0) break;
    if (data.size() + static_cast<size_t>(n) > max_bytes) {
      err = kDiskReadError;  // larger than the caller takes
      break;
    }
    data.append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  if (err == kOk) bytes = std::move(data);
  return err;
}

int16_t WriteFileAtomic(std::string_view name, std::string_view bytes) {
  if (int16_t err = BadName(name)) return err;
  Lookup l = Find(name);
  std::string target = l.path;
  if (target.empty() || target.back() == '/') return kAccessDenied;
  mode_t mode = 0666;
  bool keep_mode = false;
  struct stat st;
  if (Stat(target, &st, false) == 0 && S_ISLNK(st.st_mode)) {
    // Replace the file the link names, not the link.
    char* real = realpath(target.c_str(), nullptr);
    if (real == nullptr) return LookupError(errno, l);
    target = real;
    free(real);
  }
  if (Stat(target, &st, true) == 0) {
    if (!S_ISREG(st.st_mode) || ReadOnly(st)) return kAccessDenied;
    mode = st.st_mode & 07777;
    keep_mode = true;
  } else if (errno != ENOENT) {
    return ErrorFromErrno(errno);
  }
  size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp =
        Join(slash == std::string::npos ? "" : dir, ".~" + base + "." + std::to_string(getpid()) +
                                                        "." + std::to_string(S().temp_serial++));
    fd = OpenFile(temp, O_WRONLY | O_CREAT | O_EXCL, 0666, true);  // a new regular file
    if (fd < 0 && errno != EEXIST) return LookupError(errno, l);
  }
  if (fd < 0) return kAccessDenied;
  int16_t err = AskWriteFault(target);
  if (err == kOk && keep_mode && fchmod(fd, mode) < 0) err = ErrorFromErrno(errno, Op::kWrite);
  if (err == kOk) err = WriteAll(fd, bytes.data(), bytes.size(), -1);
  if (err == kOk) err = SyncFd(fd, target);
  int16_t closed = CloseFd(fd, Op::kWrite);
  if (err == kOk) err = closed;
  if (err == kOk && rename(temp.c_str(), target.c_str()) < 0) err = ErrorFromErrno(errno);
  if (err != kOk) {
    Unlink(temp);
    return err;
  }
  int dfd = OpenFile(dir, O_RDONLY | O_DIRECTORY, 0, true);
  if (dfd < 0) return ErrorFromErrno(errno, Op::kWrite);
  err = SyncFd(dfd, dir, true);
  close(dfd);
  return err;
}

int16_t OpenTextRead(TextFile& f, std::string_view name) {
  if (f.fd >= 0) CloseText(f);  // reopening a file variable closes it first
  int fd = -1;
  std::string path;
  if (int16_t err = OpenForReading(name, fd, path)) return err;
  f = TextFile{fd, path, {}, 0, false, false};
  return kOk;
}

namespace {

// Makes at least one unread byte available; *avail is false at the end of the file. Without
// wait, a FIFO or device that has nothing yet is not waited on: *avail is false and *pending
// true then.
int16_t Fill(TextFile& f, bool* avail, bool wait = true, bool* pending = nullptr) {
  if (pending) *pending = false;
  if (f.pos < f.buffer.size()) {
    *avail = true;
    return kOk;
  }
  f.buffer.resize(4096);
  ssize_t n;
  if (wait) {
    n = ReadSome(f.fd, f.buffer.data(), f.buffer.size());
  } else {
    do {
      n = read(f.fd, f.buffer.data(), f.buffer.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      f.buffer.clear();
      f.pos = 0;
      *avail = false;
      if (pending) *pending = true;
      return kOk;
    }
  }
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
  for (size_t taken = 0; taken < kMaxLineBytes; ++taken) {
    if (int16_t err = Fill(f, &avail)) return err;
    if (!avail) break;
    char c = f.buffer[f.pos++];
    if (c == '\n') break;
    if (c == '\r') {
      // CR LF is one line end; a lone CR ends the line as well. The look-ahead here and for
      // eof below never waits: a writer that sends one line and keeps the FIFO open has given
      // the line.
      if (int16_t err = Fill(f, &avail, false)) return err;
      if (avail && f.buffer[f.pos] == '\n') ++f.pos;
      break;
    }
    if (out.size() < max_length) out += c;
  }
  bool pending = false;
  if (int16_t err = Fill(f, &avail, false, &pending)) return err;
  f.eof = !avail && !pending;
  line = std::move(out);
  return kOk;
}

int16_t CreateText(TextFile& f, std::string_view name) {
  if (f.fd >= 0) CloseText(f);
  if (int16_t err = BadName(name)) return err;
  Lookup l = Find(name);
  struct stat st;
  // Checked before the open, which would already truncate the file.
  if (Stat(l.path, &st, true) == 0 && ReadOnly(st)) return kAccessDenied;
  int fd = OpenFile(l.path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return LookupError(errno, l);
  f = TextFile{fd, l.path, {}, 0, false, true};
  return kOk;
}

int16_t OpenTextAppend(TextFile& f, std::string_view name) {
  if (f.fd >= 0) CloseText(f);
  if (int16_t err = BadName(name)) return err;
  Lookup l = Find(name);
  const std::string& path = l.path;
  int fd = OpenFile(path, O_WRONLY | O_APPEND, 0, true);
  if (fd < 0) return LookupError(errno, l);
  struct stat st;
  int16_t err = kOk;
  if (StatFd(fd, st) < 0) {
    err = ErrorFromErrno(errno);
  } else if (ReadOnly(st)) {
    err = kAccessDenied;
  } else if (!S_ISREG(st.st_mode)) {
    // A FIFO or device is written blocking; on a regular file the flag has no effect.
    int fl = fcntl(fd, F_GETFL);
    if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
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

// How often, and how far apart, a lock held by another process is tried again: about 2 s in all,
// so that two accesses meeting in the same moment both succeed.
constexpr int kLockTries = 100;
constexpr int32_t kLockRetryMs = 20;

// The exclusive sharing of a record file: an open-file-description lock on the whole file, so
// that a second open (in this process or another) fails while the first one is open. Kernels
// without such locks get a flock() lock instead. Never waits; held is true when the failure is
// someone else's lock (not, say, a file system without locks).
int16_t TryLockExclusive(int fd, bool& held) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  int r;
  do {
    r = fcntl(fd, F_OFD_SETLK, &fl);
  } while (r < 0 && errno == EINTR);
  if (r < 0 && errno == EINVAL) {
    do {
      r = flock(fd, LOCK_EX | LOCK_NB);
    } while (r < 0 && errno == EINTR);
  }
  if (r == 0) return kOk;
  held = errno == EAGAIN || errno == EACCES || errno == EWOULDBLOCK;
  return kAccessDenied;
}

// TryLockExclusive, tried again while someone else holds the lock; the pauses go through the
// host so that a termination signal still ends the program meanwhile.
int16_t LockExclusive(int fd) {
  bool held = false;
  int16_t err = TryLockExclusive(fd, held);
  for (int i = 1; i < kLockTries && err != kOk && held; ++i) {
    host::WaitReadable(-1, kLockRetryMs);
    err = TryLockExclusive(fd, held);
  }
  return err;
}

}  // namespace

int16_t OpenRecords(RecordFile& f, std::string_view name, uint16_t record_size) {
  if (f.fd >= 0) CloseRecords(f);
  if (record_size == 0) return kInvalidHandle;
  if (int16_t err = BadName(name)) return err;
  Lookup l = Find(name);
  const std::string& path = l.path;
  // Never O_CREAT: the file must exist. Anything but a regular file is refused below.
  int fd = OpenFile(path, O_RDWR, 0, true);
  if (fd < 0) return LookupError(errno, l);
  struct stat st;
  int16_t err = kOk;
  if (StatFd(fd, st) < 0) {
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
  f = RecordFile{};
  f.fd = fd;
  f.path = std::move(l.path);
  f.record_size = record_size;
  f.size = static_cast<uint64_t>(st.st_size);
  return kOk;
}

int16_t RecordCount(RecordFile& f, uint32_t& count) {
  if (f.fd < 0) return kFileNotOpen;
  count = static_cast<uint32_t>(f.size / f.record_size);
  return kOk;
}

int16_t SeekRecord(RecordFile& f, uint32_t index) {
  if (f.fd < 0) return kFileNotOpen;
  f.position = index;
  return kOk;
}

int16_t ReadRecord(RecordFile& f, void* buffer) {
  if (f.fd < 0) return kFileNotOpen;
  // Read straight into the remembered copy (its buffer reused from one record to the next).
  f.has_last = false;
  std::string& data = f.last;
  data.resize(f.record_size);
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
  f.last_index = f.position;
  f.has_last = true;
  ++f.position;
  return kOk;
}

int16_t WriteRecord(RecordFile& f, const void* buffer) {
  if (f.fd < 0) return kFileNotOpen;
  if (int16_t err = AskWriteFault(f.path)) return err;
  uint64_t offset = static_cast<uint64_t>(f.position) * f.record_size;
  if (offset + f.record_size > f.size) return kDiskWriteError;  // would grow the file
  // The slot's old bytes, so that a write the kernel takes only in part, or whose sync fails,
  // can be undone.
  std::string old;
  if (f.has_last && f.last_index == f.position) {
    old = std::move(f.last);
  } else {
    old.assign(f.record_size, '\0');
    if (int16_t err = ReadAt(f.fd, old.data(), old.size(), static_cast<int64_t>(offset)))
      return err == kDiskReadError ? static_cast<int16_t>(kDiskWriteError) : err;
  }
  f.has_last = false;
  // One pwrite of the whole record; should the kernel take only part of it, the rest follows
  // at once.
  const char* bytes = static_cast<const char*>(buffer);
  int16_t err = WriteSynced(f.fd, f.path, bytes, old, static_cast<int64_t>(offset));
  if (err != kOk) return err;
  f.last.assign(bytes, f.record_size);
  f.last_index = f.position;
  f.has_last = true;
  ++f.position;
  return kOk;
}

int16_t ReadAllBytes(RecordFile& f, std::string& bytes) {
  if (f.fd < 0) return kFileNotOpen;
  std::string data;
  char chunk[65536];
  for (;;) {
    ssize_t n = pread(f.fd, chunk, sizeof chunk, static_cast<off_t>(data.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ErrorFromErrno(errno, Op::kRead);
    if (n == 0) break;
    data.append(chunk, static_cast<size_t>(n));
  }
  bytes = std::move(data);
  return kOk;
}

int16_t WriteAllBytes(RecordFile& f, std::string_view bytes) {
  if (f.fd < 0) return kFileNotOpen;
  if (int16_t err = AskWriteFault(f.path)) return err;
  if (f.size != bytes.size()) return kDiskWriteError;
  std::string old(bytes.size(), '\0');
  if (int16_t err = ReadAt(f.fd, old.data(), old.size(), 0))
    return err == kDiskReadError ? static_cast<int16_t>(kDiskWriteError) : err;
  f.has_last = false;
  return WriteSynced(f.fd, f.path, bytes.data(), old, 0);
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

void SetSyncFault(std::function<int16_t(const std::string& path)> fault) {
  S().sync_fault = std::move(fault);
}

uint32_t SyncCount() {
  return S().syncs;
}

}  // namespace dosfile
