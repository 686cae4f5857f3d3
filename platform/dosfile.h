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
// A name holding a NUL byte is never looked up or opened (the host's calls would stop at the
// NUL and reach another file): kFileNotFound, or kPathNotFound where a directory is named.
// A permission failure while looking a name up (a directory that may not be searched, or
// listed where the letter case must be matched) is kAccessDenied, never "not found".
// A file without any write permission bit counts as read-only (the DOS attribute): it cannot
// be opened for writing, truncated, appended to or erased (kAccessDenied), whoever runs us.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// Resets the layer's state (no write or sync fault installed, no remembered names, the sync
// count 0). This function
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
// Resolutions of existing names are remembered (a few, cleared by Start()). The directories
// each one looked into are watched (inotify): an entry made, renamed or removed there under a
// name that matches the component looked up (in any letter case), or the directory itself
// going, forgets it, so a deleted, renamed or replaced entry and a new exact-case one are seen
// at once; a use costs one read of the watch, and for a relative name a stat of the current
// directory, which must be the same one. Where no watch can be had, a use checks the resolution
// by lstat() instead: the result must still exist with the same kind and no exact spelling that
// would now win may exist (a later case variant that sorts first is then not taken).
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
// Whether the name exists as an entry of any kind (no wildcards): kOk when it does,
// kFileNotFound or kPathNotFound (a directory on the way missing) when not, kAccessDenied when
// a directory on the way may not be searched or listed. This function has no other effect.
int16_t FindEntry(std::string_view name);
// ResolvePath(name) made absolute: a relative result gets the current directory in front
// ("" gives the current directory). Returns the relative result when that is unknown.
std::string AbsolutePath(std::string_view name);
// Creates a directory (mode 0777 less the umask). An existing directory is kOk; an existing
// entry of another kind is kAccessDenied; a missing parent kPathNotFound.
int16_t MakeDirectory(std::string_view name);

// One regular file of a directory listing.
struct DirEntry {
  std::string name;  // as stored, no directory
  uint64_t size;
  int64_t mtime_ns;  // last modification, nanoseconds since 1970
};
// The regular files of a directory (no links, directories or devices), sorted by name in byte
// order. On failure out is unchanged.
int16_t ListFiles(std::string_view dir, std::vector<DirEntry>& out);
// Reads a whole file into bytes. A directory is kAccessDenied; a file holding more than
// max_bytes bytes is kDiskReadError. A FIFO or device is waited on (host::WaitReadable), so a
// termination signal still ends the program. On failure bytes is unchanged.
int16_t ReadWholeFile(std::string_view name, std::string& bytes, size_t max_bytes);
// Replaces a file's contents as one step: a temporary dot-file (".~" and a unique tail: no DOS
// name can start with a dot) in the same directory is written and synced, renamed over the
// name, and the directory synced. A new file gets mode 0666 less the umask, a replaced one
// keeps its mode; a read-only file or a directory is kAccessDenied. On any failure before the
// rename the temporary file is removed and the named file is untouched; a failed sync of the
// directory after the rename is still reported (kDiskWriteError), the new contents in place.
int16_t WriteFileAtomic(std::string_view name, std::string_view bytes);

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
// Opens an existing text file for reading (never waiting for a FIFO's writer). A directory
// gives kAccessDenied.
int16_t OpenTextRead(TextFile& f, std::string_view name);
// Reads one line without its line end into line. A line ends at LF, CR LF or a lone CR (a CR
// is never part of a line), at the end of the file, or after 64 KiB whatever follows (a file
// without line ends cannot keep it busy); at most max_length bytes are kept and the rest of a
// longer line is skipped. Other bytes pass through unchanged. A FIFO or device is waited on
// (host::WaitReadable) until the line is complete. eof becomes true when nothing follows the
// line (for a FIFO: its writers are gone); a read at the end of the file gives "" with kOk. On
// failure line is unchanged.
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
// exclusive lock and the close drops it. A lock held by another holder is tried again every
// 20 ms for about 2 s (pausing in host::WaitReadable), then the open fails with kAccessDenied.
// The lock is an open-file-description fcntl() write lock on the whole file (a flock() lock
// on kernels without those), held from the open to the close: other instances and programs
// that lock with fcntl() or lockf() see it. The file never grows or shrinks here.
struct RecordFile {
  int fd = -1;
  std::string path;
  uint16_t record_size = 0;
  uint32_t position = 0;  // record number of the next read or write
  uint64_t size = 0;      // the file's size at the open (it never changes here)
  // The record last read or written through this open, so that a write over it need not read
  // its old bytes again (the lock keeps them as they are).
  std::string last;
  uint32_t last_index = 0;
  bool has_last = false;
};
// Opens an existing regular file (never creates one). A missing file is kFileNotFound, a
// missing directory kPathNotFound; a read-only file, a directory, anything that is not a
// regular file, and a file locked by someone else are kAccessDenied. A record size of 0 is
// kInvalidHandle. On failure f stays closed.
int16_t OpenRecords(RecordFile& f, std::string_view name, uint16_t record_size);
// Number of whole records in the file as the open found it (a partial record at the end is not
// counted), modulo 2^32. No system call: the lock keeps cooperating programs from resizing it.
int16_t RecordCount(RecordFile& f, uint32_t& count);
// Sets the position; any record number is accepted (a later read or write checks it).
int16_t SeekRecord(RecordFile& f, uint32_t index);
// Reads one record at the position and advances it; a record that is not wholly in the file
// is kDiskReadError. On failure buffer and position are unchanged.
int16_t ReadRecord(RecordFile& f, void* buffer);
// Writes one record in one positioned write at the position and advances it, and returns only
// once the data is on the disk (fdatasync). A record that is not wholly inside the file is
// refused with kDiskWriteError and nothing written, so the file never grows. A failed write or
// sync is kDiskWriteError (or the errno's number) and the slot gets its old bytes back.
int16_t WriteRecord(RecordFile& f, const void* buffer);
// Reads every byte of the file (a partial record at the end too) into bytes. On failure bytes
// is unchanged.
int16_t ReadAllBytes(RecordFile& f, std::string& bytes);
// Overwrites the whole file with bytes, which must be exactly the file's size (otherwise
// kDiskWriteError and nothing written), and syncs it. On failure the old bytes are put back.
int16_t WriteAllBytes(RecordFile& f, std::string_view bytes);
// Closes the file and drops the lock; f is closed afterwards even when the close reports an
// error.
int16_t CloseRecords(RecordFile& f);

// Fault injection for tests: when set, called before every write (text or record) with the
// host path; a non-zero result makes the write fail with that number without writing.
// An empty function removes the fault.
void SetWriteFault(std::function<int16_t(const std::string& path)> fault);
// Fault injection for tests: when set, called before every sync (of a record file, a whole
// file write or its directory) with the host path of the file or directory; a non-zero result
// makes the sync fail with that number. An empty function removes the fault.
void SetSyncFault(std::function<int16_t(const std::string& path)> fault);
// Syncs attempted since Start(), failed ones included. This function can't fail.
uint32_t SyncCount();

}  // namespace dosfile
