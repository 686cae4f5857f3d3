// The history's place, its settings, the names made in it and the retention rule.
#include "players/history.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/environment.h"
#include "platform/hostpath.h"
#include "platform/process.h"
#include "textlib/helpers.h"

namespace history {
namespace {

struct State {
  uint32_t keep = DefaultKeep;
  std::string problem;   // what is wrong with the settings ("": nothing)
  std::string override;  // TOLVANIK_HISTORY made absolute ("": beside the database)
};
State state;

// The stem every backup name starts with: the database's name without its extension.
constexpr std::string_view kStem = "HALVORNE-";
constexpr std::string_view kExtension = ".DAT";

// The 32-bit FNV-1a hash: stable across builds and hosts, so names stay comparable.
uint32_t Hash(std::string_view text) {
  uint32_t h = 2166136261u;
  for (char c : text) {
    h ^= static_cast<uint8_t>(c);
    h *= 16777619u;
  }
  return h;
}

// True when text is n or more decimal digits and nothing else (n: exactly n when exact).
bool Digits(std::string_view text, size_t n, bool exact) {
  if (text.size() < n || (exact && text.size() != n) || text.empty()) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Reads TOLVANIK_BACKUPS into state: unset or empty is the default; anything but a whole
// number from 0 to MaxKeep is a problem.
void ReadKeep() {
  const std::string text = environment::Text("TOLVANIK_BACKUPS");
  if (text.empty()) return;
  std::string_view v(text);
  if (!Digits(v, 1, false)) {
    state.problem = "TOLVANIK_BACKUPS=" + std::string(v) +
                    ": give a whole number (the backups kept per database; 0 for none)";
    return;
  }
  if (v.size() > 7 || std::strtoul(text.c_str(), nullptr, 10) > MaxKeep) {
    state.problem = "TOLVANIK_BACKUPS=" + std::string(v) + ": at most " + std::to_string(MaxKeep) +
                    " backups are kept";
    return;
  }
  state.keep = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
}

// Reads TOLVANIK_HISTORY into state, made absolute against the current directory, without the
// separators that end it (the root keeps its own).
void ReadOverride() {
  const std::string text = environment::Text("TOLVANIK_HISTORY");
  if (text.empty()) return;
  std::string dir = dosfile::AbsoluteHostPath(text);
  while (dir.size() > hostpath::RootLength(dir) && hostpath::IsSeparator(dir.back()))
    dir.pop_back();
  state.override = dir;
}

// The place of the database whose real path is real, found by the path found_as.
Place PlaceAt(std::string real, std::string_view found_as) {
  Place place;
  place.db = std::move(real);
  place.found_as = dosfile::AbsolutePath(found_as);
  place.dir = state.override.empty() ? hostpath::Join(hostpath::Directory(place.db), DirName)
                                     : state.override;
  place.log = hostpath::Join(place.dir, LogName);
  return place;
}

// The moment in a backup name ("20261225-075500"), or "" for another name.
std::string_view StampOf(std::string_view name) {
  return IsBackupName(name) ? name.substr(kStem.size(), 15) : std::string_view();
}

}  // namespace

void Start() {
  state = State();
  ReadKeep();
  ReadOverride();
}

std::string SettingsProblem() {
  return state.problem;
}

uint32_t KeepCount() {
  return state.keep;
}

int16_t PlaceOf(std::string_view db_path, Place& out) {
  std::string real;
  if (int16_t err = dosfile::RealPath(db_path, real)) return err;
  out = PlaceAt(std::move(real), db_path);
  return dosfile::kOk;
}

std::vector<std::string> Directories(const Place& place) {
  return {place.dir, dosfile::AbsolutePath(OldDirName)};
}

int16_t Prepare(dosfile::RecordFile& f, Place& out) {
  std::string real;
  if (int16_t err = dosfile::RealPathOf(f, real)) return err;
  Place place = PlaceAt(std::move(real), f.path);
  if (int16_t err = dosfile::OwnershipOf(f, place.owner)) return err;
  if (int16_t err = dosfile::MakeOwnedDirectory(place.dir, place.owner)) return err;
  if (int16_t err = dosfile::DirectoryWritable(place.dir)) return err;
  out = std::move(place);
  return dosfile::kOk;
}

std::string BackupName(std::string_view stamp, uint32_t pid, uint32_t n) {
  std::string name = std::string(kStem) + std::string(stamp) + "-" + std::to_string(pid);
  if (n >= 2) name += "-" + std::to_string(n);
  return name + std::string(kExtension);
}

bool IsBackupName(std::string_view name) {
  // HALVORNE-YYYYMMDD-HHMMSS-PID[-N].DAT
  if (name.size() < kStem.size() + 15 + 2 + kExtension.size()) return false;
  if (name.substr(0, kStem.size()) != kStem) return false;
  if (name.substr(name.size() - kExtension.size()) != kExtension) return false;
  std::string_view rest = name.substr(kStem.size(), name.size() - kStem.size() - kExtension.size());
  if (!Digits(rest.substr(0, 8), 8, true) || rest[8] != '-' ||
      !Digits(rest.substr(9, 6), 6, true) || rest[15] != '-')
    return false;
  std::string_view tail = rest.substr(16);
  size_t dash = tail.find('-');
  if (dash == std::string_view::npos) return Digits(tail, 1, false);
  return Digits(tail.substr(0, dash), 1, false) && Digits(tail.substr(dash + 1), 1, false);
}

bool IsTemporaryName(std::string_view name, uint32_t& pid) {
  // .~<backup name>.<pid>.<n>
  if (name.substr(0, 2) != ".~") return false;
  size_t last = name.rfind('.');
  if (last == std::string_view::npos || last < 2 || !Digits(name.substr(last + 1), 1, false))
    return false;
  size_t before = name.rfind('.', last - 1);
  if (before == std::string_view::npos || before < 2) return false;
  std::string_view id = name.substr(before + 1, last - before - 1);
  if (!Digits(id, 1, false) || id.size() > 10 || !IsBackupName(name.substr(2, before - 2)))
    return false;
  pid = static_cast<uint32_t>(std::strtoul(std::string(id).c_str(), nullptr, 10));
  return true;
}

std::string OldPrefix(std::string_view db_path) {
  std::string path = dosfile::AbsolutePath(db_path);
  std::string base = hostpath::Leaf(path);
  size_t dot = base.find_last_of('.');
  if (dot != std::string::npos) base.resize(dot);
  char hash[9];
  std::snprintf(hash, sizeof hash, "%08X", Hash(path));
  return textlib::UpperAscii(base) + "-" + hash + "-";
}

std::vector<bool> Kept(const std::vector<std::string>& names, uint32_t keep,
                       std::string_view first_day) {
  std::vector<bool> kept(names.size(), false);
  for (size_t i = names.size() > keep ? names.size() - keep : 0; i < names.size(); ++i)
    kept[i] = true;
  std::string_view day_seen;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string_view day = StampOf(names[i]).substr(0, 8);
    if (day.size() != 8 || day < first_day || day == day_seen) continue;
    kept[i] = true;  // the first backup of its day (names come oldest first)
    day_seen = day;
  }
  return kept;
}

int16_t ListNewPlace(const Place& place, std::vector<Backup>& out) {
  std::vector<dosfile::DirEntry> all;
  int16_t code = dosfile::ListHostFiles(place.dir, all);
  if (code == dosfile::kPathNotFound || code == dosfile::kFileNotFound)
    all.clear();
  else if (code != dosfile::kOk)
    return code;
  std::vector<Backup> found;
  for (const dosfile::DirEntry& e : all)
    if (IsBackupName(e.name))
      found.push_back({hostpath::Join(place.dir, e.name), e.name, e.size, e.mtime_ns, false});
  std::stable_sort(found.begin(), found.end(), [](const Backup& a, const Backup& b) {
    std::string_view sa = StampOf(a.name), sb = StampOf(b.name);
    if (sa != sb) return sa < sb;
    return a.mtime_ns != b.mtime_ns ? a.mtime_ns < b.mtime_ns : a.name < b.name;
  });
  out = std::move(found);
  return dosfile::kOk;
}

int16_t ListBackups(const Place& place, std::vector<Backup>& out) {
  std::vector<Backup> found;
  if (int16_t err = ListNewPlace(place, found)) return err;
  std::vector<dosfile::DirEntry> old;
  std::string old_dir = dosfile::AbsolutePath(OldDirName);
  if (old_dir == place.dir) {
    out = std::move(found);
    return dosfile::kOk;
  }
  int16_t code = dosfile::ListHostFiles(old_dir, old);
  if (code == dosfile::kPathNotFound || code == dosfile::kFileNotFound)
    old.clear();
  else if (code != dosfile::kOk)
    return code;
  std::string prefix = OldPrefix(place.found_as);
  std::vector<Backup> olds;
  for (const dosfile::DirEntry& e : old)
    if (e.name.compare(0, prefix.size(), prefix) == 0)
      olds.push_back({hostpath::Join(old_dir, e.name), e.name, e.size, e.mtime_ns, true});
  std::stable_sort(olds.begin(), olds.end(), [](const Backup& a, const Backup& b) {
    return a.mtime_ns != b.mtime_ns ? a.mtime_ns < b.mtime_ns : a.name < b.name;
  });
  olds.insert(olds.end(), found.begin(), found.end());
  out = std::move(olds);
  return dosfile::kOk;
}

}  // namespace history
