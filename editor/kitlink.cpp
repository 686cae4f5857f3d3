// The editor's calls into the UI kit's start-up, settings, cursor and shutdown.
#include "editor/kitlink.h"

#include "kit/kit.h"
#include "kit/prompt/prompt.h"
#include "kit/screen/screen.h"
#include "kit/windows/windows.h"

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

void ShutdownScreen() {
  screen::ShutdownScreen();
}

}  // namespace editor
