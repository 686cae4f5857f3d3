// Files of fixed-size records under an exclusive lock: positioned reads and synced writes, the
// same on every host over its file calls (fileos.h).
#include "platform/recordfile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "platform/filecommon.h"
#include "platform/fileos.h"
#include "platform/host.h"

namespace dosfile {
namespace {

// How often, and how far apart, a lock held by another process is tried again: about 2 s in all,
// so that two accesses meeting in the same moment both succeed.
constexpr int kLockTries = 100;
constexpr int32_t kLockRetryMs = 20;

// Whether the last failed open met another holder's lock (LockedByOther).
bool last_open_locked = false;

// The exclusive sharing of a record file: the host's lock, tried again while someone else holds
// it (not, say, on a file system without locks); the pauses go through the host so that a
// termination signal still ends the program meanwhile.
int16_t LockExclusive(int fd) {
  bool held = false;
  int16_t err = os::TryLock(fd, held);
  for (int i = 1; i < kLockTries && err != kOk && held; ++i) {
    host::WaitReadable(-1, kLockRetryMs);
    held = false;
    err = os::TryLock(fd, held);
  }
  last_open_locked = err != kOk && held;
  return err;
}

// Writes data at offset and syncs it; should either fail, the bytes written get old back (that
// range was accepted once), so the range is never left half old, half new.
int16_t WriteSynced(int fd, const std::string& path, const char* data, const std::string& old,
                    int64_t offset) {
  size_t written = 0;
  int16_t err = os::WriteAt(fd, data, old.size(), offset, &written);
  if (err == kOk) {
    err = os::Sync(fd, path);
    if (err != kOk) written = old.size();
  }
  // Putting the old bytes back is all that can be tried; the failure reported is the first.
  if (err != kOk && written > 0) (void)os::WriteAt(fd, old.data(), written, offset);
  return err;
}

// The byte offset of the record at the position.
int64_t Offset(const RecordFile& f) {
  return static_cast<int64_t>(f.position) * f.record_size;
}

}  // namespace

bool LockedByOther() {
  return last_open_locked;
}

int16_t OpenRecords(RecordFile& f, std::string_view name, uint16_t record_size) {
  // A file variable opened again closes what it held; that close's code is not reported.
  if (f.IsOpen()) (void)CloseRecords(f);
  last_open_locked = false;
  if (record_size == 0) return kInvalidHandle;
  FileHandle file;
  std::string path;
  uint64_t size = 0;
  if (int16_t err = os::OpenRecordFile(name, file, path, size)) return err;
  if (int16_t err = LockExclusive(file.fd)) return err;
  f = RecordFile{};
  f.handle = std::move(file);
  f.path = std::move(path);
  f.record_size = record_size;
  f.size = size;
  return kOk;
}

int16_t RecordCount(RecordFile& f, uint32_t& count) {
  if (!f.IsOpen()) return kFileNotOpen;
  count = static_cast<uint32_t>(f.size / f.record_size);
  return kOk;
}

int16_t SeekRecord(RecordFile& f, uint32_t index) {
  if (!f.IsOpen()) return kFileNotOpen;
  f.position = index;
  return kOk;
}

int16_t ReadRecord(RecordFile& f, void* buffer) {
  if (!f.IsOpen()) return kFileNotOpen;
  if (int16_t err = common::AskReadFault(f.path)) return err;
  // Read straight into the remembered copy (its buffer reused from one record to the next).
  f.has_last = false;
  std::string& data = f.last;
  data.resize(f.record_size);
  if (int16_t err = os::ReadAt(f.handle.fd, data.data(), data.size(), Offset(f))) return err;
  std::memcpy(buffer, data.data(), data.size());
  f.last_index = f.position;
  f.has_last = true;
  ++f.position;
  return kOk;
}

int16_t WriteRecord(RecordFile& f, const void* buffer) {
  if (!f.IsOpen()) return kFileNotOpen;
  if (int16_t err = common::AskWriteFault(f.path)) return err;
  const int64_t offset = Offset(f);
  if (static_cast<uint64_t>(offset) + f.record_size > f.size) return kDiskWriteError;  // grows
  // The slot's old bytes, so that a write the host takes only in part, or whose sync fails,
  // can be undone.
  std::string old;
  if (f.has_last && f.last_index == f.position) {
    old = std::move(f.last);
  } else {
    old.assign(f.record_size, '\0');
    if (int16_t err = os::ReadAt(f.handle.fd, old.data(), old.size(), offset))
      return err == kDiskReadError ? static_cast<int16_t>(kDiskWriteError) : err;
  }
  f.has_last = false;
  // One write of the whole record; should the host take only part of it, the rest follows at
  // once.
  const char* bytes = static_cast<const char*>(buffer);
  if (int16_t err = WriteSynced(f.handle.fd, f.path, bytes, old, offset)) return err;
  f.last.assign(bytes, f.record_size);
  f.last_index = f.position;
  f.has_last = true;
  ++f.position;
  return kOk;
}

int16_t ReadRecords(RecordFile& f, uint32_t count, void* buffer) {
  if (!f.IsOpen()) return kFileNotOpen;
  if (int16_t err = common::AskReadFault(f.path)) return err;
  f.has_last = false;
  size_t size = static_cast<size_t>(count) * f.record_size;
  if (int16_t err = os::ReadAt(f.handle.fd, static_cast<char*>(buffer), size, Offset(f)))
    return err;
  f.position += count;
  return kOk;
}

int16_t WriteRecordUnsynced(RecordFile& f, const void* buffer, const void* old) {
  if (!f.IsOpen()) return kFileNotOpen;
  if (int16_t err = common::AskWriteFault(f.path)) return err;
  const int64_t offset = Offset(f);
  if (static_cast<uint64_t>(offset) + f.record_size > f.size) return kDiskWriteError;  // grows
  f.has_last = false;
  size_t written = 0;
  int16_t err =
      os::WriteAt(f.handle.fd, static_cast<const char*>(buffer), f.record_size, offset, &written);
  if (err != kOk) {
    // The part that went in gets its old bytes back: the slot is never half old, half new.
    if (written > 0) (void)os::WriteAt(f.handle.fd, static_cast<const char*>(old), written, offset);
    return err;
  }
  ++f.position;
  return kOk;
}

int16_t SyncRecords(RecordFile& f) {
  if (!f.IsOpen()) return kFileNotOpen;
  return os::Sync(f.handle.fd, f.path);
}

int16_t ReadAllBytes(RecordFile& f, std::string& bytes) {
  if (!f.IsOpen()) return kFileNotOpen;
  std::string data;
  char chunk[65536];
  for (;;) {
    size_t got = 0;
    if (int16_t err = os::ReadSomeAt(f.handle.fd, chunk, sizeof chunk,
                                     static_cast<int64_t>(data.size()), got))
      return err;
    if (got == 0) break;
    data.append(chunk, got);
  }
  bytes = std::move(data);
  return kOk;
}

int16_t WriteAllBytes(RecordFile& f, std::string_view bytes) {
  if (!f.IsOpen()) return kFileNotOpen;
  if (int16_t err = common::AskWriteFault(f.path)) return err;
  if (f.size != bytes.size()) return kDiskWriteError;
  std::string old(bytes.size(), '\0');
  if (int16_t err = os::ReadAt(f.handle.fd, old.data(), old.size(), 0))
    return err == kDiskReadError ? static_cast<int16_t>(kDiskWriteError) : err;
  f.has_last = false;
  return WriteSynced(f.handle.fd, f.path, bytes.data(), old, 0);
}

int16_t CloseRecords(RecordFile& f) {
  if (!f.IsOpen()) return kFileNotOpen;
  int fd = f.handle.Release();
  os::Unlock(fd);
  return os::Close(fd, Op::kWrite);
}

int16_t RealPathOf(RecordFile& f, std::string& out) {
  if (!f.IsOpen()) return kFileNotOpen;
  return RealPath(f.path, out);
}

int16_t OwnershipOf(RecordFile& f, Ownership& o) {
  if (!f.IsOpen()) return kFileNotOpen;
  return os::OwnershipOf(f.handle.fd, o);
}

int16_t ReadBytesAt(RecordFile& f, uint64_t offset, size_t size, std::string& bytes) {
  if (!f.IsOpen()) return kFileNotOpen;
  return common::ReadUpTo(f.handle.fd, offset, size, bytes);
}

namespace {

// Copies the open file into the new file out in pieces, leaving pieces of zeros as holes.
int16_t CopyPieces(RecordFile& f, int out, const std::string& dest) {
  if (int16_t err = common::AskWriteFault(dest)) return err;
  if (int16_t err = os::Resize(out, f.size)) return err;
  std::string piece;
  for (uint64_t at = 0; at < f.size; at += kCopyPieceBytes) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(kCopyPieceBytes, f.size - at));
    if (int16_t err = ReadBytesAt(f, at, want, piece)) return err;
    if (piece.size() != want) return kDiskReadError;  // the file shrank under its lock
    if (piece.find_first_not_of('\0') == std::string::npos) continue;
    if (int16_t err = os::WriteAt(out, piece.data(), piece.size(), static_cast<int64_t>(at)))
      return err;
  }
  return kOk;
}

}  // namespace

int16_t CopyToNewFile(RecordFile& f, std::string_view dest, const Ownership& o) {
  if (!f.IsOpen()) return kFileNotOpen;
  std::string target(dest);
  FileHandle file;
  std::string temp;
  // No wider than its owner until it has its own bits.
  if (int16_t err = common::CreateTemporary(target, 0600, file, temp)) return err;
  int16_t err = os::GiveOwnership(file.fd, o, o.mode);
  if (err == kOk) err = CopyPieces(f, file.fd, target);
  if (err == kOk) err = os::Sync(file.fd, target);
  int16_t closed = os::Close(file.Release(), Op::kWrite);
  if (err == kOk) err = closed;
  bool moved = false;
  if (err == kOk) err = os::MoveOver(temp, target, false, moved);
  if (!moved) os::RemoveMade(temp);  // the failure reported is the one above
  return err;
}

}  // namespace dosfile
