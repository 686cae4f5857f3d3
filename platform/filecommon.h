// What the file units of every host share inside platform/: the fault seam's write, read and
// sync points, bounded reads, the temporary files and the replacements under way. Nothing
// above platform/ includes this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/filehandle.h"

namespace dosfile::common {

// Forgets the installed faults, the sync count, the serial numbers and the replacements under
// way (dosfile::Start's share). This function can't fail.
void Start();

// Asks the installed write fault about a write to path: kOk, or the number to fail it with.
[[nodiscard]] int16_t AskWriteFault(const std::string& path);
// Asks the installed read fault about a record read of path: kOk, or the number to fail it
// with.
[[nodiscard]] int16_t AskReadFault(const std::string& path);
// Counts a sync of path (a file, or a directory's entries) and asks the installed sync fault:
// kOk to go on with the sync, or the number to fail it with.
[[nodiscard]] int16_t CountSync(const std::string& path);

// The next number for a temporary file's name, unique in this process since Start().
uint32_t NextTempSerial();

// Up to size bytes of the open file fd at offset into bytes (fewer where the file ends). On
// failure bytes is unchanged.
[[nodiscard]] int16_t ReadUpTo(int fd, uint64_t offset, size_t size, std::string& bytes);
// Creates a new temporary file beside target, ".~<its name>.<process id>.<n>" in its directory,
// with mode as its permission bits (POSIX); temp gets its host path. A target that names no
// file (empty, ending in a separator, holding a NUL) is kAccessDenied.
[[nodiscard]] int16_t CreateTemporary(const std::string& target, uint32_t mode, FileHandle& out,
                                      std::string& temp);

// Notes the temporary file of a replacement under way, so that the run-time error's exit can
// remove it (AbandonReplacements); Untrack forgets it once renamed into place or removed.
void TrackReplacement(const std::string& temp);
void UntrackReplacement(const std::string& temp);

}  // namespace dosfile::common
