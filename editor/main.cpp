// TOLVANIK: the player database editor's entry point.
#include <cstdio>

#include "editor/main_sequence.h"
#include "platform/console.h"
#include "platform/host.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  host::SetArgs(argc, argv);
  if (!terminal::Start()) {
    std::fputs("tolvanik: needs a terminal (no controlling terminal could be opened)\n", stderr);
    return 1;
  }
  console::Start();
  int code = editor::Main();
  host::Shutdown();  // the terminal is restored on both ends (safe after ShutdownScreen)
  return code;
}
