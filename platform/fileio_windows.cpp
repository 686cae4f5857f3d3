// The Windows host's file calls: names as UTF-16 paths, handles behind descriptors, and those
// of fileos.h beneath the record and text file logic.
#include "platform/fileio_windows.h"

#include <io.h>

#include <cerrno>
#include <utility>

#include "platform/dosfile.h"
#include "platform/filecommon.h"
#include "platform/filehandle.h"
#include "platform/fileos.h"
#include "platform/win_error.h"

static_assert(ERROR_SHARING_VIOLATION == 32 && ERROR_LOCK_VIOLATION == 33 && ERROR_DISK_FULL == 112,
              "win_error.cpp's table holds Windows' own codes");

namespace dosfile {
namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool HasWildcards(std::string_view s) {
  return s.find_first_of("*?") != std::string_view::npos;
}

}  // namespace

void Start() {
  common::Start();
}

void FileHandle::Drop() {
  if (fd >= 0) _close(fd);  // an owner that wants the close's code closes explicitly
  fd = -1;
}

namespace winio {

std::wstring Wide(std::string_view name) {
  if (name.empty()) return {};
  const int size = static_cast<int>(name.size());
  UINT page = CP_UTF8;
  DWORD flags = MB_ERR_INVALID_CHARS;
  int n = MultiByteToWideChar(page, flags, name.data(), size, nullptr, 0);
  if (n <= 0) {
    page = CP_OEMCP;
    flags = 0;
    n = MultiByteToWideChar(page, flags, name.data(), size, nullptr, 0);
  }
  std::wstring w(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(page, flags, name.data(), size, w.data(), n);
  return w;
}

std::string Narrow(std::wstring_view name) {
  if (name.empty()) return {};
  const int size = static_cast<int>(name.size());
  int n = WideCharToMultiByte(CP_UTF8, 0, name.data(), size, nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, name.data(), size, s.data(), n, nullptr, nullptr);
  return s;
}

std::string HostPath(std::string_view dos_name) {
  std::string path;
  path.reserve(dos_name.size());
  size_t i = 0;
  if (dos_name.size() >= 2 && IsSeparator(dos_name[0]) && IsSeparator(dos_name[1])) {
    path = "\\\\";
    i = 2;
  }
  for (; i < dos_name.size(); ++i) {
    char c = dos_name[i];
    if (!IsSeparator(c)) {
      path += c;
    } else if (path.empty() || path.back() != '\\') {
      path += '\\';
    }
  }
  return path;
}

int16_t BadName(std::string_view name, bool names_directory) {
  size_t nul = name.find('\0');
  if (nul != std::string_view::npos) {
    if (names_directory || name.find_first_of("\\/", nul) != std::string_view::npos)
      return kPathNotFound;
    return kFileNotFound;
  }
  if (HasWildcards(name)) return names_directory ? kPathNotFound : kFileNotFound;
  return kOk;
}

int16_t LastError(Op op) {
  return ErrorFromWin32(GetLastError(), op);
}

int Adopt(HANDLE h) {
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), 0);
  if (fd < 0) CloseHandle(h);
  return fd;
}

HANDLE Handle(int fd) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

}  // namespace winio

namespace os {

using namespace winio;

namespace {

// Shared with every other reader and writer, the game included; a replace of the file by its
// name (WriteFileAtomic) is allowed meanwhile, as on the POSIX host.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Windows' locks are mandatory: a lock over the records would make the game's own reads and
// writes of them fail. The lock is one byte far past any file's end instead, a token that
// another TOLVANIK (or any tool taking the same token) is refused while the game's I/O goes on,
// as the POSIX host's advisory lock leaves it.
constexpr uint64_t kLockTokenOffset = 0x7FFFFFFF00000000ull;

OVERLAPPED At(uint64_t at) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
  o.OffsetHigh = static_cast<DWORD>(at >> 32);
  return o;
}

// One call's worth: Windows takes at most 4 GiB less one in a single read or write.
DWORD Chunk(size_t left) {
  return static_cast<DWORD>(left > 0x40000000u ? 0x40000000u : left);
}

// Opens path with CreateFileW into out (a descriptor owning the handle). For writing, an
// existing file with the read-only attribute is refused before the open could truncate it,
// whoever runs us (root under Wine could write it all the same).
int16_t Open(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags,
             FileHandle& out) {
  if (access != GENERIC_READ) {
    DWORD attrs = GetFileAttributesW(Wide(path).c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY)) return kAccessDenied;
  }
  HANDLE h = CreateFileW(Wide(path).c_str(), access, share, nullptr, disposition, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  int fd = Adopt(h);
  if (fd < 0) return kTooManyOpenFiles;
  out = FileHandle(fd);
  return kOk;
}

// The Windows path of a DOS name, after the refusals every open makes.
int16_t NamedPath(std::string_view name, std::string& path) {
  if (int16_t err = BadName(name)) return err;
  path = HostPath(name);
  return path.empty() ? static_cast<int16_t>(kFileNotFound) : static_cast<int16_t>(kOk);
}

}  // namespace

int16_t WriteAt(int fd, const char* data, size_t size, int64_t offset, size_t* written) {
  HANDLE h = Handle(fd);
  size_t done = 0;
  if (written) *written = 0;
  while (done < size) {
    // Offset all ones: at the end of the file, as a handle opened for appending would.
    OVERLAPPED o = At(offset < 0 ? ~0ull : static_cast<uint64_t>(offset) + done);
    DWORD n = 0;
    if (!WriteFile(h, data + done, Chunk(size - done), &n, &o)) return LastError(Op::kWrite);
    if (n == 0) return kDiskWriteError;
    done += n;
    if (written) *written = done;
  }
  return kOk;
}

int16_t ReadSomeAt(int fd, char* data, size_t size, int64_t offset, size_t& got) {
  got = 0;
  OVERLAPPED o = At(static_cast<uint64_t>(offset));
  DWORD n = 0;
  if (!ReadFile(Handle(fd), data, Chunk(size), &n, &o)) {
    if (GetLastError() == ERROR_HANDLE_EOF) return kOk;
    return LastError(Op::kRead);
  }
  got = n;
  return kOk;
}

int16_t ReadAt(int fd, char* data, size_t size, int64_t offset) {
  size_t done = 0;
  while (done < size) {
    size_t got = 0;
    if (int16_t err =
            ReadSomeAt(fd, data + done, size - done, offset + static_cast<int64_t>(done), got))
      return err;
    if (got == 0) return kDiskReadError;
    done += got;
  }
  return kOk;
}

// Reads here always wait: a pipe or the console gives what it has, or its end.
int16_t ReadNext(int fd, char* data, size_t size, bool, size_t& got, bool& pending) {
  DWORD n = 0;
  got = 0;
  pending = false;
  if (!ReadFile(Handle(fd), data, Chunk(size), &n, nullptr)) {
    if (GetLastError() == ERROR_HANDLE_EOF || GetLastError() == ERROR_BROKEN_PIPE) return kOk;
    return LastError(Op::kRead);
  }
  got = n;
  return kOk;
}

int16_t Sync(int fd, const std::string& path) {
  if (int16_t err = common::CountSync(path)) return err;
  if (!FlushFileBuffers(Handle(fd))) return LastError(Op::kWrite);
  return kOk;
}

int16_t Resize(int fd, uint64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFileInformationByHandle(Handle(fd), FileEndOfFileInfo, &end, sizeof end))
    return LastError(Op::kWrite);
  return kOk;
}

int16_t Close(int fd, Op op) {
  if (_close(fd) != 0) return ErrorFromErrno(errno, op);
  return kOk;
}

int16_t AppendOnce(int fd, const char* data, size_t size, size_t& written) {
  OVERLAPPED o = At(~0ull);  // at the end, in one call
  DWORD n = 0;
  BOOL ok = WriteFile(Handle(fd), data, Chunk(size), &n, &o);
  written = n;
  if (!ok) return LastError(Op::kWrite);
  return kOk;
}

// The append left the file's position at its end; a file that has grown past it since was
// appended to by another writer, and keeps what it has.
void CutBack(int fd, size_t n) {
  HANDLE h = Handle(fd);
  LARGE_INTEGER zero{}, at{}, size{};
  if (!SetFilePointerEx(h, zero, &at, FILE_CURRENT) || !GetFileSizeEx(h, &size)) return;
  if (at.QuadPart != size.QuadPart || at.QuadPart < static_cast<LONGLONG>(n)) return;
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = at.QuadPart - static_cast<LONGLONG>(n);
  SetFileInformationByHandle(h, FileEndOfFileInfo, &end, sizeof end);
}

int16_t OwnershipOf(int fd, Ownership& o) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(Handle(fd), &info)) return LastError();
  o = Ownership{0, 0, (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444u : 0666u};
  return kOk;
}

// A file takes the access rules (ACL) of the directory it is made in.
int16_t GiveOwnership(int, const Ownership&, uint32_t) {
  return kOk;
}

// ReplaceFileW keeps the replaced file's attributes and access rules.
int16_t GiveMode(int, uint32_t) {
  return kOk;
}

int16_t TryLock(int fd, bool& held) {
  OVERLAPPED o = At(kLockTokenOffset);
  if (LockFileEx(Handle(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &o))
    return kOk;
  DWORD err = GetLastError();
  held = err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING;
  return kAccessDenied;
}

void Unlock(int fd) {
  OVERLAPPED o = At(kLockTokenOffset);
  UnlockFileEx(Handle(fd), 0, 1, 0, &o);
}

int16_t OpenRecordFile(std::string_view name, FileHandle& out, std::string& path, uint64_t& size) {
  std::string found;
  if (int16_t err = NamedPath(name, found)) return err;
  // Shared for reading and writing: the game keeps the file open beside us. Never created.
  FileHandle file;
  if (int16_t err = Open(found, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, file))
    return err;
  HANDLE h = Handle(file.fd);
  if (GetFileType(h) != FILE_TYPE_DISK) return kAccessDenied;  // a device (CON, NUL, a pipe)
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return LastError();
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return kAccessDenied;
  LARGE_INTEGER bytes;
  if (!GetFileSizeEx(h, &bytes)) return LastError();
  size = static_cast<uint64_t>(bytes.QuadPart);
  out = std::move(file);
  path = std::move(found);
  return kOk;
}

// Windows refuses to open a directory so: kAccessDenied.
int16_t OpenForReading(std::string_view name, FileHandle& out, std::string& path) {
  std::string found;
  if (int16_t err = NamedPath(name, found)) return err;
  if (int16_t err =
          Open(found, GENERIC_READ, kShareAll, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, out))
    return err;
  path = std::move(found);
  return kOk;
}

int16_t CreateForWriting(std::string_view name, FileHandle& out, std::string& path) {
  std::string found;
  if (int16_t err = NamedPath(name, found)) return err;
  if (int16_t err =
          Open(found, GENERIC_WRITE, kShareAll, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, out))
    return err;
  path = std::move(found);
  return kOk;
}

int16_t OpenForAppending(std::string_view name, FileHandle& out, std::string& path) {
  std::string found;
  if (int16_t err = NamedPath(name, found)) return err;
  if (int16_t err =
          Open(found, FILE_APPEND_DATA, kShareAll, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, out))
    return err;
  path = std::move(found);
  return kOk;
}

int16_t OpenRegular(const std::string& host_path, FileHandle& out, uint64_t& size) {
  FileHandle file;
  if (int16_t err =
          Open(host_path, GENERIC_READ, kShareAll, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, file))
    return err;
  HANDLE h = Handle(file.fd);
  LARGE_INTEGER bytes;
  if (GetFileType(h) != FILE_TYPE_DISK) return kAccessDenied;
  if (!GetFileSizeEx(h, &bytes)) return LastError();
  size = static_cast<uint64_t>(bytes.QuadPart);
  out = std::move(file);
  return kOk;
}

// Opened for writing (not for appending alone), so that a short append can be cut back; every
// write to it goes to the file's end.
int16_t OpenAppendRegular(const std::string& host_path, FileHandle& out, bool& made) {
  made = false;
  FileHandle file;
  int16_t err =
      Open(host_path, GENERIC_WRITE, kShareAll, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, file);
  if (err == kFileNotFound) {
    err = Open(host_path, GENERIC_WRITE, kShareAll, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, file);
    made = err == kOk;
    if (!made && GetLastError() == ERROR_FILE_EXISTS)
      err = Open(host_path, GENERIC_WRITE, kShareAll, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, file);
  }
  if (err != kOk) return err;
  if (GetFileType(Handle(file.fd)) != FILE_TYPE_DISK) return kAccessDenied;  // a pipe, a device
  out = std::move(file);
  return kOk;
}

int16_t CreateNew(const std::string& host_path, uint32_t, FileHandle& out, bool& exists) {
  exists = false;
  HANDLE h = CreateFileW(Wide(host_path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) {
      exists = true;
      return kOk;
    }
    return LastError();
  }
  int fd = Adopt(h);
  if (fd < 0) return kTooManyOpenFiles;
  out = FileHandle(fd);
  return kOk;
}

int16_t ReplaceTarget(std::string_view name, std::string& target, bool& exists, uint32_t& mode) {
  if (int16_t err = BadName(name)) return err;
  std::string path = HostPath(name);
  if (path.empty() || path.back() == '\\') return kAccessDenied;
  DWORD attrs = GetFileAttributesW(Wide(path).c_str());
  exists = attrs != INVALID_FILE_ATTRIBUTES;
  if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND) return LastError();
  if (exists && (attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
    return kAccessDenied;
  mode = 0666;
  target = std::move(path);
  return kOk;
}

// A replaced file keeps its attributes and permissions (ReplaceFileW); a new one, or one
// ReplaceFileW cannot take over, is moved into place, through to the disk before the call
// returns.
int16_t MoveOver(const std::string& temp, const std::string& target, bool exists, bool& moved) {
  const std::wstring wide_temp = Wide(temp), wide_target = Wide(target);
  moved = exists && ReplaceFileW(wide_target.c_str(), wide_temp.c_str(), nullptr,
                                 REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
  if (!moved) {
    moved = MoveFileExW(wide_temp.c_str(), wide_target.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!moved) return LastError();
  }
  return kOk;
}

void RemoveMade(const std::string& host_path) {
  DeleteFileW(Wide(host_path).c_str());
}

uint32_t ProcessId() {
  return static_cast<uint32_t>(GetCurrentProcessId());
}

}  // namespace os
}  // namespace dosfile
