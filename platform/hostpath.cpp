// A host path's syntax, POSIX and Windows.
#include "platform/hostpath.h"

namespace hostpath {
namespace {

// True for a drive letter and its colon at the path's start ("C:").
bool HasDrive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

}  // namespace

bool IsSeparator(char c, Syntax syntax) {
  return c == '/' || (syntax == Syntax::kWindows && c == '\\');
}

size_t RootLength(std::string_view path, Syntax syntax) {
  auto sep = [syntax](char c) { return IsSeparator(c, syntax); };
  if (syntax == Syntax::kPosix) return !path.empty() && sep(path[0]) ? 1 : 0;
  if (HasDrive(path)) return path.size() > 2 && sep(path[2]) ? 3 : 2;
  if (path.size() >= 2 && sep(path[0]) && sep(path[1])) {
    // \\server\share\: the server's and the share's names, and the separator after them.
    size_t i = 2;
    for (int names = 0; names < 2 && i < path.size(); ++names) {
      while (i < path.size() && !sep(path[i])) ++i;
      if (i < path.size()) ++i;
    }
    return i;
  }
  return !path.empty() && sep(path[0]) ? 1 : 0;
}

bool IsAbsolute(std::string_view path, Syntax syntax) {
  // Windows: "\x" and "C:x" depend on the current drive or its directory.
  return RootLength(path, syntax) > (syntax == Syntax::kPosix ? 0 : 2);
}

std::string Directory(std::string_view path, Syntax syntax) {
  const size_t root = RootLength(path, syntax);
  size_t end = path.size();
  while (end > root && !IsSeparator(path[end - 1], syntax)) --end;  // the last component
  while (end > root && IsSeparator(path[end - 1], syntax)) --end;   // the separators before it
  if (end == 0) return ".";
  return std::string(path.substr(0, end));
}

std::string Leaf(std::string_view path, Syntax syntax) {
  const size_t root = RootLength(path, syntax);
  size_t start = path.size();
  while (start > root && !IsSeparator(path[start - 1], syntax)) --start;
  return std::string(path.substr(start));
}

std::string Join(std::string_view dir, std::string_view name, Syntax syntax) {
  std::string out(dir);
  if (out.empty()) return std::string(name);
  bool drive_only = syntax == Syntax::kWindows && out.size() == 2 && HasDrive(out);
  if (!IsSeparator(out.back(), syntax) && !drive_only)
    out += syntax == Syntax::kWindows ? '\\' : '/';
  return out + std::string(name);
}

}  // namespace hostpath
