// The host's file calls that the record and text file units stand on: reads and writes at an
// offset, the sync, the size, the record lock's token, and the opens with each host's own
// refusals. POSIX in fileio.cpp (through posix_calls.h), Windows in fileio_windows.cpp; the
// units' logic above them (recordfile.cpp, textfile.cpp) is the same on every host. Nothing
// above platform/ includes this header.
//
// A file is the descriptor of a FileHandle (on Windows a C library descriptor owning the
// handle). Every call returns a DOS error number (0: kOk) unless it says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/doserror.h"
#include "platform/dosname.h"
#include "platform/filehandle.h"

namespace dosfile::os {

// Writes all of data at offset, or at the file's end when offset < 0; written, when given,
// counts the bytes that reached the file.
[[nodiscard]] int16_t WriteAt(int fd, const char* data, size_t size, int64_t offset,
                              size_t* written = nullptr);
// Reads size bytes at offset into data; kDiskReadError when the file ends first.
[[nodiscard]] int16_t ReadAt(int fd, char* data, size_t size, int64_t offset);
// Up to size bytes at offset into data; got is how many (0 at the file's end).
[[nodiscard]] int16_t ReadSomeAt(int fd, char* data, size_t size, int64_t offset, size_t& got);
// One read at the file's own position; got is 0 at its end. A FIFO or device with nothing yet
// is waited on (host::WaitReadable) when wait, else got is 0 and pending true.
[[nodiscard]] int16_t ReadNext(int fd, char* data, size_t size, bool wait, size_t& got,
                               bool& pending);
// Puts the file's written data on the disk, counted and subject to the installed sync fault
// (path names it to the fault). A kind of file that cannot be synced counts as synced.
[[nodiscard]] int16_t Sync(int fd, const std::string& path);
// Makes the file size bytes long (what it gains reads as zeros).
[[nodiscard]] int16_t Resize(int fd, uint64_t size);
// Closes the file, reporting the close's code; fd is closed afterwards in any case.
[[nodiscard]] int16_t Close(int fd, Op op);
// One write of data at the file's end, so that lines other programs append at the same moment
// never interleave with it; written is how much the disk took.
[[nodiscard]] int16_t AppendOnce(int fd, const char* data, size_t size, size_t& written);
// Takes a short append of n bytes back off the file's end, unless another writer has appended
// since. Never fails (nothing is cut then).
void CutBack(int fd, size_t n);

// The owner, group and permission bits of the open file (Windows: 0444 or 0666 by its
// read-only attribute).
[[nodiscard]] int16_t OwnershipOf(int fd, Ownership& o);
// Gives the file the permission bits mode and, run as root, o's owner and group; otherwise o's
// group where this process may. Windows: nothing (a file takes its directory's access rules).
[[nodiscard]] int16_t GiveOwnership(int fd, const Ownership& o, uint32_t mode);
// Gives the file the permission bits mode (a replacement keeping the old file's). Windows:
// nothing (the replace keeps the old file's attributes).
[[nodiscard]] int16_t GiveMode(int fd, uint32_t mode);

// Takes the record file's exclusive lock without waiting; held is true when the failure is
// someone else's lock (kAccessDenied either way).
[[nodiscard]] int16_t TryLock(int fd, bool& held);
// Drops the lock ahead of the close (Windows lets a closed file's lock go only some time
// later). Never fails.
void Unlock(int fd);

// Opens an existing record file by its DOS name for reading and writing, shared with the
// game; path and size get its host path and size. Anything but a regular file, and a
// read-only one, is kAccessDenied; a missing one kFileNotFound or kPathNotFound.
[[nodiscard]] int16_t OpenRecordFile(std::string_view name, FileHandle& out, std::string& path,
                                     uint64_t& size);
// Opens an existing file by its DOS name for reading, never waiting for a FIFO's writer; a
// directory is kAccessDenied.
[[nodiscard]] int16_t OpenForReading(std::string_view name, FileHandle& out, std::string& path);
// Creates the file of that DOS name, or truncates it, for writing; a read-only one is
// kAccessDenied before anything is truncated.
[[nodiscard]] int16_t CreateForWriting(std::string_view name, FileHandle& out, std::string& path);
// Opens an existing file by its DOS name for writing at its end; a read-only one is
// kAccessDenied.
[[nodiscard]] int16_t OpenForAppending(std::string_view name, FileHandle& out, std::string& path);
// Opens an existing regular file at a host path for reading at any offset; a FIFO, device or
// directory is kAccessDenied, never waited on. size gets its size.
[[nodiscard]] int16_t OpenRegular(const std::string& host_path, FileHandle& out, uint64_t& size);
// Opens a regular file at a host path for appending without waiting, creating it when missing
// (made says so); a FIFO, device or read-only file is kAccessDenied.
[[nodiscard]] int16_t OpenAppendRegular(const std::string& host_path, FileHandle& out, bool& made);
// Creates a new file at a host path for writing, with mode (POSIX) as its permission bits:
// exists is true (and nothing made) when there is an entry of that name already.
[[nodiscard]] int16_t CreateNew(const std::string& host_path, uint32_t mode, FileHandle& out,
                                bool& exists);

// The file a replace of the DOS name writes (a link's target), refused as WriteFileAtomic
// refuses it: exists says whether it is there, mode gets its permission bits when it is.
[[nodiscard]] int16_t ReplaceTarget(std::string_view name, std::string& target, bool& exists,
                                    uint32_t& mode);
// Puts the new file temp in target's place (keeping target's attributes where it exists) and
// its directory's entries on the disk; moved says whether temp is in place, even when the sync
// of the directory after it failed.
[[nodiscard]] int16_t MoveOver(const std::string& temp, const std::string& target, bool exists,
                               bool& moved);
// Removes a file this process made (a temporary one); a failure is no fault. Never fails.
void RemoveMade(const std::string& host_path);
// This process's id, for temporary names. Never fails.
uint32_t ProcessId();

}  // namespace dosfile::os
