// DOS names on the host: the case-insensitive look-up with its remembered resolutions, the
// directory search with DOS wildcards, and the operations on entries by name.
#include "platform/dosname.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/dosmatch.h"
#include "platform/filehandle.h"
#include "platform/fileio.h"
#include "platform/posix_calls.h"

namespace dosfile {
namespace io {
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

constexpr size_t kResolvedCache = 8;

struct State {
  std::vector<Resolved> resolved;  // at most kResolvedCache, replaced in turn
  size_t next_slot = 0;
  uint32_t cache_hits = 0;
  int notify_fd = -1;          // the watch on the resolutions' directories
  bool notify_broken = false;  // no watch here: resolutions are checked by lstat() instead
  bool no_watch = false;       // WatchNames(false): likewise, by choice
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

// kOk for a name without NUL bytes; otherwise the "not found" number the name calls for:
// kPathNotFound when the NUL is inside a directory part or the name is a directory's.
int16_t NulError(std::string_view name, bool names_directory) {
  size_t nul = name.find('\0');
  if (nul == std::string_view::npos) return kOk;
  if (names_directory || name.find_first_of("\\/", nul) != std::string_view::npos)
    return kPathNotFound;
  return kFileNotFound;
}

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
  return posixcalls::CurrentDirectoryId(dev, ino) && dev == r.cwd_dev && ino == r.cwd_ino;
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
  posixcalls::WatchClose(s.notify_fd);
  s.notify_fd = -1;
}

// A forked child shares the parent's watch: reading it would take the parent's events. The
// child starts its own.
void ForgetInChild() {
  ForgetResolutions(S());
}

// Forgets the resolutions that looked up a name matching the changed entry's in its directory.
void ApplyChange(void* context, int wd, std::string_view name) {
  for (Resolved& r : static_cast<State*>(context)->resolved) {
    if (!r.watched || r.dos.empty()) continue;
    for (size_t i = 0; i < r.wds.size(); ++i)
      if (r.wds[i] == wd && SameFolded(r.comps[i], name)) r.dos.clear();
  }
}

// Takes the watch's events without waiting and applies them (usually one read of the watch).
void CheckWatches(State& s) {
  if (s.notify_fd < 0) return;
  if (!posixcalls::WatchRead(s.notify_fd, ApplyChange, &s)) ForgetResolutions(s);
}

// Watches every directory r looked into; false when that is not possible here.
bool Watch(State& s, Resolved& r) {
  if (s.notify_broken || s.no_watch) return false;
  if (s.notify_fd < 0) {
    static const bool at_fork = pthread_atfork(nullptr, nullptr, ForgetInChild) == 0;
    s.notify_fd = at_fork ? posixcalls::WatchOpen() : -1;
    if (s.notify_fd < 0) {
      s.notify_broken = !at_fork || (errno != EMFILE && errno != ENFILE);  // else: try later
      return false;
    }
  }
  r.wds.clear();
  for (const std::string& d : r.dirs) {
    int wd = posixcalls::WatchAdd(s.notify_fd, d);
    if (wd < 0) return false;
    r.wds.push_back(wd);
  }
  return true;
}

}  // namespace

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
    if (!posixcalls::CurrentDirectoryId(r.cwd_dev, r.cwd_ino)) return l;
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

void StartNames() {
  posixcalls::WatchClose(S().notify_fd);
  S() = State();
}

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

int16_t LookupError(int err, const Lookup& l) {
  if (err == ENOENT && l.denied) return kAccessDenied;
  return err == ENOENT ? MissingError(l.path) : ErrorFromErrno(err, Op::kOther);
}

int16_t BadName(std::string_view name, bool names_directory) {
  if (int16_t err = NulError(name, names_directory)) return err;
  if (HasWildcards(name)) return names_directory ? kPathNotFound : kFileNotFound;
  return kOk;
}

}  // namespace io

using namespace io;

void WatchNames(bool on) {
  State& s = S();
  if (!on && s.notify_fd >= 0) ForgetResolutions(s);
  s.no_watch = !on;
}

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

int16_t IdentifyFile(std::string_view name, FileIdentity& id) {
  if (int16_t err = BadName(name)) return err;
  if (name.empty()) return kFileNotFound;
  Lookup l = Find(name);
  struct stat st;
  if (Stat(l.path, &st, true) < 0) return LookupError(errno, l);
  id.device = static_cast<uint64_t>(st.st_dev);
  id.inode = static_cast<uint64_t>(st.st_ino);
  return kOk;
}

std::string AbsolutePath(std::string_view name) {
  return AbsoluteHostPath(ResolvePath(name));
}

std::string AbsoluteHostPath(std::string_view host_path) {
  std::string path(host_path);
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

namespace {

// The regular files of the directory at host path (an ENOENT there is kAccessDenied when the
// look-up that found it was denied somewhere).
int16_t ListDirectory(const std::string& path, bool denied, std::vector<DirEntry>& out) {
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return denied ? kAccessDenied : kPathNotFound;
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
      found.push_back({e->d_name, static_cast<uint64_t>(st.st_size), posixcalls::ModifiedNs(st)});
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

}  // namespace

int16_t ListFiles(std::string_view dir, std::vector<DirEntry>& out) {
  if (int16_t err = BadName(dir, true)) return err;
  Lookup l = Find(dir);
  return ListDirectory(l.path.empty() ? "." : l.path, l.denied, out);
}

int16_t ListHostFiles(std::string_view host_dir, std::vector<DirEntry>& out) {
  if (host_dir.find('\0') != std::string_view::npos) return kPathNotFound;
  return ListDirectory(host_dir.empty() ? "." : std::string(host_dir), false, out);
}

int16_t RealPath(std::string_view host_path, std::string& out) {
  std::string path(host_path);
  if (path.find('\0') != std::string::npos) return kFileNotFound;
  char* real = realpath(path.empty() ? "." : path.c_str(), nullptr);
  if (real == nullptr) return HostPathError(errno, path);
  out = real;
  free(real);
  return kOk;
}

int16_t MakeOwnedDirectory(std::string_view host_path, const Ownership& o) {
  std::string path(host_path);
  if (path.empty() || path.find('\0') != std::string::npos) return kPathNotFound;
  int r;
  do {
    r = mkdir(path.c_str(), 0700);  // no wider than its owner until it has its own bits
  } while (r < 0 && errno == EINTR);
  if (r < 0) {
    int err = errno;
    struct stat st;
    if (err == EEXIST)
      return Stat(path, &st, true) == 0 && S_ISDIR(st.st_mode) ? kOk : kAccessDenied;
    return err == ENOENT ? static_cast<int16_t>(kPathNotFound) : ErrorFromErrno(err);
  }
  FileHandle dir(OpenFile(path, O_RDONLY | O_DIRECTORY, 0, true));
  if (!dir.IsOpen()) return ErrorFromErrno(errno);
  // Search for each class that may read: a directory it can read but not enter is of no use.
  uint32_t mode = o.mode & 0777;
  mode |= (mode & 0444) >> 2;
  return GiveOwnership(dir.fd, o, mode);
}

int16_t DirectoryWritable(std::string_view host_path) {
  std::string path(host_path);
  if (path.empty() || path.find('\0') != std::string::npos) return kPathNotFound;
  struct stat st;
  if (Stat(path, &st, true) < 0) {
    int16_t err = HostPathError(errno, path);
    return err == kFileNotFound ? static_cast<int16_t>(kPathNotFound) : err;
  }
  if (!S_ISDIR(st.st_mode)) return kAccessDenied;
  if (faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) < 0) return kAccessDenied;
  return kOk;
}

int16_t HostEntry(std::string_view host_path) {
  std::string path(host_path);
  if (path.empty() || path.find('\0') != std::string::npos) return kFileNotFound;
  struct stat st;
  if (Stat(path, &st, false) < 0) return HostPathError(errno, path);
  return kOk;
}

int16_t RemoveHostFile(std::string_view host_path) {
  std::string path(host_path);
  if (path.empty() || path.find('\0') != std::string::npos) return kFileNotFound;
  struct stat st;
  if (Stat(path, &st, false) < 0) return HostPathError(errno, path);
  if (S_ISDIR(st.st_mode)) return kAccessDenied;
  if (Unlink(path) < 0) return HostPathError(errno, path);
  return kOk;
}

}  // namespace dosfile
