// Scratch directories for tests: one made current for a test's length, or one for a whole
// process (the fuzz targets), whole-file reads and writes inside them, and the environment.
#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

// A new empty directory under the system's temporary directory, current while the object
// lives; its destructor returns to the previous directory and removes the tree. Aborts when no
// directory can be made (nothing a test could do without one).
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path old_, path_;
};

// Makes <temp>/<prefix>-<pid>-XXXXXX for the rest of the process and returns its path; it is
// removed at exit, and left-overs of crashed runs of the same prefix (a crash skips the exit
// handlers) are removed first. Aborts when it cannot.
std::string ScratchForProcess(const std::string& prefix);

// Replaces the file's contents with bytes (a failure leaves what the open left).
void WriteFile(const std::filesystem::path& p, const std::string& bytes);

// The file's whole contents, "" when it cannot be read.
std::string ReadFile(const std::filesystem::path& p);

// Sets the environment variable name to value for this process; nullptr removes it.
void SetEnv(const char* name, const char* value);

}  // namespace testing_support
