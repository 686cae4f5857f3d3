// A host path's syntax: its directory, its last component, joining and whether it is absolute,
// for POSIX hosts and Windows alike (pure: nothing is looked up), the running host's by default.
//
// POSIX: '/' separates components and a leading '/' is the root. Windows: '\' and '/' both
// separate; a path starts at a drive's root ("C:\"), at a network share ("\\server\share\"),
// at the current drive's root ("\x", not absolute), or at a drive's current directory ("C:x",
// not absolute either). A run of separators counts as one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hostpath {

enum class Syntax : uint8_t { kPosix, kWindows };
#ifdef _WIN32
inline constexpr Syntax kHost = Syntax::kWindows;
#else
inline constexpr Syntax kHost = Syntax::kPosix;
#endif

// True when c separates components in that syntax. This function can't fail.
bool IsSeparator(char c, Syntax syntax = kHost);
// The length of the path's root: "/", "C:\", "C:", "\", "\\server\share\" (0: none). This
// function can't fail.
size_t RootLength(std::string_view path, Syntax syntax = kHost);
// True when the path names the same entry whatever the current directory: it starts at the root
// ("/"; on Windows a drive's root or a network share). This function can't fail.
bool IsAbsolute(std::string_view path, Syntax syntax = kHost);
// The directory part: what comes before the last component, without the separators that end it
// unless it is the root itself; "." when there is none ("C:" for "C:x"). This function can't
// fail.
std::string Directory(std::string_view path, Syntax syntax = kHost);
// The last component: what follows the root and the last separator ("" after a trailing one).
// This function can't fail.
std::string Leaf(std::string_view path, Syntax syntax = kHost);
// dir and name joined by one separator ('\' on Windows); name alone when dir is "", and no
// separator after one that ends dir or after a drive ("C:" and "x" make "C:x"). This function
// can't fail.
std::string Join(std::string_view dir, std::string_view name, Syntax syntax = kHost);

}  // namespace hostpath
