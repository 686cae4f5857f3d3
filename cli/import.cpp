// import FILE: the changes of an edited export (JSON or CSV), checked as set checks its values,
// then merged with the file and written all together or not at all.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/format.h"
#include "cli/readers.h"
#include "platform/dosfile.h"
#include "players/changelog.h"
#include "players/database.h"
#include "players/rules.h"
#include "players/text.h"

namespace cli {
namespace {

using players::BatchRecord;
using players::FieldInfo;
using players::FieldKind;
using players::ImportDecision;
using players::PlayerRecord;
using players::SaveOutcome;
using Kind = ImportValue::Kind;

struct Options {
  std::string file;  // "-": standard input
  bool dry_run = false;
  bool debug = false;
  bool force = false;
  bool overwrite = false;
};

// What the checks of every entry came to: the records to merge, and one line per refusal.
struct Plan {
  uint32_t count = 0;      // the database's whole records
  std::vector<bool> seen;  // the records given so far
  std::vector<BatchRecord> batch;
  std::vector<std::string> refusals;
  uint32_t refused_records = 0;
};

// What is wrong with the value v of field f, once taken into record ("" when it is taken, or when
// it is the export's own value, which is never checked: a file may hold odd values already).
std::string TakeValue(PlayerRecord& record, const FieldInfo& f, const ImportValue& v,
                      const Options& o) {
  if (f.kind == FieldKind::Text)
    return v.kind == Kind::kText
               ? players::ApplyName(record, f, v.text)
               : (v.kind == Kind::kInteger ? std::to_string(v.number) : v.text) + " is not a text";
  switch (v.kind) {
    case Kind::kInteger:
      if (v.number == record.Number(f.field)) return "";
      return players::ApplyNumber(record, f, v.number, o.force);
    case Kind::kTooLarge:
      return v.text + " is too large for the field";
    case Kind::kText:
      return "\"" + v.text + "\" is not a whole number";
    case Kind::kOther:
      break;
  }
  return v.text + " is not a whole number";
}

// Checks one entry against the database's count and the editing rules and adds it to the plan
// when it changes its record; every field refused is a line of plan.refusals.
void PlanEntry(const ImportEntry& e, const Options& o, Plan& plan) {
  std::string at = "entry " + std::to_string(e.n);
  size_t before = plan.refusals.size();
  auto refuse = [&](const std::string& what) { plan.refusals.push_back(at + ": " + what); };
  const ImportValue* number = nullptr;
  const ImportValue* bytes = nullptr;
  for (const auto& [key, value] : e.values) {
    if (key == "Record" && !number) number = &value;
    if (key == "Bytes" && !bytes) bytes = &value;
  }
  if (number && number->kind == Kind::kInteger) at = "record " + std::to_string(number->number);
  if (!e.wrong.empty()) {
    refuse(e.wrong);
  } else if (!number || number->kind != Kind::kInteger) {
    refuse("no whole-number \"Record\"");
  } else if (number->number < 1 || number->number > plan.count) {
    refuse("no such record (the file holds " + std::to_string(plan.count) + ")");
  } else if (plan.seen[number->number - 1]) {
    refuse("given twice");
  } else {
    plan.seen[number->number - 1] = true;
    BatchRecord r;
    r.index = static_cast<uint32_t>(number->number - 1);
    if (!bytes || bytes->kind != Kind::kText || !FromHex(bytes->text, r.base)) {
      refuse("field Bytes: not the record's 107 bytes in hex");
    } else {
      r.record = r.base;
      for (const auto& [key, value] : e.values) {
        if (key == "Record" || key == "Bytes") continue;
        const FieldInfo* f = players::FieldByName(key);
        std::string wrong = f ? TakeValue(r.record, *f, value, o) : "not a field of the record";
        if (!wrong.empty()) refuse("field " + key + ": " + wrong);
      }
      const char* debug_field = players::DebugOnlyChange(r.base, r.record);
      if (debug_field && !o.debug)
        refuse("field " + std::string(debug_field) + ": changes only with --debug");
      if (plan.refusals.size() == before && !(r.record == r.base)) plan.batch.push_back(r);
    }
  }
  if (plan.refusals.size() != before) ++plan.refused_records;
}

// The three values of each field in conflict: exported, now in the file, imported.
std::string ConflictText(const BatchRecord& r, const PlayerRecord& slot, const ImportDecision& d) {
  std::string text;
  for (players::Field field : d.conflicts) {
    const FieldInfo& f = players::Info(field);
    text += std::string(text.empty() ? "" : "; ") + "field " + f.name + ": exported " +
            changelog::ValueText(r.base, f) + ", now in the file " + changelog::ValueText(slot, f) +
            ", imported " + changelog::ValueText(r.record, f);
  }
  return text;
}

// What became of record i of the batch (its line on standard output), or why it was refused
// (its line on the error stream); dry: as a dry run says it.
void Report(const Options& o, const BatchRecord& r, const players::BatchResult& result, size_t i,
            bool dry) {
  std::string head = "record " + std::to_string(r.index + 1) + ": ";
  if (r.index >= result.count) {
    Error(o.file + ": " + head + "no such record now (the file holds " +
          std::to_string(result.count) + ")");
    return;
  }
  const PlayerRecord& slot = result.slots[i];
  ImportDecision d = players::PlanImport(slot, r.base, r.record, o.overwrite);
  std::string changes = changelog::ChangesText(slot, d.result);
  switch (d.outcome) {
    case SaveOutcome::kRefused:
      if (d.conflicts.empty())
        Error(o.file + ": " + head + "refused: the slot now holds another player");
      else
        Error(o.file + ": " + head + "refused: changed in the file since the export, " +
              ConflictText(r, slot, d) + " (--overwrite takes the imported values)");
      return;
    case SaveOutcome::kUnchanged:
      Print(head + "unchanged, the file already holds it\n");
      return;
    case SaveOutcome::kWritten:
      PrintLine(head + (dry ? "would write " + changes : std::string("written")));
      return;
    case SaveOutcome::kMerged:
      break;
  }
  const char* how =
      d.overwrote ? "overwriting the file's own changes" : "merged with the file's own changes";
  PrintLine(head + (dry ? std::string("would write, ") + how + ", " + changes
                        : std::string("written, ") + how));
}

// Reads the export from the file, or from standard input for "-", entry by entry into plan.
// "" when it was read, else what is wrong with it.
std::string ReadPlan(const Options& o, Plan& plan) {
  EntrySink sink = [&](ImportEntry& e) {
    PlanEntry(e, o, plan);
    return true;
  };
  if (o.file == "-")
    return ReadExport([](char* data, size_t size) { return std::fread(data, 1, size, state.in); },
                      sink);
  dosfile::TextFile f;
  Check(dosfile::OpenTextRead(f, o.file), "opening " + o.file);
  std::string wrong = ReadExport(
      [&](char* data, size_t size) {
        size_t got = 0;
        Check(dosfile::ReadBlock(f, data, size, got), "reading " + o.file);
        return got;
      },
      sink);
  (void)dosfile::CloseText(f);  // read only: nothing of ours to lose in the close
  return wrong;
}

// Every entry checked first, then every changed record merged and written under one lock, or
// none when any is refused.
int Import(const Context& ctx, const Options& o) {
  if (o.force && !o.debug) {
    Error("--force needs --debug");
    return kUsage;
  }
  Plan plan;
  std::string head;
  uint64_t size = 0;
  players::ReadChunk(ctx.DbName(), 0, 0, head, size);
  plan.count = static_cast<uint32_t>(std::min<uint64_t>(size / players::RecordSize, UINT32_MAX));
  plan.seen.assign(plan.count, false);
  plan.batch.reserve(std::min<uint32_t>(plan.count, 1u << 16));
  if (std::string wrong = ReadPlan(o, plan); !wrong.empty()) {
    Error(o.file + ": " + wrong + "; nothing written");
    return kRefused;
  }
  if (plan.refusals.size() == 1) {
    Error(o.file + ": " + plan.refusals[0] + "; nothing written");
    return kRefused;
  }
  if (!plan.refusals.empty()) {
    for (const std::string& line : plan.refusals) Error(o.file + ": " + line);
    Error(o.file + ": " + std::to_string(plan.refused_records) +
          " record(s) refused; nothing written");
    return kRefused;
  }
  if (plan.batch.empty()) {
    Print("no record changed\n");
    return kDone;
  }
  std::sort(plan.batch.begin(), plan.batch.end(),
            [](const BatchRecord& a, const BatchRecord& b) { return a.index < b.index; });
  auto on_fault = [&](const std::vector<size_t>& written) {
    // Said before the fault's report, so that an import stopped midway tells what it wrote.
    for (size_t i : written)
      Print("record " + std::to_string(plan.batch[i].index + 1) + ": written\n");
    std::fflush(state.out);
  };
  players::BatchResult result =
      players::SaveBatch(plan.batch, o.overwrite, !o.dry_run, "import", on_fault);
  for (size_t i = 0; i < plan.batch.size() && !OutputFailed(); ++i)
    Report(o, plan.batch[i], result, i, o.dry_run);
  if (result.refused) {
    Error(o.file + ": " + std::to_string(result.refused) + " record(s) refused; nothing " +
          (o.dry_run ? "would be " : "") + "written");
    return kRefused;
  }
  return kDone;
}

}  // namespace

void RegisterImport(CLI::App& sub, Context& ctx) {
  auto o = std::make_shared<Options>();
  sub.add_option("FILE", o->file)->required();
  sub.add_flag("--dry-run", o->dry_run);
  sub.add_flag("--debug", o->debug);
  sub.add_flag("--force", o->force);
  sub.add_flag("--overwrite", o->overwrite);
  OnDatabase(sub, ctx, Access::kWrite, [&ctx, o] { return Import(ctx, *o); });
}

}  // namespace cli
