// Scratch directories for tests, removed again when the test or the process is done.
#include "tests/support/scratch_dir.h"

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <dirent.h>
#include <signal.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

namespace testing_support {
namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
int getpid() {
  return _getpid();
}

// Makes <temp>/<name>XXXXXX; aborts when it cannot.
fs::path MakeUnique(const std::string& name) {
  std::random_device seed;
  std::mt19937 pick(seed());
  const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string tail;
    for (int i = 0; i < 6; ++i) tail += letters[pick() % (sizeof letters - 1)];
    fs::path p = fs::temp_directory_path() / (name + tail);
    std::error_code ec;
    if (fs::create_directory(p, ec)) return p;
  }
  std::abort();
}
#else
// Makes <temp>/<name>XXXXXX; aborts when it cannot.
fs::path MakeUnique(const std::string& name) {
  std::string templ = (fs::temp_directory_path() / (name + "XXXXXX")).string();
  if (!mkdtemp(templ.data())) std::abort();
  return templ;
}
#endif

// The directories ScratchForProcess made, removed by the exit handler.
std::vector<fs::path>& ProcessScratch() {
  static std::vector<fs::path> dirs;
  return dirs;
}

#ifdef _WIN32
// Left-overs of crashed runs stay on Windows (a process id there is soon used again).
void RemoveStale(const std::string&) {}
#else
// Removes <temp>/<prefix>-<pid>-* of processes that no longer run.
void RemoveStale(const std::string& prefix) {
  const fs::path root = fs::temp_directory_path();
  DIR* d = opendir(root.c_str());
  if (!d) return;
  std::vector<fs::path> stale;
  const std::string pattern = prefix + "-%d-%15s";
  while (dirent* e = readdir(d)) {
    int pid = 0;
    char rest[16];
    if (std::sscanf(e->d_name, pattern.c_str(), &pid, rest) == 2 && pid > 0 && kill(pid, 0) != 0 &&
        errno == ESRCH)
      stale.push_back(root / e->d_name);
  }
  closedir(d);
  std::error_code ec;
  for (const fs::path& s : stale) fs::remove_all(s, ec);
}
#endif

}  // namespace

TempDir::TempDir() : old_(fs::current_path()), path_(MakeUnique("tolvtest-")) {
  fs::current_path(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::current_path(old_, ec);
  fs::remove_all(path_, ec);
}

std::string ScratchForProcess(const std::string& prefix) {
  RemoveStale(prefix);
  if (ProcessScratch().empty()) {
    static const pid_t owner = getpid();
    std::atexit([] {
      if (getpid() != owner) return;  // a forked child's exit leaves them to the test
      std::error_code ec;
      for (const fs::path& dir : ProcessScratch()) fs::remove_all(dir, ec);
    });
  }
  ProcessScratch().push_back(MakeUnique(prefix + "-" + std::to_string(getpid()) + "-"));
  return ProcessScratch().back().string();
}

void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void SetEnv(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value ? value : "");  // an empty value removes it there
#else
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
#endif
}

}  // namespace testing_support
