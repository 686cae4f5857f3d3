// A database's history: the directory beside HALVORNE.DAT that holds its backups and its
// change log, the names made there, the settings that shape it, and what retention keeps.
//
// The place belongs to the database, not to the directory a command runs in: TOLVANIK beside
// the database's real file (its links resolved), or TOLVANIK_HISTORY when set. On POSIX hosts
// the directory and every file made in it take the database's owner, group and permission
// bits; on Windows they inherit the access rules (ACL) of the directory they are made in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dosfile.h"

namespace history {

inline constexpr const char* DirName = "TOLVANIK";
inline constexpr const char* LogName = "TOLVANIK.LOG";
// Where earlier builds kept backups: this directory in the current directory, beside
// TOLVANIK.CFG, each name holding a hash of the database's path. Listed, never written.
inline constexpr const char* OldDirName = "backups";
inline constexpr uint32_t DefaultKeep = 20;
inline constexpr uint32_t MaxKeep = 1000000;
// Besides the newest backups, the first one of each of this many local calendar days is kept.
inline constexpr uint32_t KeptDays = 30;

// Reads the settings of the run (TOLVANIK_BACKUPS, TOLVANIK_HISTORY) and forgets every
// place prepared before. This function can't fail: a bad setting is told by SettingsProblem.
void Start();
// What is wrong with the settings read by Start(), as one line for the operator ("" when
// nothing is). This function can't fail.
std::string SettingsProblem();
// The number of newest backups kept: TOLVANIK_BACKUPS, 20 when it is not set (or not usable);
// 0: no backups. This function can't fail.
uint32_t KeepCount();

// Where one database's history is.
struct Place {
  std::string db;        // the database's real host path
  std::string found_as;  // the absolute host path it was found by (the old place's hash)
  std::string dir;       // the history directory (absolute)
  std::string log;       // the change log in it
  dosfile::Ownership owner;
};

// The place of the database whose host path is db_path (it must exist); owner is left at its
// default. Returns the error number of a failed look-up; out is unchanged then.
int16_t PlaceOf(std::string_view db_path, Place& out);
// The directories that hold files of the place's history: its history directory, and the old
// place earlier builds wrote (backups/ beside TOLVANIK.CFG). This function can't fail.
std::vector<std::string> Directories(const Place& place);
// The place of the database open as f, with its ownership, the directory made (owned as the
// database) when it does not exist yet and checked to be writable: run before a write, so a
// history that cannot be kept stops the write. Returns the error number of the failed step.
int16_t Prepare(dosfile::RecordFile& f, Place& out);

// The name of the backup made at stamp ("20261225-075500") by process pid, the n-th of its
// second: "HALVORNE-20261225-075500-4242.DAT", from n = 2 on "...-4242-2.DAT". This function
// can't fail.
std::string BackupName(std::string_view stamp, uint32_t pid, uint32_t n);
// True when the whole name is one BackupName makes: nothing else in the directory is ever
// taken for a backup. This function can't fail.
bool IsBackupName(std::string_view name);
// True when the name is a temporary file of a backup copy (".~<backup name>.<pid>.<n>"), and
// pid gets the process that made it. This function can't fail.
bool IsTemporaryName(std::string_view name, uint32_t& pid);
// The start of every name the old place gave this database's backups (host path db_path):
// its name without the extension, upper-cased, and 8 hex digits of a hash of its absolute path
// ("HALVORNE-1A2B3C4D-"). This function can't fail.
std::string OldPrefix(std::string_view db_path);

// Which of a database's backups retention keeps: names holds backup names oldest first; the
// result says for each whether it stays. The newest keep stay, and so does the first one of
// each day from first_day ("20261126") on, so a burst of writes never pushes out the state a
// day started from. This function can't fail.
std::vector<bool> Kept(const std::vector<std::string>& names, uint32_t keep,
                       std::string_view first_day);

// One backup as the backups command lists it.
struct Backup {
  std::string path;  // absolute host path
  std::string name;  // its name in its directory
  uint64_t size = 0;
  int64_t mtime_ns = 0;
  bool old_place = false;  // found where earlier builds kept them
};
// The database's backups: those the old place holds for it (by the hash in their names), then
// those of its history directory (by their exact names), each group oldest first. A directory
// that does not exist holds none. Returns the error number of a failed listing.
int16_t ListBackups(const Place& place, std::vector<Backup>& out);

// The backups of the history directory alone, oldest first (by the moment in their names, then
// their modification time, then name). A missing directory gives none and kOk.
int16_t ListNewPlace(const Place& place, std::vector<Backup>& out);

}  // namespace history
