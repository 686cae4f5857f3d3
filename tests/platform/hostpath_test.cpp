// A host path's syntax on both kinds of host, whichever this one is: the history's paths are
// split and joined by these rules.
#include "platform/hostpath.h"

#include <gtest/gtest.h>

namespace {

using hostpath::Syntax;

TEST(HostPath, DirectoryLeafAndAbsoluteAsEachHostSpellsThem) {
  struct Case {
    Syntax syntax;
    const char* path;
    const char* directory;
    const char* leaf;
    bool absolute;
  } const cases[] = {
      {Syntax::kPosix, "/srv/igm/HALVORNE.DAT", "/srv/igm", "HALVORNE.DAT", true},
      {Syntax::kPosix, "/HALVORNE.DAT", "/", "HALVORNE.DAT", true},
      {Syntax::kPosix, "igm//HALVORNE.DAT", "igm", "HALVORNE.DAT", false},
      {Syntax::kPosix, "HALVORNE.DAT", ".", "HALVORNE.DAT", false},
      {Syntax::kPosix, "igm/TOLVANIK/", "igm/TOLVANIK", "", false},
      {Syntax::kPosix, "a\\b", ".", "a\\b", false},  // a backslash is a character here
      {Syntax::kPosix, "C:/igm", "C:", "igm", false},
      {Syntax::kWindows, "C:\\IGM\\HALVORNE.DAT", "C:\\IGM", "HALVORNE.DAT", true},
      {Syntax::kWindows, "C:/IGM/HALVORNE.DAT", "C:/IGM", "HALVORNE.DAT", true},
      {Syntax::kWindows, "C:\\HALVORNE.DAT", "C:\\", "HALVORNE.DAT", true},
      {Syntax::kWindows, "c:HALVORNE.DAT", "c:", "HALVORNE.DAT", false},
      {Syntax::kWindows, "\\IGM\\HALVORNE.DAT", "\\IGM", "HALVORNE.DAT", false},
      {Syntax::kWindows, "\\HALVORNE.DAT", "\\", "HALVORNE.DAT", false},
      {Syntax::kWindows, "\\\\bbs\\doors\\igm\\HALVORNE.DAT", "\\\\bbs\\doors\\igm", "HALVORNE.DAT",
       true},
      {Syntax::kWindows, "\\\\bbs\\doors\\HALVORNE.DAT", "\\\\bbs\\doors\\", "HALVORNE.DAT", true},
      {Syntax::kWindows, "igm\\\\TOLVANIK\\", "igm\\\\TOLVANIK", "", false},
      {Syntax::kWindows, "igm/sub\\x", "igm/sub", "x", false},
      {Syntax::kWindows, "HALVORNE.DAT", ".", "HALVORNE.DAT", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hostpath::Directory(c.path, c.syntax), c.directory) << c.path;
    EXPECT_EQ(hostpath::Leaf(c.path, c.syntax), c.leaf) << c.path;
    EXPECT_EQ(hostpath::IsAbsolute(c.path, c.syntax), c.absolute) << c.path;
  }
}

TEST(HostPath, JoinsWithOneSeparatorOfTheHosts) {
  struct Case {
    Syntax syntax;
    const char* dir;
    const char* name;
    const char* joined;
  } const cases[] = {
      {Syntax::kPosix, "/srv/igm", "TOLVANIK", "/srv/igm/TOLVANIK"},
      {Syntax::kPosix, "/", "TOLVANIK", "/TOLVANIK"},
      {Syntax::kPosix, "igm/", "TOLVANIK", "igm/TOLVANIK"},
      {Syntax::kPosix, "", "TOLVANIK", "TOLVANIK"},
      {Syntax::kWindows, "C:\\IGM", "TOLVANIK", "C:\\IGM\\TOLVANIK"},
      {Syntax::kWindows, "C:\\", "TOLVANIK", "C:\\TOLVANIK"},
      {Syntax::kWindows, "C:/IGM/", "TOLVANIK", "C:/IGM/TOLVANIK"},
      {Syntax::kWindows, "C:", "TOLVANIK", "C:TOLVANIK"},
      {Syntax::kWindows, "\\\\bbs\\doors\\", "TOLVANIK", "\\\\bbs\\doors\\TOLVANIK"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hostpath::Join(c.dir, c.name, c.syntax), c.joined) << c.dir << " + " << c.name;
  // A history beside the database, whatever the host: its directory joined to the name.
  EXPECT_EQ(hostpath::Join(hostpath::Directory("D:\\BBS\\IGM\\HALVORNE.DAT", Syntax::kWindows),
                           "TOLVANIK", Syntax::kWindows),
            "D:\\BBS\\IGM\\TOLVANIK");
}

}  // namespace
