// Names in files and on the command line: code page 437 bytes to UTF-8 and back, all 256 values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cp437_utf8 {

// The Unicode code point of a byte: 0 is U+0000, 1-31 and 127 the PC's pictures (1 is U+263A),
// 32-126 ASCII, 128-255 the code page's letters and shapes. Every byte has its own code point.
char32_t CodePoint(uint8_t byte);

// The byte whose code point is cp, or -1 when no byte has it. Exactly the reverse of CodePoint.
int16_t ByteOf(char32_t cp);

// The bytes as UTF-8 text, each byte through CodePoint. This function can't fail.
std::string ToUtf8(std::string_view bytes);

// The UTF-8 text as code page 437 bytes. False (and bytes unchanged) when the text is not valid
// UTF-8 or holds a character the code page lacks; bad_at then holds the 0-based character
// position of the first such character.
bool FromUtf8(std::string_view text, std::string& bytes, size_t& bad_at);

}  // namespace cp437_utf8
