// DOS names on the host: the case-insensitive look-up, the directory search, entries by name.
//
// A DOS name is mapped onto the host's one file system:
// - backslash and slash both separate directories; repeated separators count as one;
// - a leading drive letter and colon names that same file system: "C:\X" is "/X" and "C:X" is
//   "X" in the current directory (every letter alike, "C:" alone is the current directory);
// - a name without a leading separator is relative to the current directory;
// - each component that exists is matched case-insensitively (ASCII letters only): an exact
//   match wins, otherwise the first match in byte order of the names; the first component that
//   does not exist and all after it keep their spelling (a create makes the name as given);
// - a trailing separator is kept, so the host treats the name as a directory.
// Wildcards (* and ?) are for FileExists only: every other operation refuses such a name with
// kFileNotFound, as they are not valid in DOS file names.
// A name holding a NUL byte is never looked up or opened (the host's calls would stop at the
// NUL and reach another file): kFileNotFound, or kPathNotFound where a directory is named.
// A permission failure while looking a name up (a directory that may not be searched, or
// listed where the letter case must be matched) is kAccessDenied, never "not found".
// A file without any write permission bit counts as read-only (the DOS attribute): it cannot
// be opened for writing, truncated, appended to or erased (kAccessDenied), whoever runs us.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/doserror.h"

namespace dosfile {

// Resolves a DOS-style name (either separator, any letter case, optional drive letter) to a
// host path as described above. "" stays "". This function can't fail.
// Resolutions of existing names are remembered (a few, cleared by Start()). The directories
// each one looked into are watched (inotify on Linux): an entry made, renamed or removed there
// under a name that matches the component looked up (in any letter case), or the directory itself
// going, forgets it, so a deleted, renamed or replaced entry and a new exact-case one are seen
// at once; a use costs one read of the watch, and for a relative name a stat of the current
// directory, which must be the same one. Where no watch can be had, a use checks the resolution
// by lstat() instead: the result must still exist with the same kind and no exact spelling that
// would now win may exist (a later case variant that sorts first is then not taken).
std::string ResolvePath(std::string_view dos_name);
// Turns the watches of the remembered resolutions off (they are then checked by lstat(), as
// where no watch can be had) or on again (the default after Start()). A short run, such as one
// command, does without them: ending a process that holds a watch costs it milliseconds.
// This function can't fail.
void WatchNames(bool on);
// How many ResolvePath() calls a remembered resolution answered since Start() (for tests and
// measurements). This function can't fail.
uint32_t ResolveCacheHits();

// True when a directory search for the name finds an entry of any kind (file, directory,
// link, device). Wildcards * and ? are allowed in the last component and match the DOS way:
// name and extension (split at the last dot) are matched separately, * matches any run of
// characters within its part, ? one character or nothing at the end of its part; so "*.*"
// matches every entry and "*" only entries without an extension. "." and ".." never match a
// wildcard. This function can't fail (false instead).
bool FileExists(std::string_view name);
// Whether the name exists as an entry of any kind (no wildcards): kOk when it does,
// kFileNotFound or kPathNotFound (a directory on the way missing) when not, kAccessDenied when
// a directory on the way may not be searched or listed. This function has no other effect.
[[nodiscard]] int16_t FindEntry(std::string_view name);
// ResolvePath(name) made absolute: a relative result gets the current directory in front
// ("" gives the current directory). Returns the relative result when that is unknown.
std::string AbsolutePath(std::string_view name);
// Creates a directory (mode 0777 less the umask). An existing directory is kOk; an existing
// entry of another kind is kAccessDenied; a missing parent kPathNotFound.
[[nodiscard]] int16_t MakeDirectory(std::string_view name);

// Which file a name is on the host, whatever the spelling or link that reaches it.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
// The identity of the entry that the name resolves to (ResolvePath, links followed), as a write
// to the name would reach it: kOk, kFileNotFound or kPathNotFound when there is none, another
// number when it cannot be told.
[[nodiscard]] int16_t IdentifyFile(std::string_view name, FileIdentity& id);

// One regular file of a directory listing.
struct DirEntry {
  std::string name;  // as stored, no directory
  uint64_t size;
  int64_t mtime_ns;  // last modification, nanoseconds since 1970
};
// The regular files of a directory (no links, directories or devices), sorted by name in byte
// order. On failure out is unchanged.
[[nodiscard]] int16_t ListFiles(std::string_view dir, std::vector<DirEntry>& out);

// Deletes a file (never a directory: a directory gives kAccessDenied and stays). Returns 0 or
// an error number; on failure nothing is removed.
[[nodiscard]] int16_t Erase(std::string_view name);

// Host paths as given (no DOS look-up): the files a database's history keeps beside it.

// The host path made absolute against the current directory (hostpath.h's syntax) as given:
// nothing is looked up or resolved (links, letter case). The path itself when the current
// directory cannot be told.
std::string AbsoluteHostPath(std::string_view host_path);

// Who a file made for another file's sake belongs to: that file's owner, group and permission
// bits (st_mode & 0777).
struct Ownership {
  uint32_t uid = 0;
  uint32_t gid = 0;
  uint32_t mode = 0600;
};
// The canonical absolute path of an existing entry, its links and dot components resolved.
// A missing entry is kFileNotFound or kPathNotFound; on failure out is unchanged.
[[nodiscard]] int16_t RealPath(std::string_view host_path, std::string& out);
// Creates the directory with o's permission bits, plus search where they give read, and (run
// as root) o's owner and group; otherwise o's group where the system allows it. An existing
// directory is kOk and left as it is, another kind of entry kAccessDenied, a missing parent
// kPathNotFound.
[[nodiscard]] int16_t MakeOwnedDirectory(std::string_view host_path, const Ownership& o);
// kOk when this process may make and remove entries in the directory; kAccessDenied when not
// (or it is not a directory), kPathNotFound when it does not exist.
[[nodiscard]] int16_t DirectoryWritable(std::string_view host_path);
// ListFiles of a host directory.
[[nodiscard]] int16_t ListHostFiles(std::string_view host_dir, std::vector<DirEntry>& out);
// Whether the host path names an entry of any kind: kOk, kFileNotFound or kPathNotFound.
[[nodiscard]] int16_t HostEntry(std::string_view host_path);
// Removes a host file (a directory gives kAccessDenied and stays).
[[nodiscard]] int16_t RemoveHostFile(std::string_view host_path);

}  // namespace dosfile
