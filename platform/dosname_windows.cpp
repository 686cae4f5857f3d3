// DOS names on Windows: its own paths (drive letters, backslashes, no letter case), the
// directory search with DOS wildcards, and the operations on entries by name.
#include <windows.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/dosmatch.h"
#include "platform/dosname.h"
#include "platform/fileio_windows.h"
#include "platform/win_error.h"

namespace dosfile {

using namespace winio;

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// The file's attributes, or INVALID_FILE_ATTRIBUTES with the error left for LastError().
DWORD Attributes(const std::string& path) {
  return GetFileAttributesW(Wide(path).c_str());
}

// Every entry of dir (as its Windows path, "" for the current directory) but "." and "..",
// given to visit until it returns false. False when the directory cannot be listed.
template <typename Visit>
bool EachEntry(const std::string& dir, Visit visit) {
  std::string pattern = dir.empty() ? "*" : (IsSeparator(dir.back()) ? dir + "*" : dir + "\\*");
  WIN32_FIND_DATAW e;
  HANDLE h = FindFirstFileExW(Wide(pattern).c_str(), FindExInfoBasic, &e, FindExSearchNameMatch,
                              nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) return false;
  do {
    std::wstring_view n(e.cFileName);
    if (n == L"." || n == L"..") continue;
    if (!visit(e)) break;
  } while (FindNextFileW(h, &e));
  FindClose(h);
  return true;
}

// Opens an entry of any kind (a directory too) for asking about it, links followed.
HANDLE OpenEntry(const std::string& path) {
  return CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The regular files of the directory at Windows path (the current one for "").
int16_t ListDirectory(const std::string& path, std::vector<DirEntry>& out);

}  // namespace

std::string ResolvePath(std::string_view dos_name) {
  return HostPath(dos_name);
}

// Windows matches names without regard to case itself: nothing is remembered.
uint32_t ResolveCacheHits() {
  return 0;
}

bool FileExists(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  size_t start = name.size() >= 2 && name[1] == ':' ? 2 : 0;
  size_t sep = name.find_last_of("\\/");
  size_t last = (sep == std::string_view::npos || sep < start) ? start : sep + 1;
  std::string_view pattern = name.substr(last);
  if (pattern.find_first_of("*?") == std::string_view::npos)
    return Attributes(HostPath(name)) != INVALID_FILE_ATTRIBUTES;
  // Windows' own matching would take "*" for every name and match the short 8.3 names too:
  // each long name is matched the DOS way instead.
  bool found = false;
  EachEntry(HostPath(name.substr(0, last)), [&](const WIN32_FIND_DATAW& e) {
    found = io::DosMatches(pattern, Narrow(e.cFileName));
    return !found;
  });
  return found;
}

int16_t Erase(std::string_view name) {
  if (int16_t err = BadName(name)) return err;
  std::string path = HostPath(name);
  DWORD attrs = Attributes(path);
  if (attrs == INVALID_FILE_ATTRIBUTES) return LastError();
  if (attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) return kAccessDenied;
  if (!DeleteFileW(Wide(path).c_str())) return LastError();
  return kOk;
}

int16_t FindEntry(std::string_view name) {
  if (int16_t err = BadName(name)) return err;
  if (name.empty()) return kFileNotFound;
  if (Attributes(HostPath(name)) == INVALID_FILE_ATTRIBUTES) return LastError();
  return kOk;
}

std::string AbsolutePath(std::string_view name) {
  return AbsoluteHostPath(HostPath(name));
}

std::string AbsoluteHostPath(std::string_view host_path) {
  std::string path(host_path);
  std::wstring wide = Wide(path.empty() ? "." : path);
  DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  if (n == 0 || n >= full.size()) return path;
  full.resize(n);
  return Narrow(full);
}

void WatchNames(bool) {}

int16_t IdentifyFile(std::string_view name, FileIdentity& id) {
  if (int16_t err = BadName(name)) return err;
  if (name.empty()) return kFileNotFound;
  HANDLE h = OpenEntry(HostPath(name));
  if (h == INVALID_HANDLE_VALUE) return LastError();
  BY_HANDLE_FILE_INFORMATION info;
  BOOL ok = GetFileInformationByHandle(h, &info);
  int16_t err = ok ? static_cast<int16_t>(kOk) : LastError();
  CloseHandle(h);
  if (err != kOk) return err;
  id.device = info.dwVolumeSerialNumber;
  id.inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return kOk;
}

int16_t MakeDirectory(std::string_view name) {
  if (int16_t err = BadName(name, true)) return err;
  std::string path = HostPath(name);
  while (path.size() > 1 && path.back() == '\\') path.pop_back();
  if (path.empty()) return kPathNotFound;
  if (CreateDirectoryW(Wide(path).c_str(), nullptr)) return kOk;
  DWORD err = GetLastError();
  if (err == ERROR_ALREADY_EXISTS) {
    DWORD attrs = Attributes(path);
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) ? kOk
                                                                                  : kAccessDenied;
  }
  return ErrorFromWin32(err);
}

int16_t ListFiles(std::string_view dir, std::vector<DirEntry>& out) {
  if (int16_t err = BadName(dir, true)) return err;
  return ListDirectory(HostPath(dir), out);
}

int16_t ListHostFiles(std::string_view host_dir, std::vector<DirEntry>& out) {
  if (host_dir.find('\0') != std::string_view::npos) return kPathNotFound;
  return ListDirectory(HostPath(host_dir), out);
}

namespace {

int16_t ListDirectory(const std::string& path, std::vector<DirEntry>& out) {
  if (!path.empty()) {
    DWORD attrs = Attributes(path);
    if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY))
      return attrs == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_ACCESS_DENIED
                 ? kAccessDenied
                 : kPathNotFound;
  }
  std::vector<DirEntry> found;
  // Regular files only: no directories, and no links (reparse points) or devices.
  constexpr DWORD kNotRegular =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  bool listed = EachEntry(path, [&](const WIN32_FIND_DATAW& e) {
    if (e.dwFileAttributes & kNotRegular) return true;
    uint64_t size = (static_cast<uint64_t>(e.nFileSizeHigh) << 32) | e.nFileSizeLow;
    // File times count 100 ns steps from 1601; 1970 is 11644473600 s later.
    uint64_t ticks = (static_cast<uint64_t>(e.ftLastWriteTime.dwHighDateTime) << 32) |
                     e.ftLastWriteTime.dwLowDateTime;
    int64_t ns = (static_cast<int64_t>(ticks) - 116444736000000000LL) * 100;
    found.push_back({Narrow(e.cFileName), size, ns});
    return true;
  });
  if (!listed && GetLastError() != ERROR_FILE_NOT_FOUND) return LastError(Op::kRead);
  std::sort(found.begin(), found.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  out = std::move(found);
  return kOk;
}

}  // namespace

int16_t RealPath(std::string_view host_path, std::string& out) {
  std::string path(host_path);
  if (path.find('\0') != std::string::npos) return kFileNotFound;
  HANDLE h = OpenEntry(path.empty() ? "." : path);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  std::wstring real(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(h, real.data(), static_cast<DWORD>(real.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n >= real.size()) {
    real.resize(n + 1);
    n = GetFinalPathNameByHandleW(h, real.data(), static_cast<DWORD>(real.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }
  int16_t err = n == 0 || n >= real.size() ? LastError() : static_cast<int16_t>(kOk);
  CloseHandle(h);
  if (err != kOk) return err;
  real.resize(n);
  // The long-path prefix the call puts in front: \\?\C:\... and \\?\UNC\server\share\...
  std::wstring_view v(real);
  if (v.substr(0, 8) == L"\\\\?\\UNC\\")
    real = L"\\\\" + std::wstring(v.substr(8));
  else if (v.substr(0, 4) == L"\\\\?\\")
    real = std::wstring(v.substr(4));
  out = Narrow(real);
  return kOk;
}

// The directory takes the access rules (ACL) of the one it is made in: Windows has no owner,
// group and mode bits to give it.
int16_t MakeOwnedDirectory(std::string_view host_path, const Ownership&) {
  std::string path = HostPath(host_path);
  if (path.empty() || path.find('\0') != std::string::npos) return kPathNotFound;
  if (CreateDirectoryW(Wide(path).c_str(), nullptr)) return kOk;
  DWORD err = GetLastError();
  if (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS) {
    DWORD attrs = Attributes(path);
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) ? kOk
                                                                                  : kAccessDenied;
  }
  return err == ERROR_PATH_NOT_FOUND ? static_cast<int16_t>(kPathNotFound) : ErrorFromWin32(err);
}

// Whether entries may be made there is the ACL's to say: a probe file is made, and goes with
// its handle.
int16_t DirectoryWritable(std::string_view host_path) {
  std::string path = HostPath(host_path);
  if (path.empty() || path.find('\0') != std::string::npos) return kPathNotFound;
  DWORD attrs = Attributes(path);
  if (attrs == INVALID_FILE_ATTRIBUTES) {
    int16_t err = LastError();
    return err == kFileNotFound ? static_cast<int16_t>(kPathNotFound) : err;
  }
  if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) return kAccessDenied;
  std::string probe =
      path + (path.back() == '\\' ? "" : "\\") + ".~probe." + std::to_string(GetCurrentProcessId());
  HANDLE h = CreateFileW(Wide(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return kAccessDenied;
  CloseHandle(h);
  return kOk;
}

int16_t HostEntry(std::string_view host_path) {
  std::string path(host_path);
  if (path.empty() || path.find('\0') != std::string::npos) return kFileNotFound;
  if (Attributes(HostPath(path)) == INVALID_FILE_ATTRIBUTES) return LastError();
  return kOk;
}

int16_t RemoveHostFile(std::string_view host_path) {
  std::string path(host_path);
  if (path.empty() || path.find('\0') != std::string::npos) return kFileNotFound;
  path = HostPath(path);
  DWORD attrs = Attributes(path);
  if (attrs == INVALID_FILE_ATTRIBUTES) return LastError();
  if (attrs & FILE_ATTRIBUTE_DIRECTORY) return kAccessDenied;
  if (!DeleteFileW(Wide(path).c_str())) return LastError();
  return kOk;
}

}  // namespace dosfile
