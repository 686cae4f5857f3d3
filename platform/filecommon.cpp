// The file units' shared state: the fault seam, the temporary names, the replacements under
// way, on every host.
#include "platform/filecommon.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "platform/doserror.h"
#include "platform/dosname.h"
#include "platform/filefault.h"
#include "platform/fileos.h"
#include "platform/hostpath.h"
#include "platform/textfile.h"

namespace dosfile {
namespace {

struct State {
  std::function<int16_t(const std::string&)> write_fault;
  std::function<int16_t(const std::string&)> read_fault;
  std::function<int16_t(const std::string&)> sync_fault;
  uint32_t syncs = 0;
  uint32_t temp_serial = 0;            // makes each temporary name of this process unique
  std::vector<std::string> replacing;  // temporary files of replacements under way
};

State& S() {
  // Never destroyed: an exit handler may still remove a replacement's temporary file.
  static State* s = new State();
  return *s;
}

}  // namespace

void SetWriteFault(std::function<int16_t(const std::string& path)> fault) {
  S().write_fault = std::move(fault);
}

void SetReadFault(std::function<int16_t(const std::string& path)> fault) {
  S().read_fault = std::move(fault);
}

void SetSyncFault(std::function<int16_t(const std::string& path)> fault) {
  S().sync_fault = std::move(fault);
}

uint32_t SyncCount() {
  return S().syncs;
}

void AbandonReplacements() {
  std::vector<std::string> temps = std::move(S().replacing);
  S().replacing.clear();
  for (const std::string& temp : temps) (void)RemoveHostFile(temp);
}

namespace common {

void Start() {
  S() = State();
}

int16_t AskWriteFault(const std::string& path) {
  return S().write_fault ? S().write_fault(path) : static_cast<int16_t>(kOk);
}

int16_t AskReadFault(const std::string& path) {
  return S().read_fault ? S().read_fault(path) : static_cast<int16_t>(kOk);
}

int16_t CountSync(const std::string& path) {
  State& s = S();
  ++s.syncs;
  return s.sync_fault ? s.sync_fault(path) : static_cast<int16_t>(kOk);
}

uint32_t NextTempSerial() {
  return S().temp_serial++;
}

int16_t ReadUpTo(int fd, uint64_t offset, size_t size, std::string& bytes) {
  std::string data(size, '\0');
  size_t got = 0;
  while (got < size) {
    size_t n = 0;
    if (int16_t err = os::ReadSomeAt(fd, data.data() + got, size - got,
                                     static_cast<int64_t>(offset + got), n))
      return err;
    if (n == 0) break;
    got += n;
  }
  data.resize(got);
  bytes = std::move(data);
  return kOk;
}

int16_t CreateTemporary(const std::string& target, uint32_t mode, FileHandle& out,
                        std::string& temp) {
  const std::string name = hostpath::Leaf(target);
  if (name.empty() || target.find('\0') != std::string::npos) return kAccessDenied;
  // A bare name's temporary file is a bare name too: both in the current directory.
  const std::string dir = name.size() == target.size() ? "" : hostpath::Directory(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = hostpath::Join(dir, ".~" + name + "." + std::to_string(os::ProcessId()) +
                                               "." + std::to_string(NextTempSerial()));
    bool exists = false;
    if (int16_t err = os::CreateNew(path, mode, out, exists)) return err;
    if (!exists) {
      temp = std::move(path);
      return kOk;
    }
  }
  return kAccessDenied;
}

void TrackReplacement(const std::string& temp) {
  S().replacing.push_back(temp);
}

void UntrackReplacement(const std::string& temp) {
  std::vector<std::string>& r = S().replacing;
  r.erase(std::remove(r.begin(), r.end(), temp), r.end());
}

}  // namespace common
}  // namespace dosfile
