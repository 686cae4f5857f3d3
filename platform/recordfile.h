// Files of fixed-size records, opened read-write with exclusive sharing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/doserror.h"
#include "platform/dosname.h"
#include "platform/filehandle.h"

namespace dosfile {

// A file of fixed-size records, opened read-write with exclusive sharing: the open takes an
// exclusive lock and the close drops it. A lock held by another holder is tried again every
// 20 ms for about 2 s (pausing in host::WaitReadable), then the open fails with kAccessDenied.
// The lock covers the whole file and is held from the open to the close (posix_calls.h): on
// Linux an open-file-description fcntl() write lock (a flock() lock on kernels without those),
// which other instances and programs that lock with fcntl() or lockf() see; elsewhere, and in
// a portable build, a flock() lock. The file never grows or shrinks here.
// It owns its open file: a RecordFile that goes out of scope or is assigned another closes
// the one it holds and drops its lock (CloseRecords is the close that reports its code).
struct RecordFile {
  FileHandle handle;
  std::string path;
  uint16_t record_size = 0;
  uint32_t position = 0;  // record number of the next read or write
  uint64_t size = 0;      // the file's size at the open (it never changes here)
  // The record last read or written through this open, so that a write over it need not read
  // its old bytes again (the lock keeps them as they are).
  std::string last;
  uint32_t last_index = 0;
  bool has_last = false;

  bool IsOpen() const { return handle.IsOpen(); }
};
// Opens an existing regular file (never creates one). A missing file is kFileNotFound, a
// missing directory kPathNotFound; a read-only file, a directory, anything that is not a
// regular file, and a file locked by someone else are kAccessDenied. A record size of 0 is
// kInvalidHandle. A file f held is closed first; on failure f stays closed.
[[nodiscard]] int16_t OpenRecords(RecordFile& f, std::string_view name, uint16_t record_size);
// True when the last OpenRecords failed because another holder kept its lock past the retries
// (its kAccessDenied then means "locked by another program", not a permission). This function
// can't fail.
bool LockedByOther();
// Number of whole records in the file as the open found it (a partial record at the end is not
// counted), modulo 2^32. No system call: the lock keeps cooperating programs from resizing it.
[[nodiscard]] int16_t RecordCount(RecordFile& f, uint32_t& count);
// Sets the position; any record number is accepted (a later read or write checks it).
[[nodiscard]] int16_t SeekRecord(RecordFile& f, uint32_t index);
// Reads one record at the position and advances it; a record that is not wholly in the file
// is kDiskReadError. On failure buffer and position are unchanged.
[[nodiscard]] int16_t ReadRecord(RecordFile& f, void* buffer);
// Writes one record in one positioned write at the position and advances it, and returns only
// once the data is on the disk (posixcalls::SyncData). A record that is not wholly inside the file
// is refused with kDiskWriteError and nothing written, so the file never grows. A failed write or
// sync is kDiskWriteError (or the errno's number) and the slot gets its old bytes back.
[[nodiscard]] int16_t WriteRecord(RecordFile& f, const void* buffer);
// Reads count whole records from the position on into buffer (count times the record size) in
// one positioned read and advances the position; records that are not all wholly in the file are
// kDiskReadError. On failure buffer and position are unchanged.
[[nodiscard]] int16_t ReadRecords(RecordFile& f, uint32_t count, void* buffer);
// Writes one record at the position, as WriteRecord does, but without waiting for the disk:
// old holds the slot's bytes as they stand, which a failed write puts back. A run of such
// writes is put on the disk by one SyncRecords after the last.
[[nodiscard]] int16_t WriteRecordUnsynced(RecordFile& f, const void* buffer, const void* old);
// Puts every write made through this open on the disk (one data sync). A failed sync is
// kDiskWriteError (or the errno's number).
[[nodiscard]] int16_t SyncRecords(RecordFile& f);
// Reads every byte of the file (a partial record at the end too) into bytes. On failure bytes
// is unchanged.
[[nodiscard]] int16_t ReadAllBytes(RecordFile& f, std::string& bytes);
// Overwrites the whole file with bytes, which must be exactly the file's size (otherwise
// kDiskWriteError and nothing written), and syncs it. On failure the old bytes are put back.
[[nodiscard]] int16_t WriteAllBytes(RecordFile& f, std::string_view bytes);
// Closes the file and drops the lock; f is closed afterwards even when the close reports an
// error.
[[nodiscard]] int16_t CloseRecords(RecordFile& f);

// The canonical absolute path of the open file (RealPath of the file it is, its links and dot
// components resolved). On failure out is unchanged.
[[nodiscard]] int16_t RealPathOf(RecordFile& f, std::string& out);
// The owner, group and permission bits of the open file (on Windows, whose files take their
// directory's access rules, the read-only attribute alone: 0444 or 0666).
[[nodiscard]] int16_t OwnershipOf(RecordFile& f, Ownership& o);
// Reads up to size bytes at offset into bytes (fewer where the file ends), whole records or
// not. On failure bytes is unchanged.
[[nodiscard]] int16_t ReadBytesAt(RecordFile& f, uint64_t offset, size_t size, std::string& bytes);
// The most bytes a copy holds in memory at once, whatever the file's size.
inline constexpr size_t kCopyPieceBytes = 1u << 20;
// Copies every byte of the open file to a new file at host path dest with o's ownership
// (MakeOwnedDirectory's rules, for a file): written in pieces of at most kCopyPieceBytes into
// a temporary ".~" name beside dest ending in ".<process id>.<n>", synced, renamed to dest and
// the directory synced. Pieces of zeros are left as holes, so a sparse file stays sparse. On a
// failure before the rename the temporary file is removed and dest does not exist.
[[nodiscard]] int16_t CopyToNewFile(RecordFile& f, std::string_view dest, const Ownership& o);

}  // namespace dosfile
