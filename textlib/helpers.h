// Text and file helpers shared by the editor and the colour-code writer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kit/base/short_string.h"

namespace textlib {

// The text with a to z turned into A to Z; every other byte unchanged. This function can't fail.
ShortString UpperCase(const ShortString& text);
// The same for text of any length, and for one byte. These functions can't fail.
std::string UpperAscii(std::string_view text);
char UpperAscii(char c);

// The shortest decimal text of the number, with a leading minus sign when negative.
ShortString IntToStr(int32_t value);

// The decimal text with a comma after every group of three counted from the right; the minus
// sign counts like a digit (-123 gives "-,123"). This function can't fail.
ShortString FormatThousands(int32_t value);

// The signed 32-bit number at the start of the text (leading spaces, optional sign, decimal
// digits or $ and hex digits); reading stops at the first character that cannot continue the
// number. 0 when there is no number or it does not fit 32 bits. This function can't fail.
int32_t ParseLeadingInteger(const ShortString& text);

// A text of count copies of ch (count 0: empty). This function can't fail.
ShortString RepeatChar(uint8_t count, char ch);

// Writes count line ends to the console (count empty lines). This function can't fail.
void BlankLines(uint8_t count);

// Waits for a console key, upper-cases it (a to z only) and returns it once it is one of the
// characters of set. An extended key (a zero character and its scan code) is ignored whole.
char ReadKeyInSet(const ShortString& set);

// True when a directory search for the name (wildcards allowed, every kind of entry) finds
// something. This function can't fail.
bool FileExists(const ShortString& name);

// 255 when nothing of that name exists; otherwise deletes the file and returns 0 on success
// or 1 on failure (a directory is never removed). Nothing is reported.
uint8_t DeleteFile(const ShortString& name);

// The text with a backslash appended, unless it is empty or already ends in a backslash, a
// slash or a colon. This function can't fail.
ShortString AddTrailingBackslash(const ShortString& text);

// Appends the line and a line end to the text file, deleting the file first when delete_first
// is set and creating it when missing. A failed create, open, write or close ends the program
// with the run-time error report.
void AppendLineToFile(const ShortString& line, const ShortString& file_name, bool delete_first);

}  // namespace textlib
