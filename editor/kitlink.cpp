// The editor's calls into the UI kit: start-up, cursor, settings, the first-run prompt, the
// credits box and the screen's shutdown.
#include "editor/kitlink.h"

#include "editor/state.h"
#include "kit/kit.h"
#include "kit/prompt/prompt.h"
#include "kit/screen/screen.h"
#include "kit/windows/msgbox.h"
#include "kit/windows/windows.h"
#include "textlib/helpers.h"

namespace editor {

void StartKit() {
  kit::Start();
}

void HideCursor() {
  screen::HideCursor();
}

void SetPromptHelpNone() {
  prompt::state.PromptHelpProc = nullptr;
}

void SetNoCloseBox() {
  windows::state.NoCloseBox = true;
}

void InstallConfiguration() {
  ShortString answer =
      prompt::PromptString(0, 0, 60, "Enter path to Hollowmere IGM", " Installation ", "", false);
  // Upper case and a final separator, as the configuration is read back. On Linux the
  // upper-cased directory is still found: each part of a name is matched ignoring case.
  ShortString line = textlib::AddTrailingBackslash(textlib::UpperCase(answer));
  textlib::AppendLineToFile(line, ConfigFileName, true);  // the old file goes first: one line
}

void ShowCredits() {
  ShortString text = "TOLVANIK.EXE ";
  text.append(VersionText);
  text.append("||** Compile Date:  ");
  text.append(CompileDateText);
  text.append("  January 2011 Beta. ||Database Path: ");
  text.append(state.DatabasePath.view());
  msgbox::MessageBox(" Hollowmere's Player Database Editor Credits: ", text);
}

void ShutdownScreen() {
  screen::ShutdownScreen();
}

}  // namespace editor
