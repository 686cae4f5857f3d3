// The built program run as a script runs it: no terminal anywhere, its outputs collected.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// What a run of the program gave: its status as waitpid() reports it (-1: it could not be
// started), and what it wrote on standard output and standard error.
struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the program at bin with args in a new session (no controlling terminal), standard input
// from /dev/null and env's variables set, and waits for its end.
ProgramRun RunProgram(const std::string& bin, const std::vector<std::string>& args,
                      const std::vector<std::pair<std::string, std::string>>& env = {});

}  // namespace testing_support
