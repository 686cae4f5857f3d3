// Backups of the whole database before a run's first write, retention, and the restores.
#include "players/backup.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "platform/hostpath.h"
#include "platform/process.h"
#include "players/changelog.h"
#include "players/database.h"
#include "players/rules.h"
#include "players/state.h"

namespace backup {
namespace {

// Whole records compared and written per piece of a restore: memory stays bounded whatever
// the file's size.
constexpr uint32_t kRecordsPerPiece = 8192;

struct State {
  bool made = false;     // this run's backup is done (or was not needed)
  history::Place place;  // the history BeforeWrite prepared
  std::string prepared;  // the host path it was prepared for
};
State state;

// Ends the program with the run-time error report of what when code is a failure.
void Check(int16_t code, const std::string& what) {
  if (code != dosfile::kOk) host::RuntimeError(code, what);
}

// A name for a new backup that no file has yet: the moment and our process id, and a counter
// for a second backup in the same second.
std::string FreshPath(const history::Place& place) {
  std::string stamp = process::StampText();
  for (uint32_t n = 1;; ++n) {
    std::string path = hostpath::Join(place.dir, history::BackupName(stamp, process::Id(), n));
    if (dosfile::HostEntry(path) != dosfile::kOk) return path;
  }
}

// True when the backup at path holds exactly the bytes of the file open as f, compared in
// bounded pieces.
bool SameBytes(dosfile::RecordFile& f, const std::string& path, uint64_t size) {
  if (size != f.size) return false;
  dosfile::TextFile other;
  uint64_t other_size = 0;
  if (dosfile::OpenRegularRead(other, path, other_size) != dosfile::kOk || other_size != size)
    return false;
  std::string mine, theirs;
  for (uint64_t at = 0; at < size; at += dosfile::kCopyPieceBytes) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(dosfile::kCopyPieceBytes, size - at));
    if (dosfile::ReadBytesAt(f, at, want, mine) != dosfile::kOk ||
        dosfile::ReadTextAt(other, at, want, theirs) != dosfile::kOk || mine != theirs)
      return false;
  }
  return true;
}

// Removes the temporary files of backup copies whose process no longer runs (killed while it
// copied); those of a running process may still become its backup.
void RemoveDeadTemporaries(const history::Place& place) {
  std::vector<dosfile::DirEntry> all;
  if (dosfile::ListHostFiles(place.dir, all) != dosfile::kOk) return;
  for (const dosfile::DirEntry& e : all) {
    uint32_t pid = 0;
    if (history::IsTemporaryName(e.name, pid) && pid != process::Id() && !process::Exists(pid))
      (void)dosfile::RemoveHostFile(hostpath::Join(place.dir, e.name));  // one left is no fault
  }
}

// Removes the backups that retention lets go.
void Prune(const history::Place& place) {
  std::vector<history::Backup> list;
  if (history::ListNewPlace(place, list) != dosfile::kOk) return;
  std::vector<std::string> names;
  for (const history::Backup& b : list) names.push_back(b.name);
  std::vector<bool> kept =
      history::Kept(names, history::KeepCount(), process::DayText(history::KeptDays - 1));
  for (size_t i = 0; i < list.size(); ++i)
    if (!kept[i]) (void)dosfile::RemoveHostFile(list[i].path);
}

// The history of the database open as f, prepared once for each database a run writes.
const history::Place& Prepared(dosfile::RecordFile& f) {
  if (state.prepared != f.path || state.place.dir.empty()) {
    history::Place place;
    int16_t code = history::Prepare(f, place);
    if (code != dosfile::kOk) {
      std::string dir = place.dir;
      if (dir.empty() && history::PlaceOf(f.path, place) == dosfile::kOk) dir = place.dir;
      host::RuntimeError(code, "making the history directory " + dir + " of " + f.path);
    }
    state.place = std::move(place);
    state.prepared = f.path;
  }
  return state.place;
}

// Whole records in size bytes.
uint32_t RecordsIn(uint64_t size) {
  return static_cast<uint32_t>(size / players::RecordSize);
}

// True when the slot holds no player: both names empty.
bool NoPlayer(const players::PlayerRecord& r) {
  return r.StoredLength(players::Field::RealName) == 0 &&
         r.StoredLength(players::Field::LordName) == 0;
}

// Writes the records of the backup's piece that differ from the database's, each synced, and
// logs each; the count of records written goes to changed.
void RestorePiece(dosfile::RecordFile& f, const std::string& db_path, const std::string& mine,
                  const std::string& theirs, uint32_t first, Restored& done) {
  for (uint32_t i = 0; i < RecordsIn(theirs.size()); ++i) {
    players::PlayerRecord before = players::RecordAt(mine, i), after = players::RecordAt(theirs, i);
    if (before == after) continue;
    Check(dosfile::SeekRecord(f, first + i), "positioning in " + db_path);
    Check(dosfile::WriteRecord(f, after.bytes.data()), "writing " + db_path);
    ++done.changed;
    // A log line that cannot be written does not undo the restore; restore says nothing of it.
    (void)changelog::Record(state.place, first + i, before, after, "restore", false);
  }
}

}  // namespace

void Start() {
  state = State();
}

const history::Place& Current() {
  return state.place;
}

int16_t MakeBackup(dosfile::RecordFile& f, const history::Place& place, std::string& made) {
  made.clear();
  if (history::KeepCount() == 0) return dosfile::kOk;
  RemoveDeadTemporaries(place);
  std::vector<history::Backup> list;
  int16_t code = history::ListNewPlace(place, list);
  if (code != dosfile::kOk) return code;
  if (!list.empty() && SameBytes(f, list.back().path, list.back().size)) return dosfile::kOk;
  std::string path = FreshPath(place);
  code = dosfile::CopyToNewFile(f, path, place.owner);
  if (code != dosfile::kOk) return code;
  made = path;
  Prune(place);
  return dosfile::kOk;
}

void BeforeWrite(dosfile::RecordFile& f) {
  const history::Place& place = Prepared(f);
  if (state.made) return;
  std::string made;
  int16_t code = MakeBackup(f, place, made);
  if (code != dosfile::kOk)
    host::RuntimeError(code, "making the backup of " + f.path + " in " + place.dir);
  state.made = true;
}

Restored Restore(const std::string& db_path, const std::string& backup_path) {
  Restored done;
  dosfile::TextFile backup;
  Check(dosfile::OpenRegularRead(backup, backup_path, done.backup_size), "opening " + backup_path);
  dosfile::RecordFile f;
  Check(dosfile::OpenRecords(f, db_path, players::RecordSize), "opening " + db_path);
  done.current_size = f.size;
  if (done.current_size != done.backup_size) {
    done.outcome = RestoreOutcome::kOtherSize;
    return done;
  }
  if (SameBytes(f, backup_path, done.backup_size)) return done;  // kSame
  const history::Place& place = Prepared(f);
  Check(MakeBackup(f, place, done.made), "making the backup of " + db_path + " in " + place.dir);
  state.made = true;
  done.outcome = RestoreOutcome::kRestored;
  // Held from the first write to the close: a termination signal takes effect once the file
  // holds the whole backup, never between two records.
  process::HoldTermination();
  const uint64_t piece = static_cast<uint64_t>(kRecordsPerPiece) * players::RecordSize;
  const uint64_t whole = static_cast<uint64_t>(RecordsIn(f.size)) * players::RecordSize;
  std::string mine, theirs;
  for (uint64_t at = 0; at < whole; at += piece) {
    size_t want = static_cast<size_t>(std::min(piece, whole - at));
    Check(dosfile::ReadBytesAt(f, at, want, mine), "reading " + db_path);
    Check(dosfile::ReadTextAt(backup, at, want, theirs), "reading " + backup_path);
    if (mine.size() != want || theirs.size() != want)
      host::RuntimeError(dosfile::kDiskReadError, "reading " + backup_path);
    RestorePiece(f, db_path, mine, theirs, RecordsIn(at), done);
  }
  if (whole < f.size) {
    size_t tail = static_cast<size_t>(f.size - whole);
    Check(dosfile::ReadBytesAt(f, whole, tail, mine), "reading " + db_path);
    Check(dosfile::ReadTextAt(backup, whole, tail, theirs), "reading " + backup_path);
    done.tail_left = mine != theirs;
  }
  Check(dosfile::CloseRecords(f), "closing " + db_path);
  process::ReleaseTermination();
  return done;
}

RecordRestored RestoreRecord(const std::string& backup_path, uint32_t index) {
  RecordRestored done;
  dosfile::TextFile backup;
  uint64_t backup_size = 0;
  Check(dosfile::OpenRegularRead(backup, backup_path, backup_size), "opening " + backup_path);
  done.backup_count = RecordsIn(backup_size);
  players::BuildDatabasePath();
  const std::string db_path(players::state.DatabasePath.view());
  {
    dosfile::RecordFile f;
    Check(dosfile::OpenRecords(f, db_path, players::RecordSize), "opening " + db_path);
    Check(dosfile::RecordCount(f, done.count), "measuring " + db_path);
    if (index < done.count) {
      Check(dosfile::SeekRecord(f, index), "positioning in " + db_path);
      Check(dosfile::ReadRecord(f, done.slot.bytes.data()), "reading " + db_path);
    }
    Check(dosfile::CloseRecords(f), "closing " + db_path);
  }
  if (index >= done.count) {
    done.outcome = RecordOutcome::kNoSlot;
    return done;
  }
  if (index >= done.backup_count) {
    done.outcome = RecordOutcome::kNotInBackup;
    return done;
  }
  std::string bytes;
  Check(dosfile::ReadTextAt(backup, static_cast<uint64_t>(index) * players::RecordSize,
                            players::RecordSize, bytes),
        "reading " + backup_path);
  if (bytes.size() != players::RecordSize)
    host::RuntimeError(dosfile::kDiskReadError, "reading " + backup_path);
  done.wanted = players::RecordAt(bytes, 0);
  if (done.slot == done.wanted) return done;  // kSame
  if (!players::SamePlayer(done.slot, done.wanted) && !players::IsDeleted(done.slot) &&
      !NoPlayer(done.slot)) {
    done.outcome = RecordOutcome::kOtherPlayer;
    return done;
  }
  // Written only over the very bytes looked at: a change made meanwhile refuses it.
  players::PlayerRecord record = done.wanted;
  players::SaveOutcome outcome =
      players::SaveRecordAt(index, done.slot, record, players::SaveMode::kWhole, "restore");
  done.outcome = outcome == players::SaveOutcome::kRefused ? RecordOutcome::kChanged
                                                           : RecordOutcome::kRestored;
  if (outcome == players::SaveOutcome::kUnchanged) done.outcome = RecordOutcome::kSame;
  return done;
}

}  // namespace backup
