// export: every whole record as JSON or CSV, streamed to standard output or into a file that
// replaces FILE in one step, never the database or a file of its history.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <string_view>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/format.h"
#include "platform/dosfile.h"
#include "platform/hostpath.h"
#include "players/database.h"
#include "players/history.h"
#include "players/state.h"

namespace cli {
namespace {

// The text gathered before it is handed on, so that a large export is written in few pieces.
constexpr size_t kFlushBytes = 256u << 10;

struct Options {
  std::string format = "json";
  std::string output;  // "" or "-": standard output
  bool bom = false;
};

// True when writing to output cannot reach the database or a file of its history, whatever the
// spelling or link that names it; otherwise false after one line saying why. A file that
// cannot be told apart from them counts as one of them.
bool SafeOutput(const Context& ctx, const std::string& output) {
  dosfile::FileIdentity db, target, dir, held;
  if (dosfile::IdentifyFile(ctx.DbName(), db) != dosfile::kOk) {
    Error(output + ": not written: the database's own file cannot be told");
    return false;
  }
  int16_t code = dosfile::IdentifyFile(output, target);
  if (code == dosfile::kOk && target == db) {
    Error(output + ": not written: it is the database itself (" + ctx.DbName() + ")");
    return false;
  }
  if (code != dosfile::kOk && code != dosfile::kFileNotFound && code != dosfile::kPathNotFound) {
    Error(output + ": not written: it cannot be told from the database (" +
          dosfile::ErrorText(code) + ")");
    return false;
  }
  std::string parent = hostpath::Directory(dosfile::ResolvePath(output));
  if (dosfile::IdentifyFile(parent, dir) != dosfile::kOk) return true;  // the write will fail
  history::Place place;
  if (int16_t err = history::PlaceOf(ctx.DbName(), place)) {
    Error(output + ": not written: the database's history cannot be told (" +
          dosfile::ErrorText(err) + ")");
    return false;
  }
  for (const std::string& h : history::Directories(place))
    if (dosfile::IdentifyFile(h, held) == dosfile::kOk && held == dir) {
      Error(output + ": not written: it lies in the database's history (" + h + ")");
      return false;
    }
  return true;
}

// Where the export goes: standard output (Print), or the file being replaced.
struct Sink {
  dosfile::ReplacingFile* file = nullptr;
  std::string name;
  std::string text;

  // Hands the gathered text on when there is enough of it (all with force).
  void Flush(bool force) {
    if (text.size() < kFlushBytes && !force) return;
    if (file)
      Check(dosfile::WriteReplace(*file, text), "writing " + name);
    else
      PrintData(text);
    text.clear();
  }
};

// Every whole record as the JSON export, laid out as nlohmann's dump(2) would, record by
// record into sink.
void JsonExport(const Context& ctx, Sink& sink) {
  sink.text = "{\n  \"database\": ";
  AppendJsonString(sink.text, dosfile::AbsolutePath(ctx.DbName()));
  sink.text +=
      ",\n  \"recordSize\": " + std::to_string(players::RecordSize) + ",\n  \"records\": [";
  bool any = false;
  uint64_t size = ForEachRecord(ctx, [&](uint32_t i, const players::PlayerRecord& r) {
    sink.text += any ? ",\n    " : "\n    ";
    any = true;
    AppendJsonRecord(sink.text, i + 1, r, 2);
    sink.Flush(false);
    return true;
  });
  sink.text += any ? "\n  ]\n}\n" : "]\n}\n";
  WarnPartial(ctx, size, "not exported");
}

// Every whole record as CSV: a header row, then a row a record, CRLF line ends.
void CsvExport(const Context& ctx, const Options& o, Sink& sink) {
  sink.text = (o.bom ? "\xEF\xBB\xBF" : "") + CsvHeader();
  uint64_t size = ForEachRecord(ctx, [&](uint32_t i, const players::PlayerRecord& r) {
    AppendCsvRecord(sink.text, i + 1, r);
    sink.Flush(false);
    return true;
  });
  WarnPartial(ctx, size, "not exported");
}

// To standard output (no -o, or -o -), or to -o FILE replaced as one step.
int Export(const Context& ctx, const Options& o) {
  if (o.bom && o.format != "csv") {
    Error("--bom is for --format csv (JSON has no byte-order mark)");
    return kUsage;
  }
  bool to_file = !o.output.empty() && o.output != "-";
  if (to_file && !SafeOutput(ctx, o.output)) return kUsage;
  dosfile::ReplacingFile file;
  Sink sink;
  if (to_file) {
    Check(dosfile::StartReplace(file, o.output), "writing " + o.output);
    sink.file = &file;
    sink.name = o.output;
  }
  if (o.format == "csv")
    CsvExport(ctx, o, sink);
  else
    JsonExport(ctx, sink);
  sink.Flush(true);
  if (to_file) Check(dosfile::FinishReplace(file), "writing " + o.output);
  return kDone;
}

}  // namespace

void RegisterExport(CLI::App& sub, Context& ctx) {
  auto o = std::make_shared<Options>();
  sub.add_option("--format", o->format)
      ->check(CLI::Validator(
          [](std::string& f) {
            return f == "json" || f == "csv" ? std::string()
                                             : "json or csv expected, got \"" + f + "\"";
          },
          "FORMAT"));
  sub.add_option("-o", o->output, "output file (- for standard output)");
  sub.add_flag("--bom", o->bom, "CSV: begin with the UTF-8 byte-order mark");
  OnDatabase(sub, ctx, Access::kRead, [&ctx, o] { return Export(ctx, *o); });
}

}  // namespace cli
