// Text files by lines, and whole files read or replaced in one step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/doserror.h"
#include "platform/dosname.h"
#include "platform/filehandle.h"

namespace dosfile {

// A text file, read by lines or written (LF line ends are written). It owns its open file: a
// TextFile that goes out of scope or is assigned another closes the one it holds (CloseText
// is the close that reports its code).
struct TextFile {
  FileHandle handle;
  std::string path;
  std::string buffer;  // read-ahead
  size_t pos = 0;
  bool eof = false;
  bool output = false;  // opened by CreateText or OpenTextAppend

  bool IsOpen() const { return handle.IsOpen(); }
};
// Opens an existing text file for reading (never waiting for a FIFO's writer). A directory
// gives kAccessDenied. A file f held is closed first.
[[nodiscard]] int16_t OpenTextRead(TextFile& f, std::string_view name);
// Reads one line without its line end into line. A line ends at LF, CR LF or a lone CR (a CR
// is never part of a line), at the end of the file, or after 64 KiB whatever follows (a file
// without line ends cannot keep it busy); at most max_length bytes are kept and the rest of a
// longer line is skipped. Other bytes pass through unchanged. A FIFO or device is waited on
// (host::WaitReadable) until the line is complete. eof becomes true when nothing follows the
// line (for a FIFO: its writers are gone); a read at the end of the file gives "" with kOk. On
// failure line is unchanged.
[[nodiscard]] int16_t ReadLine(TextFile& f, std::string& line, size_t max_length = 255);
// Reads up to size bytes at the file's position into data (what the line reader had read ahead
// first); got is 0 at the end of the file. A FIFO or device is waited on (host::WaitReadable).
// On failure got is 0.
[[nodiscard]] int16_t ReadBlock(TextFile& f, char* data, size_t size, size_t& got);
// Creates the file or truncates an existing one, and opens it for writing. A file f held is
// closed first.
[[nodiscard]] int16_t CreateText(TextFile& f, std::string_view name);
// Opens an existing file for writing at its end (a missing file is kFileNotFound). A file f
// held is closed first.
[[nodiscard]] int16_t OpenTextAppend(TextFile& f, std::string_view name);
// Writes line and an LF. On failure nothing of the line is written, except when the disk
// fills midway (kDiskWriteError).
[[nodiscard]] int16_t WriteLine(TextFile& f, std::string_view line);
// Closes the file; f is closed afterwards even when the close reports an error.
[[nodiscard]] int16_t CloseText(TextFile& f);

// Reads a whole file into bytes. A directory is kAccessDenied; a file holding more than
// max_bytes bytes is kDiskReadError. A FIFO or device is waited on (host::WaitReadable), so a
// termination signal still ends the program. On failure bytes is unchanged.
[[nodiscard]] int16_t ReadWholeFile(std::string_view name, std::string& bytes, size_t max_bytes);
// Replaces a file's contents as one step: a temporary dot-file (".~" and a unique tail: no DOS
// name can start with a dot) in the same directory is written and synced, renamed over the
// name, and the directory synced. A new file gets mode 0666 less the umask, a replaced one
// keeps its mode; a read-only file or a directory is kAccessDenied. On any failure before the
// rename the temporary file is removed and the named file is untouched; a failed sync of the
// directory after the rename is still reported (kDiskWriteError), the new contents in place.
[[nodiscard]] int16_t WriteFileAtomic(std::string_view name, std::string_view bytes);

// Host paths as given (no DOS look-up): the files a database's history keeps beside it.

// Opens an existing regular file for reading at any offset (ReadTextAt); a FIFO, device or
// directory is kAccessDenied, never waited on. size gets the file's size. A file f held is
// closed first.
[[nodiscard]] int16_t OpenRegularRead(TextFile& f, std::string_view host_path, uint64_t& size);
// Reads up to size bytes at offset into bytes (fewer where the file ends). On failure bytes
// is unchanged.
[[nodiscard]] int16_t ReadTextAt(TextFile& f, uint64_t offset, size_t size, std::string& bytes);
// Appends line and an LF to the file in one write, creating it with o's owner, group and
// permission bits when missing. Only a regular file is written: the open never waits (a FIFO
// or device is kAccessDenied), and a read-only one is kAccessDenied too. A write the disk
// takes only in part is cut back, so the file holds the whole line or nothing of it.
[[nodiscard]] int16_t AppendWholeLine(std::string_view host_path, std::string_view line,
                                      const Ownership& o);

// A file being replaced as one step, as WriteFileAtomic does, its contents written in pieces:
// StartReplace makes the temporary file, WriteReplace adds to it, FinishReplace syncs it and
// renames it over the name. One that goes out of scope unfinished removes its temporary file,
// the named file untouched.
struct ReplacingFile {
  FileHandle handle;
  std::string target;      // the host path replaced (the file a link names)
  std::string temp;        // the temporary file's host path, beside it
  bool keep_mode = false;  // it replaces a file, whose permission bits (attributes) it keeps
  uint32_t mode = 0;

  ReplacingFile() = default;
  ReplacingFile(ReplacingFile&&) = default;
  ReplacingFile& operator=(ReplacingFile&&) = delete;
  ~ReplacingFile();
  bool IsOpen() const { return handle.IsOpen(); }
};
// Removes the temporary file of every replacement still under way: the run-time error's exit
// (host::RuntimeError), which leaves no scope to close them, leaves none behind. This function
// can't fail.
void AbandonReplacements();
// Starts replacing the file name (refused as by WriteFileAtomic: a directory, a read-only file,
// anything but a regular file). On failure f stays closed and nothing is made.
[[nodiscard]] int16_t StartReplace(ReplacingFile& f, std::string_view name);
// Adds bytes to the new contents. On failure the replacement is abandoned (the temporary file
// removed, f closed).
[[nodiscard]] int16_t WriteReplace(ReplacingFile& f, std::string_view bytes);
// Syncs the new contents, renames them over the name and syncs the directory, as
// WriteFileAtomic. f is closed afterwards; before the rename a failure leaves the named file
// untouched.
[[nodiscard]] int16_t FinishReplace(ReplacingFile& f);

}  // namespace dosfile
