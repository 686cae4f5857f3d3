// The terminal back end: presents the host's video memory on an xterm-style terminal.
#pragma once

#include <cstdint>
#include <string>

namespace terminal {

struct Options {
  int in_fd = -1;   // -1: the controlling terminal (/dev/tty)
  int out_fd = -1;  // -1: the same as in_fd
  bool install_signal_handlers = true;
};

// Takes over the terminal (raw mode, alternate screen, mouse reporting as the settings say) and
// installs itself as the host's back end. Returns false (terminal untouched) when there is none.
bool Start(const Options& options = Options());

}  // namespace terminal
