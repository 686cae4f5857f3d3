// restore BACKUP [--record N] [--yes]: a backup put back over the database in place, the whole
// file or one player, asked first on a terminal.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "cli/cli.h"
#include "cli/commands.h"
#include "platform/dosfile.h"
#include "platform/hostpath.h"
#include "platform/process.h"
#include "players/backup.h"
#include "players/history.h"

namespace cli {
namespace {

struct Options {
  std::string file;
  uint64_t record = 0;
  bool one = false;  // --record given: that record alone, else the whole file
  bool yes = false;
};

// Asks on the error stream (the paths in the question shown as error lines show them); true
// when the answer starts with y.
bool Confirm(const std::string& question) {
  std::fputs((Shown(LocaleText(question)) + " [y/N] ").c_str(), state.err);
  std::fflush(state.err);
  char line[64];
  if (!std::fgets(line, sizeof line, state.in)) return false;
  return line[0] == 'y' || line[0] == 'Y';
}

// The backup's host path: the name as given, else in the database's history directory, else
// where earlier builds kept backups; "" when none is there.
std::string FindBackup(const history::Place& place, const std::string& name) {
  std::string given = dosfile::ResolvePath(name);
  if (dosfile::HostEntry(given) == dosfile::kOk) return given;
  if (hostpath::Leaf(name) != name) return "";
  for (const std::string& dir : history::Directories(place)) {
    std::string inside = hostpath::Join(dir, name);
    if (dosfile::HostEntry(inside) == dosfile::kOk) return inside;
  }
  return "";
}

// True when the operator agrees to the question, or gave --yes; false with the exit code in
// code otherwise.
bool Agreed(const Options& o, const std::string& question, int& code) {
  if (o.yes) return true;
  bool can_ask = state.interactive ? state.interactive() : process::InputIsTerminal();
  if (!can_ask) {
    Error("restore overwrites the database; give --yes when no one can answer");
    code = kUsage;
    return false;
  }
  if (Confirm(question)) return true;
  Print("nothing restored\n");
  code = kDone;
  return false;
}

// The whole backup back over the database.
int RestoreFile(const Context& ctx, const std::string& name) {
  backup::Restored done = backup::Restore(ctx.DbName(), name);
  switch (done.outcome) {
    case backup::RestoreOutcome::kOtherSize:
      Error(name + ": " + std::to_string(done.backup_size) + " bytes, the database " +
            std::to_string(done.current_size) + ": only a backup of the same size is put back");
      return kRefused;
    case backup::RestoreOutcome::kSame:
      PrintLine(ctx.DbName() + " already holds " + name + "; nothing written");
      return kDone;
    case backup::RestoreOutcome::kRestored:
      break;
  }
  PrintLine("restored " + name + " over " + ctx.DbName() + " (" + std::to_string(done.changed) +
            " record(s) changed)" +
            (done.made.empty() ? std::string() : "; the state before is in " + done.made));
  if (done.tail_left)
    Error(ctx.DbName() + ": the partial record at its end differs from the backup's and was " +
          "left as it is");
  return kDone;
}

// One record of the backup back over the same slot.
int RestoreOne(const Context& ctx, const std::string& name, uint32_t record) {
  backup::RecordRestored done = backup::RestoreRecord(name, record - 1);
  const std::string where = ctx.Where(record);
  switch (done.outcome) {
    case backup::RecordOutcome::kNoSlot:
      Error(where + ": no such record (the file holds " + std::to_string(done.count) + ")");
      return kRefused;
    case backup::RecordOutcome::kNotInBackup:
      Error(name + ": record " + std::to_string(record) + ": not in the backup (it holds " +
            std::to_string(done.backup_count) + " whole records)");
      return kRefused;
    case backup::RecordOutcome::kOtherPlayer:
      Error(where + ": refused: the slot now holds another player; only the same player, a " +
            "deleted one or an empty slot takes the backup's record");
      return kRefused;
    case backup::RecordOutcome::kChanged:
      Error(where + ": refused: the record changed while it was restored; nothing written");
      return kRefused;
    case backup::RecordOutcome::kSame:
      Print("record " + std::to_string(record) + ": unchanged, the file already holds it\n");
      return kDone;
    case backup::RecordOutcome::kRestored:
      break;
  }
  PrintLine("record " + std::to_string(record) + ": restored from " + name);
  return kDone;
}

// The backup named as given or found in the history, put back after the operator's yes.
int Restore(const Context& ctx, const Options& o) {
  history::Place place;
  Check(history::PlaceOf(ctx.DbName(), place), "finding " + ctx.DbName());
  std::string name = FindBackup(place, o.file);
  if (name.empty()) {
    Error(o.file + ": no such backup (as given, or in " + place.dir + ")");
    return kNoDatabase;
  }
  int code = kDone;
  if (o.one && (o.record == 0 || o.record > UINT32_MAX)) {
    Error(ctx.Where(static_cast<int64_t>(o.record)) + ": no such record" +
          (o.record == 0 ? " (records start at 1)" : ""));
    return kRefused;
  }
  std::string what = o.one ? "record " + std::to_string(o.record) + " of " + name : name;
  if (!Agreed(o, "Put " + what + " back over " + ctx.DbName() + "?", code)) return code;
  return o.one ? RestoreOne(ctx, name, static_cast<uint32_t>(o.record)) : RestoreFile(ctx, name);
}

}  // namespace

void RegisterRestore(CLI::App& sub, Context& ctx) {
  auto o = std::make_shared<Options>();
  sub.add_option("BACKUP", o->file)->required();
  CLI::Option* record = AddDecimal(sub, "--record", o->record, "record number");
  sub.add_flag("--yes", o->yes);
  OnDatabase(sub, ctx, Access::kWrite, [&ctx, o, record] {
    o->one = record->count() > 0;
    return Restore(ctx, *o);
  });
}

}  // namespace cli
