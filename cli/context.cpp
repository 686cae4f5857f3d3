// The commands' shared context: output, the database's location, messages' places.
#include "cli/context.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <utility>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/format.h"
#include "kit/base/short_string.h"
#include "platform/charset.h"
#include "platform/dosfile.h"
#include "platform/host.h"
#include "platform/hostpath.h"
#include "players/state.h"
#include "textlib/cp437_utf8.h"
#include "textlib/helpers.h"

namespace cli {
namespace {

// What became of the run's writes to its two streams.
struct Output {
  charset::Charset set;  // the command line's text: the locale's
  bool quiet = false;
  bool out_failed = false;  // standard output refused a write (or took only part of it)
  bool out_closed = false;  // ... because its reader went away (EPIPE)
  bool err_failed = false;
};
Output output;

// Notes a failed write to standard output, with its errno.
void OutFailed(int err) {
  if (output.out_failed) return;
  output.out_failed = true;
  output.out_closed = err == EPIPE;
}

// True when the name is an existing directory.
bool IsDirectory(const std::string& name) {
  return !name.empty() && dosfile::FindEntry(name + "/") == dosfile::kOk;
}

// The database that --db names, as typed first: the file itself (HALVORNE.DAT, or a file of
// another name, which the commands that only read take), or HALVORNE.DAT in the directory it
// names. A name that does not exist as typed is looked up in any letter case. kDone, or
// kNoDatabase after one line naming the path as typed.
int LocateTyped(Context& ctx) {
  const std::string& db = ctx.db;
  if (dosfile::FindEntry(db) != dosfile::kOk) {
    Error(db + ": no database there (no such file or directory)");
    return kNoDatabase;
  }
  std::string file = dosfile::ResolvePath(db);
  if (IsDirectory(file)) {
    std::string inside = dosfile::ResolvePath(hostpath::Join(file, players::DatabaseFileName));
    if (dosfile::FindEntry(inside) != dosfile::kOk || IsDirectory(inside)) {
      Error(db + ": no database there (no " + players::DatabaseFileName + " in this directory)");
      return kNoDatabase;
    }
    file = inside;
  }
  if (textlib::UpperAscii(hostpath::Leaf(file)) == players::DatabaseFileName)
    players::UseDatabaseFile(file);
  else
    ctx.other_file = file;
  return kDone;
}

// Points the database access at --db (LocateTyped) or at TOLVANIK.CFG's line, read and
// upper-cased as the editor reads it. kDone, or kNoDatabase after one line on the error stream.
int LocateDatabase(Context& ctx) {
  ctx.other_file.clear();
  players::UseDatabaseFile("");
  if (!ctx.db.empty()) return LocateTyped(ctx);
  if (!dosfile::FileExists(players::ConfigFileName)) {
    Error(std::string("no database: give --db PATH, or run where ") + players::ConfigFileName +
          " is");
    return kNoDatabase;
  }
  const char* step = "";
  Check(players::ReadDataPath(step), std::string("reading ") + players::ConfigFileName);
  players::BuildDatabasePath();
  std::string file = players::state.DatabasePath.str();
  int16_t found = dosfile::FindEntry(file);
  if (found != dosfile::kOk || IsDirectory(file)) {
    Error(file + ": no database there (" +
          (found != dosfile::kOk ? dosfile::ErrorText(found) : std::string("a directory")) + ")");
    return kNoDatabase;
  }
  return kDone;
}

// Writes go through the record access, which knows only HALVORNE.DAT.
bool Writable(const Context& ctx) {
  if (ctx.other_file.empty()) return true;
  Error(ctx.other_file + ": only a file named " + players::DatabaseFileName +
        " is written; this one can be read (list, show, export, check)");
  return false;
}

}  // namespace

std::string Context::DbName() const {
  return dosfile::ResolvePath(other_file.empty() ? players::DatabaseFile() : other_file);
}

std::string Context::Where(int64_t record, const char* field) const {
  std::string where = Shown(DbName());
  if (record >= 0) where += ": record " + std::to_string(record);
  if (field) where += ": field " + std::string(field);
  return where;
}

std::string Shown(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  const charset::Charset& set = output.set;
  std::string out;
  auto escape = [&out](uint8_t b) {
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
  };
  for (size_t i = 0; i < text.size();) {
    auto b = static_cast<uint8_t>(text[i]);
    if (b < 0x80) {
      if (b < 0x20 || b == 0x7F)
        escape(b);
      else
        out += static_cast<char>(b);
      ++i;
      continue;
    }
    if (set.kind != charset::Kind::kUtf8) {
      // One byte a character: printable when the set has a character there that is no control.
      bool printable = set.kind == charset::Kind::kCp437 ||
                       (set.kind == charset::Kind::kSingleByte && set.high[b - 0x80] != 0 &&
                        !(set.c1_controls && b < 0xA0));
      if (printable)
        out += static_cast<char>(b);
      else
        escape(b);
      ++i;
      continue;
    }
    size_t n = Utf8CharLength(text.substr(i));
    bool c1 = n == 2 && b == 0xC2 && static_cast<uint8_t>(text[i + 1]) < 0xA0;
    if (n == 0 || c1) {
      // A byte that is no part of a character, or a C1 control: shown by its bytes.
      for (size_t k = 0; k < (n ? n : 1); ++k) escape(static_cast<uint8_t>(text[i + k]));
      i += n ? n : 1;
      continue;
    }
    out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

void ChooseCharset() {
  output.set = charset::Chosen();
}

bool TextIsUtf8() {
  return output.set.kind == charset::Kind::kUtf8;
}

std::string NameText(std::string_view cp437) {
  return TextIsUtf8() ? cp437_utf8::ToUtf8(cp437) : charset::FromCp437(cp437, output.set);
}

std::string LocaleText(std::string_view utf8) {
  if (TextIsUtf8()) return std::string(utf8);
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    size_t n = Utf8CharLength(utf8.substr(i));
    if (n <= 1) {  // ASCII, or a byte of the set's own (a path's)
      out += utf8[i++];
      continue;
    }
    std::string byte;
    size_t bad_at = 0;
    if (cp437_utf8::FromUtf8(utf8.substr(i, n), byte, bad_at))
      out += charset::FromCp437(byte, output.set);
    else
      out += '?';
    i += n;
  }
  return out;
}

bool ArgumentText(const std::string& text, std::string& utf8, size_t& bad_at) {
  if (TextIsUtf8()) {
    utf8 = text;
    return true;
  }
  std::string cp437;
  if (!charset::ToCp437(text, output.set, cp437, bad_at)) return false;
  utf8 = cp437_utf8::ToUtf8(cp437);
  return true;
}

void PrintText(const std::string& utf8) {
  Print(LocaleText(utf8));
}

void PrintLine(std::string_view text) {
  Print(Shown(LocaleText(text)) + "\n");
}

void Print(const std::string& text) {
  if (!output.quiet) PrintData(text);
}

void PrintData(const std::string& text) {
  if (output.out_failed || text.empty()) return;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), state.out) != text.size()) OutFailed(errno);
}

void Error(const std::string& text) {
  std::string line = "tolvanik: " + Shown(LocaleText(text)) + "\n";
  if (std::fwrite(line.data(), 1, line.size(), state.err) != line.size() ||
      std::fflush(state.err) != 0)
    output.err_failed = true;
}

bool OutputFailed() {
  return output.out_failed;
}

int Finish(int code) {
  errno = 0;
  if (!output.out_failed && std::fflush(state.out) != 0) OutFailed(errno);
  if (output.out_closed) {
    output = Output();
    return kPipeClosed;
  }
  if (output.out_failed) {
    // The run-time error report's own form, on the command's error stream.
    Error("Runtime error " + std::to_string(dosfile::kDiskWriteError) +
          ": writing standard output (" + dosfile::ErrorText(dosfile::kDiskWriteError) + ")");
    code = kWriteFailed;
  } else if (output.err_failed) {
    code = kWriteFailed;
  }
  output = Output();
  return code;
}

void SetQuiet(bool quiet) {
  output.quiet = quiet;
}

void Check(int16_t code, const std::string& what) {
  if (code != dosfile::kOk) host::RuntimeError(code, what);
}

void OnDatabase(CLI::App& sub, Context& ctx, Access access, std::function<int()> run) {
  std::string word = sub.get_name();
  sub.callback([&ctx, word, access, run = std::move(run)] {
    ctx.pending = [&ctx, word, access, run] {
      SetQuiet(ctx.quiet);
      const Command* command = CommandNamed(word);
      if (ctx.json && command && !command->json) {
        Error(word + " has no JSON form: --json is not one of its options");
        return static_cast<int>(kUsage);
      }
      if (access != Access::kNone) {
        if (int code = LocateDatabase(ctx); code != kDone) return code;
        if (access == Access::kWrite && !Writable(ctx)) return static_cast<int>(kUsage);
      }
      return run();
    };
  });
}

CLI::Option* AddDecimal(CLI::App& sub, const std::string& name, uint64_t& value,
                        const std::string& what) {
  auto decimal = [](const std::string& text) {
    return !text.empty() && text.size() <= 18 &&
           text.find_first_not_of("0123456789") == std::string::npos;
  };
  return sub
      .add_option_function<std::string>(name,
                                        [&value](const std::string& text) {
                                          value = 0;
                                          for (char c : text)
                                            value = value * 10 + static_cast<uint64_t>(c - '0');
                                        })
      ->check(CLI::Validator(
          [what, decimal](std::string& text) {
            return decimal(text) ? std::string() : what + " expected, got \"" + text + "\"";
          },
          "N"));
}

void WarnPartial(const Context& ctx, const std::string& bytes, const char* what) {
  WarnPartial(ctx, bytes.size(), what);
}

void WarnPartial(const Context& ctx, uint64_t size, const char* what) {
  uint64_t extra = size % players::RecordSize;
  if (extra)
    Error(ctx.Where() + ": " + std::to_string(extra) + " bytes after record " +
          std::to_string(size / players::RecordSize) + " are a partial record; " + what);
}

uint64_t ForEachRecord(
    const Context& ctx,
    const std::function<bool(uint32_t index, const players::PlayerRecord& r)>& each) {
  constexpr uint32_t kChunk = 4096;  // records a locked access reads: 438 KB
  std::string name = ctx.DbName(), bytes;
  uint64_t first_size = 0, size = 0;
  uint64_t total = 0;
  for (uint64_t first = 0;; first += kChunk) {
    if (first > UINT32_MAX) break;
    players::ReadChunk(name, static_cast<uint32_t>(first), kChunk, bytes, size);
    if (first == 0) {
      first_size = size;
      total = std::min<uint64_t>(size / players::RecordSize, uint64_t{UINT32_MAX} + 1);
    }
    uint32_t n = players::WholeRecords(bytes);
    for (uint32_t i = 0; i < n && first + i < total; ++i)
      if (!each(static_cast<uint32_t>(first + i), players::RecordAt(bytes, i)) || OutputFailed())
        return first_size;
    if (n < kChunk || first + n >= total) break;
  }
  return first_size;
}

bool ReadOneRecord(const Context& ctx, uint64_t number, players::PlayerRecord& r, uint32_t& count) {
  std::string bytes;
  uint64_t size = 0;
  uint32_t index = number >= 1 && number <= UINT32_MAX ? static_cast<uint32_t>(number - 1) : 0;
  players::ReadChunk(ctx.DbName(), index, number >= 1 && number <= UINT32_MAX ? 1 : 0, bytes, size);
  count = static_cast<uint32_t>(std::min<uint64_t>(size / players::RecordSize, UINT32_MAX));
  if (bytes.size() != players::RecordSize) {
    Error(ctx.Where(static_cast<int64_t>(number)) + ": no such record (the file holds " +
          std::to_string(count) + ")");
    return false;
  }
  r = players::RecordAt(bytes, 0);
  return true;
}

const char* OutcomeText(players::SaveOutcome outcome) {
  switch (outcome) {
    case players::SaveOutcome::kWritten:
      return "written";
    case players::SaveOutcome::kMerged:
      return "written, merged with the file's own changes";
    case players::SaveOutcome::kUnchanged:
      return "unchanged, the file already holds it";
    case players::SaveOutcome::kRefused:
      return "refused: the slot now holds another player";
  }
  return "";
}

bool SameWord(std::string_view a, std::string_view b) {
  return textlib::UpperAscii(a) == textlib::UpperAscii(b);
}

const players::FieldInfo* FieldNamed(const std::string& name) {
  for (const players::FieldInfo& f : players::Fields())
    if (SameWord(f.name, name)) return &f;
  return nullptr;
}

}  // namespace cli
