// A scratch directory for a fuzz target: made once, removed at exit, and left-overs of crashed
// runs (whose process is gone) removed before a new one is made.
#pragma once

#include <dirent.h>
#include <ftw.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzz_scratch {

inline std::string& Made() {
  static std::string dir;
  return dir;
}

inline int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  return remove(path);
}

inline void RemoveTree(const std::string& dir) {
  nftw(dir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

inline std::string TempRoot() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

// Removes TempRoot()/<prefix>-<pid>-* of processes that no longer run (a crash skips atexit).
inline void RemoveStale(const std::string& prefix) {
  const std::string root = TempRoot();
  DIR* d = opendir(root.c_str());
  if (!d) return;
  std::vector<std::string> stale;
  const std::string pattern = prefix + "-%d-%15s";
  while (dirent* e = readdir(d)) {
    int pid = 0;
    char rest[16];
    if (std::sscanf(e->d_name, pattern.c_str(), &pid, rest) == 2 && pid > 0 && kill(pid, 0) != 0 &&
        errno == ESRCH)
      stale.push_back(root + "/" + e->d_name);
  }
  closedir(d);
  for (const std::string& s : stale) RemoveTree(s);
}

// Makes TempRoot()/<prefix>-<pid>-XXXXXX, removed again at exit; aborts when it cannot.
inline std::string Make(const std::string& prefix) {
  RemoveStale(prefix);
  std::string t = TempRoot() + "/" + prefix + "-" + std::to_string(getpid()) + "-XXXXXX";
  std::vector<char> buf(t.begin(), t.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) std::abort();
  Made() = buf.data();
  std::atexit([] {
    if (!Made().empty()) RemoveTree(Made());
  });
  return Made();
}

}  // namespace fuzz_scratch
