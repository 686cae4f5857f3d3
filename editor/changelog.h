// The change log TOLVANIK.LOG: one line for every record write, whoever made it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/record.h"

namespace changelog {

inline constexpr const char* LogFileName = "TOLVANIK.LOG";

// Resets the module (no failure reported yet, no reporter). This function can't fail.
void Start();

// A field's value as the log and the commands show it: a name as a JSON string of its UTF-8
// text (cut to the capacity), a number or flag byte in decimal. This function can't fail.
std::string ValueText(const editor::PlayerRecord& r, const editor::FieldInfo& f);

// The changed fields as "RealName: \"Al\" -> \"Bo\", GoldCoins: 5 -> 7" ("no field changed"
// when the bytes of every field agree). This function can't fail.
std::string ChangesText(const editor::PlayerRecord& before, const editor::PlayerRecord& after);

// The log line of one write of record index (0-based; shown 1-based) at local time when.
std::string LineFor(std::string_view when, uint32_t index, const editor::PlayerRecord& before,
                    const editor::PlayerRecord& after, std::string_view source, bool merged);

// Appends one line to TOLVANIK.LOG in the current directory, creating it when missing.
// Returns the error number of the failed step (0 on success).
int16_t Append(std::string_view line);

// The write hook: logs one write; a failure goes to the reporter set by SetFailureReport and
// never stops the caller.
void AfterWrite(uint32_t index, const editor::PlayerRecord& before,
                const editor::PlayerRecord& after, std::string_view source, bool merged);
void SetFailureReport(std::function<void(const std::string& message)> report);

// The last n lines of the log (fewer when it holds fewer; none when it does not exist).
// Returns the error number of a failed read.
int16_t Tail(uint32_t n, std::vector<std::string>& lines);

}  // namespace changelog
