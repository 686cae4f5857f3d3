// Frame capture: a scripted back end that records each changed flush while the editor runs.
#include "bench/capture.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>

#include "editor/main_sequence.h"
#include "platform/console.h"
#include "platform/term_input.h"

namespace bench {
namespace {

// Thrown out of the back end's input wait when the script has nothing more to give.
struct ScriptDone {};

struct Run {
  std::deque<std::string> pending;  // keys not yet given (terminal bytes)
  std::vector<StepFrames>* steps = nullptr;
  Snapshot last{};
  bool have_last = false;
  uint64_t now = 0;
  int idle_polls = 0;
  term_input::Decoder decoder;
};

Run* run = nullptr;

void Present() {
  Snapshot s{};
  std::memcpy(s.cells, host::VideoCells(), sizeof s.cells);
  s.cursor.col = host::CursorCol();
  s.cursor.row = host::CursorRow();
  s.cursor.start = host::CursorStart();
  s.cursor.end = host::CursorEnd();
  if (run->have_last && std::memcmp(&s, &run->last, sizeof s) == 0) return;
  run->last = s;
  run->have_last = true;
  run->steps->back().frames.push_back(s);
}

// Gives the next key only on a wait that follows a flush (timeout not 0), so that each key's
// frames are told apart from the frames of the key before.
void Pump(int timeout_ms) {
  if (timeout_ms == 0) return;
  if (run->pending.empty()) {
    // A loop that only polls would never end: give up after a while of virtual time.
    if (timeout_ms < 0 || ++run->idle_polls > 2000) throw ScriptDone{};
    run->now += static_cast<uint64_t>(timeout_ms);
    return;
  }
  std::string bytes = run->pending.front();
  run->pending.pop_front();
  std::vector<term_input::Event> events;
  term_input::Feed(run->decoder, bytes, run->now, events);
  // A lone ESC is settled by time, as on the terminal.
  term_input::Expire(run->decoder, run->now + 1000, events);
  run->now += 1;
  for (const term_input::Event& e : events)
    if (e.kind == term_input::Event::kKey) host::PushKeyStroke(e.key);
  run->steps->push_back({});
}

}  // namespace

std::vector<StepFrames> CaptureFrames(const std::string& dir, const std::vector<ScriptKey>& keys,
                                      std::string& error) {
  std::vector<StepFrames> steps;
  steps.push_back({"start-up", {}});
  Run r;
  r.steps = &steps;
  term_input::Reset(r.decoder, term_input::Settings{});
  for (const ScriptKey& k : keys) r.pending.push_back(k.bytes);
  run = &r;

  host::Backend b;
  b.present = Present;
  b.pump = Pump;
  b.now_ms = [] { return run->now; };
  b.sleep = [](uint32_t ms) { run->now += ms; };
  b.tone = [](uint16_t) {};
  b.shutdown = [] {};
  b.keep_screen_on_exit = [](bool) {};
  b.colour = true;
  b.mouse = true;
  host::InstallBackend(std::move(b));
  console::Start();

  std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  try {
    editor::Main();
    error = "the editor ended before the script did";
  } catch (const ScriptDone&) {
  }
  std::filesystem::current_path(old);
  run = nullptr;
  for (size_t i = 1; i < steps.size() && i - 1 < keys.size(); ++i) steps[i].name = keys[i - 1].name;
  steps.resize(std::min(steps.size(), keys.size() + 1));
  while (steps.size() < keys.size() + 1) steps.push_back({keys[steps.size() - 1].name, {}});
  return steps;
}

bool MakeDemo(const std::string& mkdemo_path, const std::string& dir) {
  std::string cmd = "'" + mkdemo_path + "' '" + dir + "' >/dev/null";
  return std::system(cmd.c_str()) == 0;
}

std::string SnapshotText(const Snapshot& s) {
  std::string out;
  out.reserve(host::kScreenCells);
  for (const host::Cell& c : s.cells) out += static_cast<char>(c.ch);
  return out;
}

}  // namespace bench
