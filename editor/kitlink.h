// The editor's start-up and shutdown of the UI kit and the two kit settings it changes; the
// dialogs themselves are called where they are used.
#pragma once

namespace editor {

// The kit's start-up: every kit module sets its defaults.
void StartKit();
// Hides the text cursor. This function can't fail.
void HideCursor();
// Turns off the prompt dialogs' help procedure, so that prompts show only OK and Cancel.
void SetPromptHelpNone();
// Makes windows draw no close box.
void SetNoCloseBox();
// Restores the text mode of the start (a cleared screen) and its cursor shape, and gives the
// terminal back through the host. This function can't fail.
void ShutdownScreen();

}  // namespace editor
