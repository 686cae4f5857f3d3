// DOS-style files on the host: case-insensitive DOS names, text files, locked record files.
//
// Every operation returns a DOS run-time error number (0 = success) and leaves its outputs
// unchanged on failure; callers decide whether a failure ends the program (host::RuntimeError).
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
};

// Turns an errno value into one of the numbers above.
int16_t ErrorFromErrno(int err);
// A short plain explanation of an error number ("file not found", ...).
std::string ErrorText(int16_t code);

// Resolves a DOS-style name (either separator, any letter case, optional drive letter) to a
// host path: each existing component is matched case-insensitively (an exact match wins,
// otherwise the first match in byte order); components that do not exist are kept as given.
std::string ResolvePath(std::string_view dos_name);

// True when a directory search for the name (wildcards * and ? allowed in the last component)
// finds an entry of any kind. This function can't fail.
bool FileExists(std::string_view name);
// Deletes a file (never a directory). Returns 0 or an error number.
int16_t Erase(std::string_view name);

// A text file, read by lines or written (LF line ends are written).
struct TextFile {
  int fd = -1;
  std::string path;
  std::string buffer;  // read-ahead
  size_t pos = 0;
  bool eof = false;
};
int16_t OpenTextRead(TextFile& f, std::string_view name);
// Reads one line without its line end (LF or CR LF); at end of file gives "" and sets eof.
int16_t ReadLine(TextFile& f, std::string& line);
int16_t CreateText(TextFile& f, std::string_view name);  // creates or truncates
int16_t OpenTextAppend(TextFile& f, std::string_view name);
int16_t WriteLine(TextFile& f, std::string_view line);
int16_t CloseText(TextFile& f);

// A file of fixed-size records, opened read-write with exclusive sharing: the open takes an
// exclusive lock (another holder makes it fail with kAccessDenied) and the close drops it.
struct RecordFile {
  int fd = -1;
  std::string path;
  uint16_t record_size = 0;
  uint32_t position = 0;  // record number of the next read or write
};
int16_t OpenRecords(RecordFile& f, std::string_view name, uint16_t record_size);
// Number of whole records in the file.
int16_t RecordCount(RecordFile& f, uint32_t& count);
int16_t SeekRecord(RecordFile& f, uint32_t index);
// Reads one record at the position and advances it; a short read is kDiskReadError.
int16_t ReadRecord(RecordFile& f, void* buffer);
// Writes one record in one positioned write at the position and advances it.
int16_t WriteRecord(RecordFile& f, const void* buffer);
int16_t CloseRecords(RecordFile& f);

// Fault injection for tests: when set, called before every write (text or record) with the
// host path; a non-zero result makes the write fail with that number without writing.
void SetWriteFault(std::function<int16_t(const std::string& path)> fault);

}  // namespace dosfile
