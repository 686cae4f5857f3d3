// Fuzz target: DOS file-name resolution and directory search on arbitrary names.
//
// Runs in a scratch tree made once (mixed-case names, a directory, symbolic links, a read-only
// file), with its work/ directory current. For each name: ResolvePath keeps the components of
// the name (either separator, repeated ones counting once), matching existing ones only by
// case and keeping the spelling from the first missing one on; FileExists agrees with a
// directory search by the DOS rules, and FindEntry with FileExists; a name holding a NUL is
// never found; and nothing is created, removed or left open.
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dosfile.h"
#include "tests/support/scratch_dir.h"

namespace {

std::string base_dir;   // the scratch tree
std::string work_dir;   // current directory, base_dir/work
std::string start_dir;  // the driver's own current directory, restored after each input
std::string tree_at_start;

[[noreturn]] void Fail(const char* what, std::string_view name, const std::string& detail) {
  std::fprintf(stderr, "fuzz check failed: %s\nname: \"", what);
  for (unsigned char c : name) std::fprintf(stderr, c >= 32 && c < 127 ? "%c" : "\\x%02x", c);
  std::fprintf(stderr, "\"\n%s\n", detail.c_str());
  std::abort();
}

void MakeFile(const std::string& path, mode_t mode = 0644) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
  if (fd < 0 || write(fd, "x", 1) != 1 || close(fd) != 0) std::abort();
}

void MakeTree() {
  base_dir = testing_support::ScratchForProcess("tolvanik-fuzz");
  work_dir = base_dir + "/work";
  const std::string w = work_dir + "/";
  if (mkdir(work_dir.c_str(), 0755) != 0) std::abort();
  for (const char* f : {"Readme.TXT", "readme.txt", "README.TXT.bak", "noext", ".hidden", "a.b.c",
                        "sp ace.txt", "X", "x.", "~tilde.$$$"})
    MakeFile(w + f);
  MakeFile(w + "ro.txt", 0444);
  for (const char* d : {"DATA", "Data2", "DATA/Sub.Dir", "data2/", "empty"})
    mkdir((w + d).c_str(), 0755);
  for (const char* f : {"DATA/HALVORNE.DAT", "DATA/halvorne.dax", "DATA/Sub.Dir/x"})
    MakeFile(w + f);
  MakeFile(base_dir + "/outside.txt");
  if (symlink("loop", (w + "loop").c_str()) != 0 || symlink("..", (w + "up").c_str()) != 0 ||
      symlink("nowhere", (w + "dangling").c_str()) != 0 ||
      symlink("DATA", (w + "data.lnk").c_str()) != 0)
    std::abort();
}

std::string* walk_out;
int Visit(const char* path, const struct stat* st, int, struct FTW*) {
  *walk_out += std::string(path) + " " + std::to_string(st->st_mode) + " " +
               std::to_string(st->st_size) + " " + std::to_string(st->st_mtim.tv_nsec) + "\n";
  return 0;
}

// Every entry of the scratch tree with its mode, size and time (links not followed).
std::string Tree() {
  std::string out;
  walk_out = &out;
  nftw(base_dir.c_str(), Visit, 16, FTW_PHYS);
  return out;
}

// The lowest free descriptor: it moves when a descriptor is left open.
int FreeFd() {
  int fd = open("/dev/null", O_RDONLY);
  if (fd >= 0) close(fd);
  return fd;
}

bool Sep(char c) {
  return c == '/' || c == '\\';
}
char Fold(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}
bool FoldEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}
bool HasDrive(std::string_view s) {
  return s.size() >= 2 && s[1] == ':' &&
         ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}
std::vector<std::string> Split(std::string_view s, bool (*sep)(char)) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    if (sep(s[i])) {
      ++i;
      continue;
    }
    size_t e = i;
    while (e < s.size() && !sep(s[e])) ++e;
    out.emplace_back(s.substr(i, e - i));
    i = e;
  }
  return out;
}
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// One part of a DOS pattern: * any run, ? one character or nothing once the part is used up.
bool PartMatch(std::string_view p, std::string_view s, std::vector<signed char>& memo, size_t w) {
  signed char& m = memo[p.size() * w + s.size()];
  if (m >= 0) return m;
  bool r;
  if (p.empty())
    r = s.empty();
  else if (p[0] == '*')
    r = PartMatch(p.substr(1), s, memo, w) || (!s.empty() && PartMatch(p, s.substr(1), memo, w));
  else if (p[0] == '?')
    r = PartMatch(p.substr(1), s.empty() ? s : s.substr(1), memo, w);
  else
    r = !s.empty() && Fold(p[0]) == Fold(s[0]) && PartMatch(p.substr(1), s.substr(1), memo, w);
  m = r;
  return r;
}
bool PartMatch(std::string_view p, std::string_view s) {
  std::vector<signed char> memo((p.size() + 1) * (s.size() + 1), -1);
  return PartMatch(p, s, memo, s.size() + 1);
}
bool DosMatch(std::string_view pattern, std::string_view name) {
  size_t pd = pattern.rfind('.'), nd = name.rfind('.');
  std::string_view pn = pattern.substr(0, pd), nn = name.substr(0, nd);
  std::string_view pe = pd == std::string_view::npos ? "" : pattern.substr(pd + 1);
  std::string_view ne = nd == std::string_view::npos ? "" : name.substr(nd + 1);
  return PartMatch(pn, nn) && PartMatch(pe, ne);
}

void CheckResolve(std::string_view name) {
  const std::string r = dosfile::ResolvePath(name);
  if (dosfile::ResolvePath(name) != r) Fail("ResolvePath is not repeatable", name, r);
  std::string_view rest = name;
  bool drive = HasDrive(rest);
  if (drive) rest.remove_prefix(2);
  bool absolute = !rest.empty() && Sep(rest[0]);
  std::vector<std::string> want = Split(rest, Sep);
  if (want.empty()) {
    std::string expect = absolute ? "/" : (drive ? "." : "");
    if (r != expect) Fail("a name without components", name, r);
    return;
  }
  if (absolute != (!r.empty() && r[0] == '/')) Fail("absolute or relative changed", name, r);
  bool trailing = Sep(rest.back());
  if (trailing != (r.back() == '/')) Fail("trailing separator", name, r);
  std::vector<std::string> got = Split(r, [](char c) { return c == '/'; });
  if (got.size() != want.size()) Fail("components lost or added", name, r);
  // Spelling: kept, or an existing entry of another letter case (the exact one missing, and
  // the first such entry in byte order); kept from the first missing component on.
  bool nul = name.find('\0') != std::string_view::npos;  // looked up no further
  std::string dir = absolute ? "/" : "";
  bool missing = false;
  for (size_t k = 0; k < want.size(); ++k) {
    if (!FoldEqual(got[k], want[k])) Fail("component not matched by case", name, r);
    std::string at = dir.empty() ? got[k] : (dir.back() == '/' ? dir : dir + "/") + got[k];
    if (got[k] != want[k] && !nul) {
      if (missing) Fail("spelling changed after a missing component", name, r);
      std::string exact = (dir.empty() ? "" : (dir.back() == '/' ? dir : dir + "/")) + want[k];
      if (!Exists(at)) Fail("respelt to an entry that does not exist", name, r);
      if (Exists(exact)) Fail("an exact match exists but another spelling won", name, r);
      if (DIR* d = opendir(dir.empty() ? "." : dir.c_str())) {
        while (dirent* e = readdir(d))
          if (FoldEqual(e->d_name, want[k]) && std::string(e->d_name) < got[k])
            Fail("not the first match in byte order", name, r + " before " + e->d_name);
        closedir(d);
      }
    }
    if (!nul && !Exists(at)) missing = true;
    dir = at;
  }
}

void CheckExists(std::string_view name) {
  bool got = dosfile::FileExists(name);
  if (name.empty()) {
    if (got) Fail("the empty name exists", name, "");
    return;
  }
  size_t start = HasDrive(name) ? 2 : 0;
  size_t sep = name.find_last_of("\\/");
  size_t last = sep == std::string_view::npos || sep < start ? start : sep + 1;
  std::string_view pattern = name.substr(last);
  bool want = false;
  const bool nul = name.find('\0') != std::string_view::npos;  // never looked up
  const bool wild = pattern.find_first_of("*?") != std::string_view::npos;
  if (nul) {
    want = false;
  } else if (!wild) {
    want = Exists(dosfile::ResolvePath(name));
  } else {
    std::string dir = dosfile::ResolvePath(name.substr(0, last));
    if (DIR* d = opendir(dir.empty() ? "." : dir.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string_view n = e->d_name;
        if (n != "." && n != ".." && DosMatch(pattern, n)) {
          want = true;
          break;
        }
      }
      closedir(d);
    }
  }
  if (got != want)
    Fail(got ? "FileExists found what the search does not" : "FileExists missed an entry", name,
         "");
  // The look-up agrees (the scratch tree may be read throughout: never access denied).
  if (!wild && name.find_first_of("*?") == std::string_view::npos) {
    int16_t found = dosfile::FindEntry(name);
    if ((found == dosfile::kOk) != want)
      Fail("FindEntry and FileExists disagree", name, std::to_string(found));
    if (found != dosfile::kOk && found != dosfile::kFileNotFound && found != dosfile::kPathNotFound)
      Fail("FindEntry gave another number", name, std::to_string(found));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) std::abort();
  start_dir = cwd;
  MakeTree();
  tree_at_start = Tree();
  dosfile::Start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view name(reinterpret_cast<const char*>(data), size);
  // The driver reads its corpus by relative names: the scratch directory is current only
  // while one name is tried.
  if (chdir(work_dir.c_str()) != 0) std::abort();
  const int free_fd = FreeFd();
  CheckResolve(name);
  CheckExists(name);
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd) || work_dir != cwd) Fail("the current directory changed", name, "");
  // The layer keeps one descriptor on purpose (the watch on remembered names' directories):
  // Start() lets it go, and anything still open after that leaked.
  dosfile::Start();
  if (FreeFd() != free_fd) Fail("a descriptor was left open", name, "");
  if (Tree() != tree_at_start) Fail("the scratch tree changed", name, Tree());
  if (chdir(start_dir.c_str()) != 0) std::abort();
  return 0;
}
