// TOLVANIK: the player database editor's entry point.
#include <cstdio>

#include "editor/backup.h"
#include "editor/cli.h"
#include "editor/main_sequence.h"
#include "editor/record_mouse.h"
#include "platform/console.h"
#include "platform/host.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  host::SetArgs(argc, argv);
  // A command word runs that command without a terminal; anything else is the editor.
  if (argc > 1 && cli::IsCommandWord(argv[1])) return cli::Run(argc, argv);
  if (!terminal::Start()) {
    if (terminal::StartFailure() == terminal::Failure::kNoDescriptors) {
      std::fputs("tolvanik: too many open files (no descriptor free to open the terminal)\n",
                 stderr);
      return 4;  // the run-time error number for too many open files
    }
    std::fputs("tolvanik: needs a terminal (no controlling terminal could be opened)\n", stderr);
    return 1;
  }
  console::Start();
  // Backups before the first change and a change-log line for each.
  backup::InstallEditorHooks();
  record_mouse::Install();  // only the command loop reads keys through the console
  int code = editor::Main();
  host::Shutdown();  // the terminal is restored on both ends (safe after ShutdownScreen)
  return code;
}
