// Text files by lines, and whole files read or replaced in one step, the same on every host
// over its file calls (fileos.h).
#include "platform/textfile.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/filecommon.h"
#include "platform/fileos.h"

namespace dosfile {
namespace {

// A text line ends after this many bytes whatever follows, so a file without line ends (a link
// to /dev/zero, a huge sparse file) cannot keep ReadLine busy.
constexpr size_t kMaxLineBytes = 65536;

// Makes at least one unread byte available; *avail is false at the end of the file. Without
// wait, a FIFO or device that has nothing yet is not waited on: *avail is false and *pending
// true then.
int16_t Fill(TextFile& f, bool* avail, bool wait = true, bool* pending = nullptr) {
  if (pending) *pending = false;
  if (f.pos < f.buffer.size()) {
    *avail = true;
    return kOk;
  }
  f.buffer.resize(4096);
  size_t got = 0;
  bool nothing_yet = false;
  int16_t err = os::ReadNext(f.handle.fd, f.buffer.data(), f.buffer.size(), wait, got, nothing_yet);
  f.buffer.resize(err == kOk ? got : 0);
  f.pos = 0;
  *avail = got > 0 && err == kOk;
  if (pending) *pending = nothing_yet;
  return err;
}

// A file variable that is opened again closes what it held first; as with DOS's file
// variables, that close's own code is not reported (the new open's is).
void CloseBeforeReopen(TextFile& f) {
  if (f.IsOpen()) (void)CloseText(f);
}

// Gives up a replacement under way: its temporary file closed and removed.
void Abandon(ReplacingFile& f) {
  f.handle.Drop();
  os::RemoveMade(f.temp);
  common::UntrackReplacement(f.temp);
}

}  // namespace

int16_t ReadWholeFile(std::string_view name, std::string& bytes, size_t max_bytes) {
  FileHandle file;
  std::string path;
  if (int16_t err = os::OpenForReading(name, file, path)) return err;
  std::string data;
  char chunk[65536];
  for (;;) {
    size_t got = 0;
    bool pending = false;
    if (int16_t err = os::ReadNext(file.fd, chunk, sizeof chunk, true, got, pending)) return err;
    if (got == 0) break;
    if (data.size() + got > max_bytes) return kDiskReadError;  // too large
    data.append(chunk, got);
  }
  bytes = std::move(data);
  return kOk;
}

ReplacingFile::~ReplacingFile() {
  if (handle.IsOpen()) Abandon(*this);
}

int16_t StartReplace(ReplacingFile& f, std::string_view name) {
  if (f.IsOpen()) return kAccessDenied;
  std::string target;
  bool exists = false;
  uint32_t mode = 0666;
  if (int16_t err = os::ReplaceTarget(name, target, exists, mode)) return err;
  FileHandle file;
  std::string temp;
  if (int16_t err = common::CreateTemporary(target, 0666, file, temp)) return err;  // a new file
  f.handle = std::move(file);
  f.target = std::move(target);
  f.temp = std::move(temp);
  f.keep_mode = exists;
  f.mode = exists ? mode : 0666;
  common::TrackReplacement(f.temp);
  int16_t err = common::AskWriteFault(f.target);
  if (err == kOk && exists) err = os::GiveMode(f.handle.fd, mode);
  if (err != kOk) Abandon(f);
  return err;
}

int16_t WriteReplace(ReplacingFile& f, std::string_view bytes) {
  if (!f.IsOpen()) return kFileNotOpen;
  int16_t err = os::WriteAt(f.handle.fd, bytes.data(), bytes.size(), -1);
  if (err != kOk) Abandon(f);
  return err;
}

int16_t FinishReplace(ReplacingFile& f) {
  if (!f.IsOpen()) return kFileNotOpen;
  int16_t err = os::Sync(f.handle.fd, f.target);
  int16_t closed = os::Close(f.handle.Release(), Op::kWrite);
  if (err == kOk) err = closed;
  bool moved = false;
  if (err == kOk) err = os::MoveOver(f.temp, f.target, f.keep_mode, moved);
  // The temporary file goes whatever the reason; the failure reported is the one above.
  if (!moved) os::RemoveMade(f.temp);
  common::UntrackReplacement(f.temp);
  return err;
}

int16_t WriteFileAtomic(std::string_view name, std::string_view bytes) {
  ReplacingFile f;
  if (int16_t err = StartReplace(f, name)) return err;
  if (int16_t err = WriteReplace(f, bytes)) return err;
  return FinishReplace(f);
}

int16_t OpenTextRead(TextFile& f, std::string_view name) {
  CloseBeforeReopen(f);
  FileHandle file;
  std::string path;
  if (int16_t err = os::OpenForReading(name, file, path)) return err;
  f = TextFile{std::move(file), std::move(path), {}, 0, false, false};
  return kOk;
}

int16_t ReadLine(TextFile& f, std::string& line, size_t max_length) {
  if (!f.IsOpen()) return kFileNotOpen;
  if (f.output) return kFileNotOpenForInput;
  std::string out;
  bool avail = false;
  for (size_t taken = 0; taken < kMaxLineBytes; ++taken) {
    if (int16_t err = Fill(f, &avail)) return err;
    if (!avail) break;
    char c = f.buffer[f.pos++];
    if (c == '\n') break;
    if (c == '\r') {
      // CR LF is one line end; a lone CR ends the line as well. The look-ahead here and for
      // eof below never waits: a writer that sends one line and keeps the FIFO open has given
      // the line.
      if (int16_t err = Fill(f, &avail, false)) return err;
      if (avail && f.buffer[f.pos] == '\n') ++f.pos;
      break;
    }
    if (out.size() < max_length) out += c;
  }
  bool pending = false;
  if (int16_t err = Fill(f, &avail, false, &pending)) return err;
  f.eof = !avail && !pending;
  line = std::move(out);
  return kOk;
}

int16_t ReadBlock(TextFile& f, char* data, size_t size, size_t& got) {
  got = 0;
  if (!f.IsOpen()) return kFileNotOpen;
  if (f.output) return kFileNotOpenForInput;
  if (f.pos < f.buffer.size()) {
    got = std::min(size, f.buffer.size() - f.pos);
    std::memcpy(data, f.buffer.data() + f.pos, got);
    f.pos += got;
    return kOk;
  }
  bool pending = false;
  int16_t err = os::ReadNext(f.handle.fd, data, size, true, got, pending);
  if (err != kOk) {
    got = 0;
    return err;
  }
  f.eof = got == 0;
  return kOk;
}

int16_t CreateText(TextFile& f, std::string_view name) {
  CloseBeforeReopen(f);
  FileHandle file;
  std::string path;
  if (int16_t err = os::CreateForWriting(name, file, path)) return err;
  f = TextFile{std::move(file), std::move(path), {}, 0, false, true};
  return kOk;
}

int16_t OpenTextAppend(TextFile& f, std::string_view name) {
  CloseBeforeReopen(f);
  FileHandle file;
  std::string path;
  if (int16_t err = os::OpenForAppending(name, file, path)) return err;
  f = TextFile{std::move(file), std::move(path), {}, 0, false, true};
  return kOk;
}

int16_t WriteLine(TextFile& f, std::string_view line) {
  if (!f.IsOpen()) return kFileNotOpen;
  if (!f.output) return kFileNotOpenForOutput;
  if (int16_t err = common::AskWriteFault(f.path)) return err;
  std::string data(line);
  data += '\n';
  return os::WriteAt(f.handle.fd, data.data(), data.size(), -1);
}

int16_t CloseText(TextFile& f) {
  if (!f.IsOpen()) return kFileNotOpen;
  int16_t err = os::Close(f.handle.Release(), f.output ? Op::kWrite : Op::kRead);
  f.buffer.clear();
  f.pos = 0;
  return err;
}

int16_t OpenRegularRead(TextFile& f, std::string_view host_path, uint64_t& size) {
  CloseBeforeReopen(f);
  std::string path(host_path);
  if (path.empty() || path.find('\0') != std::string::npos) return kFileNotFound;
  FileHandle file;
  if (int16_t err = os::OpenRegular(path, file, size)) return err;
  f = TextFile{std::move(file), std::move(path), {}, 0, false, false};
  return kOk;
}

int16_t ReadTextAt(TextFile& f, uint64_t offset, size_t size, std::string& bytes) {
  if (!f.IsOpen()) return kFileNotOpen;
  if (f.output) return kFileNotOpenForInput;
  return common::ReadUpTo(f.handle.fd, offset, size, bytes);
}

int16_t AppendWholeLine(std::string_view host_path, std::string_view line, const Ownership& o) {
  std::string path(host_path);
  if (path.empty() || path.find('\0') != std::string::npos) return kFileNotFound;
  bool made = false;
  FileHandle file;
  if (int16_t err = os::OpenAppendRegular(path, file, made)) return err;
  if (made) {
    if (int16_t err = os::GiveOwnership(file.fd, o, o.mode)) return err;
  }
  if (int16_t err = common::AskWriteFault(path)) return err;
  std::string data(line);
  data += '\n';
  size_t written = 0;
  if (int16_t err = os::AppendOnce(file.fd, data.data(), data.size(), written)) return err;
  if (written < data.size()) {
    os::CutBack(file.fd, written);
    return kDiskWriteError;
  }
  return os::Close(file.Release(), Op::kWrite);
}

}  // namespace dosfile
