// The file layer's fault seam: tests make writes, reads and syncs fail, and count the syncs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace dosfile {

// Fault injection for tests: when set, called before every write (text or record) with the
// host path; a non-zero result makes the write fail with that number without writing.
// An empty function removes the fault.
void SetWriteFault(std::function<int16_t(const std::string& path)> fault);
// Fault injection for tests: when set, called before every read of a record file's records
// (ReadRecord, ReadRecords) with the host path; a non-zero result makes the read fail with that
// number without reading. An empty function removes the fault.
void SetReadFault(std::function<int16_t(const std::string& path)> fault);
// Fault injection for tests: when set, called before every sync (of a record file, a whole
// file write or its directory) with the host path of the file or directory; a non-zero result
// makes the sync fail with that number. An empty function removes the fault.
void SetSyncFault(std::function<int16_t(const std::string& path)> fault);
// Syncs attempted since Start(), failed ones included. This function can't fail.
uint32_t SyncCount();

}  // namespace dosfile
