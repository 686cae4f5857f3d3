// The command line: the usage text and the dispatch, both from the table of commands.
#include "cli/cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/context.h"
#include "platform/dosfile.h"
#include "platform/process.h"
#include "players/backup.h"
#include "players/changelog.h"
#include "players/history.h"
#include "players/players.h"
#include "players/record.h"
#include "players/state.h"
#include "textlib/helpers.h"

namespace cli {

State state;

namespace {

// The usage text's description column, and its right margin for the paragraph of field names.
constexpr size_t kDescriptionColumn = 35;
constexpr size_t kUsageWidth = 92;

// "  left" and text from the description column on (its later lines too); a left side too long
// for that stands on a line of its own.
std::string Row(const std::string& left, const std::string& text) {
  const std::string indent(kDescriptionColumn, ' ');
  std::string out = "  " + left;
  if (out.size() + 2 > kDescriptionColumn)
    out += "\n" + indent;
  else
    out.resize(kDescriptionColumn, ' ');
  for (char c : text) out += c == '\n' ? "\n" + indent : std::string(1, c);
  return out + "\n";
}

// text broken at its spaces into lines of at most kUsageWidth, the later ones indented by two.
std::string Wrapped(const std::string& text) {
  std::string out, line;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    if (!line.empty() && line.size() + 1 + word.size() > kUsageWidth) {
      out += line + "\n";
      line = "  " + word;
    } else {
      line += (line.empty() ? "" : " ") + word;
    }
    start = end + 1;
  }
  return out + line + "\n";
}

std::string MakeUsageText() {
  std::string text = std::string("TOLVANIK ") + players::VersionText +
                     ": the Hollowmere player database editor\n\n"
                     "Usage:\n" +
                     Row("tolvanik [/DEBUG]", "the full-screen editor") +
                     Row("tolvanik [OPTIONS] COMMAND ...", "one command, with no terminal needed") +
                     "\nCommands:\n";
  for (const Command& c : Commands()) text += Row(c.synopsis, c.summary);
  text +=
      Row("--help, -h, /?, help", "this text") + Row("--version", "the version and compile date");
  text += R"(
Options (before or after the command word):
  --db PATH                        the database (or its directory) as typed; default: TOLVANIK.CFG
  -q, --quiet                      errors only: no reports, listings or confirmations (the data
                                   export -o FILE or -o - was asked for is still written)
  --json                           list, show, check, backups, log: one JSON document
  --debug                          set, import: allow LordPlayerNumber, Deleted=1 and --force
  --force                          set, import: accept any value the stored type holds

)";
  std::string fields = "Fields (set, import, export):";
  for (const players::FieldInfo& f : players::Fields()) fields += std::string(" ") + f.name;
  text += Wrapped(fields + "; set also takes Deleted=1 (with --debug).");
  text +=
      R"(Record numbers are decimal and start at 1, as on the record screen. Names are in the
  locale's character set (UTF-8 without a locale); JSON and CSV are UTF-8 always.

Settings:
  TOLVANIK_BACKUPS=N               newest backups kept per database (default 20; 0: none)
  TOLVANIK_HISTORY=DIR             keep the history there instead of TOLVANIK/ beside it

Files: TOLVANIK.CFG (the data directory), HALVORNE.DAT, and beside it TOLVANIK/ (the
  backups made before a run's first write, and TOLVANIK.LOG, one line per write).
Exit codes: 0 done, 1 check found damage (with --strict: anything), 2 no database,
  64 usage error, 65 a value or record refused (nothing written), 101 output that could not
  be written, 141 the reader of the output went away; a file fault exits with its run-time
  error number (see the README).
)";
  return text;
}

// True for the three spellings of a request for help.
bool IsHelp(std::string_view a) {
  return a == "--help" || a == "-h" || a == "/?";
}

// How many letters must be inserted, removed, replaced or swapped with their neighbour to turn
// a into b, in any letter case (the optimal string alignment distance).
size_t Distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1, 0));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t cost = textlib::UpperAscii(a[i - 1]) == textlib::UpperAscii(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && textlib::UpperAscii(a[i - 1]) == textlib::UpperAscii(b[j - 2]) &&
          textlib::UpperAscii(a[i - 2]) == textlib::UpperAscii(b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// The command word within two letters of word (the nearest, the first in the table on a tie);
// nullptr when there is none. A word too long to be a typing slip is not compared.
const char* NearestCommand(std::string_view word) {
  const char* best = nullptr;
  size_t best_distance = 3;
  if (word.size() > 32) return nullptr;
  for (const Command& c : Commands())
    if (size_t d = Distance(word, c.word); d < best_distance) {
      best = c.word;
      best_distance = d;
    }
  return best;
}

// The command of that word in any letter case; nullptr when there is none.
const Command* CommandOfWord(std::string_view word) {
  for (const Command& c : Commands())
    if (SameWord(word, c.word)) return &c;
  return nullptr;
}

// Says that word is no command, naming the nearest one when it is a typing slip away.
int UnknownCommand(std::string_view word) {
  const char* nearest = NearestCommand(word);
  Error("unknown command \"" + std::string(word) + "\"" +
        (nearest ? std::string("; did you mean \"") + nearest + "\"?"
                 : std::string(" (see tolvanik --help)")));
  return kUsage;
}

// The program's own words for what the command-line library refused: an option without its
// value, an option given twice, a parameter missing.
std::string ParseFailureText(const CLI::ParseError& e, std::string_view word) {
  std::string what = e.what();
  std::string name = what.substr(0, what.find(':'));
  std::string command = word.empty() ? std::string() : std::string(word) + ": ";
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) {
    if (what.find("missing") != std::string::npos) return command + name + " needs a value";
    return command + name + " is given more than once";
  }
  if (dynamic_cast<const CLI::ValidationError*>(&e) && name.size() < what.size())
    return command + what.substr(name.size() + 2);  // the check's own words, after "N: "
  if (dynamic_cast<const CLI::RequiredError*>(&e)) {
    size_t cut = what.find(" is required");
    if (cut != std::string::npos) return command + "give " + what.substr(0, cut);
  }
  return command + what;
}

// A parameter that no command or option takes.
std::string ExtraText(const std::string& extra, std::string_view word) {
  std::string command = word.empty() ? std::string() : std::string(word) + ": ";
  if (extra.size() > 1 && extra[0] == '-') return command + "unknown option \"" + extra + "\"";
  return command + "unexpected parameter \"" + extra + "\"";
}

// The first parameter that is a command word (in any letter case), "" when none is.
std::string_view WordOf(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (const Command* c = CommandOfWord(argv[i])) return c->word;
  return "";
}

// A change-log line that cannot be written is said on the error stream; the write stays.
void ReportLogFailure(int16_t code, uint32_t record) {
  Error("the change log " + backup::Current().log + " could not be written (" +
        dosfile::ErrorText(code) + "); record " + std::to_string(record + 1) +
        " was saved all the same");
}

}  // namespace

void Start() {
  state = State();
}

const char* UsageText() {
  static const std::string text = MakeUsageText();
  return text.c_str();
}

bool IsCommandWord(std::string_view first) {
  return IsHelp(first) || SameWord(first, "help") || first == "--version" ||
         CommandOfWord(first) != nullptr;
}

bool IsCommandLine(std::string_view first, bool terminal) {
  if (IsCommandWord(first) || first.starts_with('-') || NearestCommand(first)) return true;
  // Without a terminal the editor cannot start: a parameter it would ignore is reported.
  return !terminal && !SameWord(first, "/DEBUG");
}

int Run(int argc, char** argv) {
  process::IgnoreBrokenPipe();  // a reader that goes away is a failed write (141), not a death
  dosfile::WatchNames(false);   // one command's few look-ups need no watch, which is slow to end
  ChooseCharset();
  // "tolvanik set --help" asks for the same text; "help" does as the first word.
  bool help = argc > 1 && SameWord(argv[1], "help");
  for (int i = 1; i < argc; ++i) help = help || IsHelp(argv[i]);
  if (help) {
    Print(UsageText());
    return Finish(kDone);
  }
  if (argc > 1 && std::string_view(argv[1]) == "--version") {
    Print(std::string("TOLVANIK ") + players::VersionText + ", " + players::CompileDateText + "\n");
    return Finish(kDone);
  }
  if (argc > 1 && argv[1][0] != '-' && !CommandOfWord(argv[1]))
    return Finish(UnknownCommand(argv[1]));

  players::Start(players::History(ReportLogFailure));
  if (std::string bad = history::SettingsProblem(); !bad.empty()) {
    Error(bad);
    return Finish(kUsage);
  }
  Context ctx;
  CLI::App app{"tolvanik"};
  app.set_help_flag();
  app.require_subcommand(0, 1);
  // The switches every command sees, before or after its word.
  app.add_option("--db", ctx.db, "the database or its directory");
  app.add_flag("-q,--quiet", ctx.quiet);
  app.add_flag("--json", ctx.json);
  app.allow_extras();
  app.fallthrough();
  for (const Command& c : Commands()) {
    CLI::App* sub = app.add_subcommand(c.word, c.summary);
    sub->ignore_case();
    c.Register(*sub, ctx);
  }
  std::string_view word = WordOf(argc, argv);
  try {
    std::vector<std::string> args;
    for (int i = argc - 1; i >= 1; --i) args.emplace_back(argv[i]);
    app.parse(args);
  } catch (const CLI::ParseError& e) {
    Error(ParseFailureText(e, word) + " (see tolvanik --help)");
    return Finish(kUsage);
  }
  std::vector<std::string> extras = app.remaining(true);
  if (!ctx.pending) {
    // No command word: the first parameter left over is taken for one.
    for (const std::string& extra : extras)
      if (extra[0] != '-') return Finish(UnknownCommand(extra));
    if (extras.empty()) {
      Error("give a command (see tolvanik --help)");
      return Finish(kUsage);
    }
  }
  if (!extras.empty()) {
    Error(ExtraText(extras[0], word) + " (see tolvanik --help)");
    return Finish(kUsage);
  }
  return Finish(state.parse_only ? static_cast<int>(kDone) : ctx.pending());
}

}  // namespace cli
