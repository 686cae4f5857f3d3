// What the POSIX host's file units share inside platform/: host calls retried on EINTR and a
// name's look-up, beneath the file calls of fileos.h. Nothing above platform/ includes this
// header.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/doserror.h"
#include "platform/dosname.h"

namespace dosfile::io {

// stat() (follow) or lstat(), retried on EINTR (network and FUSE file systems do that).
int Stat(const std::string& path, struct stat* st, bool follow);
// unlink(), retried on EINTR.
int Unlink(const std::string& path);
// The host's stand-in for the DOS read-only attribute: a regular file without any write bit.
bool ReadOnly(const struct stat& st);

// Opens without blocking on a FIFO or device and without taking a controlling terminal, then
// returns to blocking I/O unless keep_nonblock (for callers that accept regular files only, on
// which the flag has no effect: it saves two system calls per record access). -1 with errno.
int OpenFile(const std::string& path, int flags, mode_t mode = 0, bool keep_nonblock = false);
// Gives the open file fd the permission bits mode and, run as root, o's owner and group;
// otherwise o's group where this process may give it (a group it is not in is left). kOk, or
// the number of the chmod or root's chown that failed.
[[nodiscard]] int16_t GiveOwnership(int fd, const Ownership& o, uint32_t mode);
// dir and comp joined by one slash ("" stays relative: comp alone).
std::string Join(const std::string& dir, std::string_view comp);

// A name's host path and whether looking it up met a permission failure.
struct Lookup {
  std::string path;
  bool denied = false;
};
// The host path of a DOS name (see dosname.h), from the remembered resolutions when one holds.
Lookup Find(std::string_view dos_name);
// Refusals common to every operation on one named file: a NUL byte, a wildcard. kOk otherwise.
[[nodiscard]] int16_t BadName(std::string_view name, bool names_directory = false);
// The number for a failed operation on a looked-up name: ENOENT tells a missing file from a
// missing directory on the way, and one behind a directory that could not be searched or
// listed is an access failure.
[[nodiscard]] int16_t LookupError(int err, const Lookup& l);
// ENOENT for path: kFileNotFound when its directory exists, kAccessDenied when that cannot be
// told, kPathNotFound otherwise.
[[nodiscard]] int16_t MissingError(const std::string& path);

// The number for a failed operation on a host path used as given: ENOENT as MissingError says,
// ENOTDIR a missing directory, anything else its errno's number.
[[nodiscard]] int16_t HostPathError(int err, const std::string& path);

// The names unit's share of dosfile::Start(): forget remembered names.
void StartNames();

}  // namespace dosfile::io
