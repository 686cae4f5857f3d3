// What the Windows file units share inside platform/: names as UTF-16 paths and handles behind
// the C library's descriptors, beneath the file calls of fileos.h. Nothing above platform/
// includes this header.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/doserror.h"

namespace dosfile::winio {

// The UTF-16 form of a name held as UTF-8; bytes that are not UTF-8 (a name typed into a DOS
// program's file) are read in the console's OEM code page instead.
std::wstring Wide(std::string_view name);
// The UTF-8 form of a UTF-16 name (unpaired surrogates as U+FFFD).
std::string Narrow(std::wstring_view name);

// A DOS name as a Windows path: either separator as a backslash, a run of them as one (the
// leading pair of a network name kept), a trailing one kept. Drive letters are Windows' own.
std::string HostPath(std::string_view dos_name);
// Refusals common to every operation on one named file: a NUL byte, a wildcard (kFileNotFound,
// or kPathNotFound where a directory is named). kOk otherwise.
[[nodiscard]] int16_t BadName(std::string_view name, bool names_directory = false);
// The layer's number for the calling thread's last Windows error.
[[nodiscard]] int16_t LastError(Op op = Op::kOther);

// A C library descriptor owning h (so that FileHandle closes it), or -1 with h closed when the
// library has none left.
int Adopt(HANDLE h);
// The Windows handle behind a descriptor from Adopt.
HANDLE Handle(int fd);

}  // namespace dosfile::winio
