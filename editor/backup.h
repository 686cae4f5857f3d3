// Automatic backups of the database in backups/ beside TOLVANIK.CFG, made before a run's
// first write, and the write hooks that make them and keep the change log.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dosfile.h"

namespace backup {

inline constexpr const char* BackupDirName = "backups";
inline constexpr uint32_t DefaultKeep = 20;

// Resets the module: no backup made in this run yet. This function can't fail.
void Start();

// How many backups of a database are kept: TOLVANIK_BACKUPS when it is a whole number, else
// 20; 0 turns backups off. This function can't fail.
uint32_t KeepCount();

// The start of every backup name of the database at host path db_path: its name without the
// extension, upper-cased, and 8 hex digits of a hash of its absolute path
// ("HALVORNE-1A2B3C4D-"). This function can't fail.
std::string Prefix(std::string_view db_path);

// This database's backups in backups/, oldest first (by time, then name). A missing backups/
// gives an empty list and kOk. On failure out is unchanged.
int16_t ListBackups(std::string_view db_path, std::vector<dosfile::DirEntry>& out);

// Copies bytes to a new backup of the database unless they equal its newest backup, then
// removes the oldest beyond KeepCount(), sparing the newest backup of an earlier day. made gets the
// new file's name ("" when none was needed or backups are off). Returns the error number of the
// first failed step; a failure leaves no new backup behind.
int16_t MakeBackup(std::string_view db_path, std::string_view bytes, std::string& made);

// The write hook: before the run's first write, backs up the whole file read through f (under
// its lock). A backup that cannot be made ends the program with its run-time error, so nothing
// is written.
void BeforeWrite(dosfile::RecordFile& f);

// Installs BeforeWrite and the change log's hook for every record write; a change-log line
// that cannot be written is handed to log_failure as one line of text.
void InstallWriteHooks(std::function<void(const std::string& message)> log_failure);
// The full-screen editor's hooks: a change-log line that cannot be written is told in one
// message box per run.
void InstallEditorHooks();

}  // namespace backup
