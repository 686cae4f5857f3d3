// DOS-style files on the host: case-insensitive DOS names, text files, locked record files.
//
// Every operation returns a DOS run-time error number (0 = success) and leaves its outputs
// unchanged on failure; callers decide whether a failure ends the program (host::RuntimeError).
//
// Names. A DOS name is mapped onto the host's one file system:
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
// A file without any write permission bit counts as read-only (the DOS attribute): it cannot
// be opened for writing, truncated, appended to or erased (kAccessDenied), whoever runs us.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace dosfile {

// The classic DOS run-time error numbers used by this layer.
enum Error : int16_t {
  kOk = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kInvalidDrive = 15,
  kDiskReadError = 100,
  kDiskWriteError = 101,
  kFileNotOpen = 103,
  kFileNotOpenForInput = 104,
  kFileNotOpenForOutput = 105,
};

// Which kind of operation an errno value came from (EIO reads as 100 or 101 by it).
enum class Op : uint8_t { kOther, kRead, kWrite };

// Resets the layer's state (no write fault installed, no remembered names). This function
// can't fail.
void Start();

// Turns an errno value into one of the numbers above (table in dosfile.cpp). An ENOENT is
// always kFileNotFound here; the operations themselves tell a missing directory apart.
int16_t ErrorFromErrno(int err, Op op = Op::kOther);
// A short plain explanation of an error number ("file not found", ...); "unknown error" for a
// number outside the table.
std::string ErrorText(int16_t code);

// Resolves a DOS-style name (either separator, any letter case, optional drive letter) to a
// host path as described above. "" stays "". This function can't fail.
// Resolutions of existing names are remembered (a few, cleared by Start()) and checked on each
// use by lstat() alone: the result must still exist with the same kind, no exact spelling that
// would now win over a case-insensitive match may exist, and a relative name must be in the same
// current directory; otherwise the name is resolved afresh. So a deleted, renamed or replaced
// entry and a new exact-case one are seen at once. Where several case variants match and none
// exactly, a variant created later that sorts first is not taken while the remembered one exists.
std::string ResolvePath(std::string_view dos_name);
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
// Deletes a file (never a directory: a directory gives kAccessDenied and stays). Returns 0 or
// an error number; on failure nothing is removed.
int16_t Erase(std::string_view name);

// A text file, read by lines or written (LF line ends are written).
struct TextFile {
  int fd = -1;
  std::string path;
  std::string buffer;  // read-ahead
  size_t pos = 0;
  bool eof = false;
  bool output = false;  // opened by CreateText or OpenTextAppend
};
// Opens an existing text file for reading. A directory gives kAccessDenied.
int16_t OpenTextRead(TextFile& f, std::string_view name);
// Reads one line without its line end into line. A line ends at LF, CR LF or a lone CR (a CR
// is never part of a line) or at the end of the file; at most max_length bytes are kept and
// the rest of a longer line is skipped. Other bytes pass through unchanged. eof becomes true
// when nothing follows the line; a read at the end of the file gives "" with kOk. On failure
// line is unchanged.
int16_t ReadLine(TextFile& f, std::string& line, size_t max_length = 255);
// Creates the file or truncates an existing one, and opens it for writing.
int16_t CreateText(TextFile& f, std::string_view name);
// Opens an existing file for writing at its end (a missing file is kFileNotFound).
int16_t OpenTextAppend(TextFile& f, std::string_view name);
// Writes line and an LF. On failure nothing of the line is written, except when the disk
// fills midway (kDiskWriteError).
int16_t WriteLine(TextFile& f, std::string_view line);
// Closes the file; f is closed afterwards even when the close reports an error.
int16_t CloseText(TextFile& f);

// A file of fixed-size records, opened read-write with exclusive sharing: the open takes an
// exclusive lock (another holder makes it fail with kAccessDenied) and the close drops it.
// The lock is an open-file-description fcntl() write lock on the whole file (a flock() lock
// on kernels without those), held from the open to the close: other instances and programs
// that lock with fcntl() or lockf() see it. The file never grows or shrinks here.
struct RecordFile {
  int fd = -1;
  std::string path;
  uint16_t record_size = 0;
  uint32_t position = 0;  // record number of the next read or write
};
// Opens an existing regular file (never creates one). A missing file is kFileNotFound, a
// missing directory kPathNotFound; a read-only file, a directory, anything that is not a
// regular file, and a file locked by someone else are kAccessDenied. A record size of 0 is
// kInvalidHandle. On failure f stays closed.
int16_t OpenRecords(RecordFile& f, std::string_view name, uint16_t record_size);
// Number of whole records in the file (a partial record at the end is not counted), modulo
// 2^32.
int16_t RecordCount(RecordFile& f, uint32_t& count);
// Sets the position; any record number is accepted (a later read or write checks it).
int16_t SeekRecord(RecordFile& f, uint32_t index);
// Reads one record at the position and advances it; a record that is not wholly in the file
// is kDiskReadError. On failure buffer and position are unchanged.
int16_t ReadRecord(RecordFile& f, void* buffer);
// Writes one record in one positioned write at the position and advances it. A record that
// is not wholly inside the file is refused with kDiskWriteError and nothing written, so the
// file never grows.
int16_t WriteRecord(RecordFile& f, const void* buffer);
// Closes the file and drops the lock; f is closed afterwards even when the close reports an
// error.
int16_t CloseRecords(RecordFile& f);

// Fault injection for tests: when set, called before every write (text or record) with the
// host path; a non-zero result makes the write fail with that number without writing.
// An empty function removes the fault.
void SetWriteFault(std::function<int16_t(const std::string& path)> fault);

}  // namespace dosfile
