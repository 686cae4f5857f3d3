// backups: this database's backups with their full paths, oldest first.
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/format.h"
#include "platform/dosfile.h"
#include "players/history.h"

namespace cli {
namespace {

// The backups as one JSON document: the database, its history directory and each backup, the
// paths' bytes that are no UTF-8 as \xHH.
std::string AsJson(const history::Place& place, const std::vector<history::Backup>& list) {
  nlohmann::json doc = {{"database", JsonSafe(place.db)}, {"history", JsonSafe(place.dir)}};
  doc["backups"] = nlohmann::json::array();
  for (const history::Backup& b : list)
    doc["backups"].push_back(
        {{"path", JsonSafe(b.path)}, {"bytes", b.size}, {"old_place", b.old_place}});
  return doc.dump(2) + "\n";
}

// Each backup's full path and size, those of the old place marked, or the note that there is
// none.
int Backups(const Context& ctx) {
  history::Place place;
  Check(history::PlaceOf(ctx.DbName(), place), "finding " + ctx.DbName());
  std::vector<history::Backup> list;
  Check(history::ListBackups(place, list), "listing the backups of " + place.db);
  if (ctx.json) {
    Print(AsJson(place, list));
    return kDone;
  }
  if (list.empty()) PrintLine("no backups of " + place.db + " in " + place.dir);
  for (const history::Backup& b : list)
    PrintLine(b.path + "  " + std::to_string(b.size) + " bytes" +
              (b.old_place ? "  (old place, before the history moved beside the database)" : ""));
  return kDone;
}

}  // namespace

void RegisterBackups(CLI::App& sub, Context& ctx) {
  OnDatabase(sub, ctx, Access::kRead, [&ctx] { return Backups(ctx); });
}

}  // namespace cli
