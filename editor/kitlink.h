// The editor's calls into the UI kit, gathered in one place.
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
// The first run: asks for the IGM's data directory and writes ConfigFileName. A failed file
// step ends the program.
void InstallConfiguration();
// Shows the credits box and returns when it is closed.
void ShowCredits();
// Restores the text mode of the start (a cleared screen) and its cursor shape, and gives the
// terminal back through the host. This function can't fail.
void ShutdownScreen();

}  // namespace editor
