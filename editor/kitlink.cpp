// The editor's calls into the UI kit. Until the kit is wired in, each is the least stand-in that
// keeps the program correct: the cursor is hidden and the terminal restored through the host,
// and the dialogs do nothing (a missing configuration then stays missing, so opening it fails
// with the run-time error report).
#include "editor/kitlink.h"

#include "platform/host.h"

namespace editor {

void StartKit() {}

void HideCursor() {
  host::SetCursorShape(0x20, 0);
}

void SetPromptHelpNone() {}

void SetNoCloseBox() {}

void InstallConfiguration() {}

void ShowCredits() {}

void ShutdownScreen() {
  host::Shutdown();
}

}  // namespace editor
