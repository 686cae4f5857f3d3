// log [N] [--record R]: the change log's last lines, of one record when asked.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/format.h"
#include "players/changelog.h"
#include "players/history.h"

namespace cli {
namespace {

struct Options {
  uint64_t lines = 20;
  uint64_t record = 0;
  bool one = false;  // --record given: that record's lines alone
};

// One log line as JSON: its time, record, source and changes (each field's old and new value),
// or the line as it stands (its bytes that are no UTF-8 as \xHH) when it is not of the
// program's making.
nlohmann::json LineJson(const std::string& line) {
  changelog::Entry e;
  std::vector<changelog::Change> changes;
  if (!changelog::ParseLine(line, e) || !changelog::ParseChanges(e.changes, changes))
    return {{"line", JsonSafe(line)}};
  nlohmann::json list = nlohmann::json::array();
  for (const changelog::Change& c : changes) {
    nlohmann::json old_value = nlohmann::json::parse(c.old_value, nullptr, false),
                   new_value = nlohmann::json::parse(c.new_value, nullptr, false);
    if (old_value.is_discarded() || new_value.is_discarded()) return {{"line", JsonSafe(line)}};
    list.push_back({{"field", JsonSafe(c.field)}, {"old", old_value}, {"new", new_value}});
  }
  return {{"time", JsonSafe(e.time)},
          {"record", e.record},
          {"source", JsonSafe(e.source)},
          {"changes", list}};
}

// The last lines of the database's change log.
int Log(const Context& ctx, const Options& o) {
  history::Place place;
  Check(history::PlaceOf(ctx.DbName(), place), "finding " + ctx.DbName());
  if (o.one && o.record == 0) {
    Error(ctx.Where() + ": record 0: no such record (records start at 1)");
    return kUsage;
  }
  std::vector<std::string> tail;
  if (o.one && o.record > UINT32_MAX) {
    Error(ctx.Where(static_cast<int64_t>(o.record)) + ": no such record");
    return kUsage;
  }
  auto lines = static_cast<uint32_t>(std::min<uint64_t>(o.lines, UINT32_MAX));
  Check(changelog::Tail(place.log, lines, o.one ? static_cast<uint32_t>(o.record) : 0, tail),
        "reading " + place.log);
  if (ctx.json) {
    nlohmann::json doc = {{"database", JsonSafe(place.db)}, {"log", JsonSafe(place.log)}};
    doc["lines"] = nlohmann::json::array();
    for (const std::string& line : tail) doc["lines"].push_back(LineJson(line));
    Print(doc.dump(2) + "\n");
    return kDone;
  }
  for (const std::string& line : tail) PrintLine(line);
  return kDone;
}

}  // namespace

void RegisterLog(CLI::App& sub, Context& ctx) {
  auto o = std::make_shared<Options>();
  AddDecimal(sub, "N", o->lines, "line count");
  CLI::Option* record = AddDecimal(sub, "--record", o->record, "record number");
  OnDatabase(sub, ctx, Access::kRead, [&ctx, o, record] {
    o->one = record->count() > 0;
    return Log(ctx, *o);
  });
}

}  // namespace cli
