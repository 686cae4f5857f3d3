// What every command shares: its output streams, checked on every write, the switches every
// command sees (-q, --json), where the database is, and the record and field names in messages.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "players/database.h"
#include "players/record.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace cli {

// How a command uses the database: not at all (log), reading (any file --db names), or
// writing (only a file named HALVORNE.DAT, which the locked record access knows).
enum class Access : uint8_t { kNone, kRead, kWrite };

struct Context {
  std::string db;          // --db as given ("": TOLVANIK.CFG's data directory)
  std::string other_file;  // a file of another name that --db named (a backup): read only
  bool quiet = false;      // -q, --quiet: no reports, listings or confirmations, errors only
  bool json = false;       // --json: one JSON document instead of lines (commands that have one)
  // The command that the parse chose, run once the whole command line is known to be good
  // (OnDatabase leaves it); it returns the command's exit code.
  std::function<int()> pending;

  // The host path of the file the command reads or writes (the database, or other_file).
  std::string DbName() const;
  // "<database>: record 3: field GoldCoins" as Shown, the parts that apply (record -1: none).
  std::string Where(int64_t record = -1, const char* field = nullptr) const;
};

// text as the command line shows a path or a value the operator gave: control bytes (C0, DEL,
// C1) and bytes that are no character of the locale's set (in UTF-8: no part of a character)
// as \xHH; printable text, UTF-8 names included, as it is. This function can't fail.
std::string Shown(std::string_view text);

// The character set of the command line's text (list, show, log, error lines and its
// arguments): the locale's (charset::Chosen), taken once a run. JSON and CSV are UTF-8 always.
// This function can't fail.
void ChooseCharset();
// True when that set is UTF-8 (no conversion at all). This function can't fail.
bool TextIsUtf8();
// A name's code page 437 bytes as the locale shows them: UTF-8, or the set's own characters
// and ASCII look-alikes. This function can't fail.
std::string NameText(std::string_view cp437);
// The program's UTF-8 text (a log line, a message) in the locale's set: each character as the
// set has it, a look-alike, or '?'; bytes that are no UTF-8 (a path in the set's own bytes)
// as they are. Unchanged in a UTF-8 locale. This function can't fail.
std::string LocaleText(std::string_view utf8);
// An argument in the locale's set (a name given to set) as UTF-8 text, as the editing rules
// take names; false, with the 0-based position of the first character code page 437 lacks in
// bad_at, when there is one. This function can't fail.
bool ArgumentText(const std::string& text, std::string& utf8, size_t& bad_at);
// Print of the program's UTF-8 text in the locale's set (LocaleText), for a command's lines.
void PrintText(const std::string& utf8);
// Print of one line as error lines show theirs: the text (UTF-8, or a path's bytes) in the
// locale's set with its control bytes as \xHH (Shown), then the line end.
void PrintLine(std::string_view text);

// Writes text to standard output, by its length (names may hold U+0000); nothing under -q.
// A failed or short write is remembered (OutputFailed) and every later one skipped.
void Print(const std::string& text);
// Print of the data a command was asked to write (export's records), which -q never silences:
// it quiets what a command says about its work, not the work.
void PrintData(const std::string& text);
// One line on the error stream, prefixed with the program's name and Shown, flushed at once; a
// failed write is remembered for Finish.
void Error(const std::string& text);
// True once standard output could not take a write (a full disk, an I/O error, a reader that
// went away): a command that has more to print stops.
bool OutputFailed();
// Flushes both streams and gives the run's exit code: code when every write went through; 141,
// saying nothing, when the reader of standard output went away; else 101 after one line on
// the error stream (101 even when that line cannot be written).
int Finish(int code);
// Under -q from here on (OnDatabase sets it from ctx.quiet). This function can't fail.
void SetQuiet(bool quiet);
// Ends the program with the run-time error report of what when code is a failure.
void Check(int16_t code, const std::string& what);

// Makes run the command of sub: once the command line is parsed (ctx.pending), the database
// that --db or TOLVANIK.CFG names is located (unless access is kNone) and run gives the exit
// code; a failed location gives its own (2, or 64 for a write to a file of another name).
void OnDatabase(CLI::App& sub, Context& ctx, Access access, std::function<int()> run);

// Adds the option or positional parameter name to sub, read into value as a decimal whole
// number (digits only: no sign, no 0x; a leading 0 is still decimal, 010 is ten). Anything
// else is a usage error "<what> expected, got "<text>"".
CLI::Option* AddDecimal(CLI::App& sub, const std::string& name, uint64_t& value,
                        const std::string& what);

// Says on the error stream that a partial record ends the database's bytes, when one does;
// what says what became of it ("not listed").
void WarnPartial(const Context& ctx, const std::string& bytes, const char* what);
// The same for a database of size bytes.
void WarnPartial(const Context& ctx, uint64_t size, const char* what);

// Gives each whole record of the database to each (its 0-based index), a chunk of records at a
// time, each chunk read in a locked access of its own (no lock is held while each runs), and
// returns the file's size as the first chunk found it. The records are those the first chunk
// counted (fewer when the file shrinks meanwhile). It stops early when each returns false or
// standard output has failed. A file failure ends the program.
uint64_t ForEachRecord(
    const Context& ctx,
    const std::function<bool(uint32_t index, const players::PlayerRecord& r)>& each);
// The record of that number (1-based) and the database's whole records, read in one locked
// access that touches that record only; false (and the line "<db>: record N: no such record")
// when there is none. A file failure ends the program.
bool ReadOneRecord(const Context& ctx, uint64_t number, players::PlayerRecord& r, uint32_t& count);

// What became of a record's save, as the commands report it.
const char* OutcomeText(players::SaveOutcome outcome);

// True when the two words are the same but for the letter case of a to z.
bool SameWord(std::string_view a, std::string_view b);
// The field of that storage name in any letter case; nullptr when there is none.
const players::FieldInfo* FieldNamed(const std::string& name);

}  // namespace cli
