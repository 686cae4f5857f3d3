// Running totals of a reliability run, printed by a test environment after the last test.
#include "tests/reliability/tally.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace tally {
namespace {

// Adds up the counters of a test run in one shared Totals object and prints them once. The five
// counting functions only add; Report, registered with googletest at static initialisation, prints
// after the last test. The counters are plain integers of this process, so counts made in a forked
// child stay there.
struct Totals {
  uint64_t cases = 0, survived = 0, lost = 0, frames = 0, frame_bytes = 0, accesses = 0;
};

Totals& T() {
  static Totals t;
  return t;
}

class Report : public ::testing::Environment {
 public:
  void TearDown() override {
    const Totals& t = T();
    std::printf(
        "reliability: %llu cases tried, %llu faults survived, %llu bytes lost, %llu frames "
        "(%llu bytes) parsed, %llu database accesses\n",
        static_cast<unsigned long long>(t.cases), static_cast<unsigned long long>(t.survived),
        static_cast<unsigned long long>(t.lost), static_cast<unsigned long long>(t.frames),
        static_cast<unsigned long long>(t.frame_bytes),
        static_cast<unsigned long long>(t.accesses));
  }
};

// googletest takes ownership of the Report, so nothing deletes it here.
[[maybe_unused]] ::testing::Environment* const kReport =
    ::testing::AddGlobalTestEnvironment(new Report);

}  // namespace

void Cases(uint64_t n) {
  T().cases += n;
}
void Survived(uint64_t n) {
  T().survived += n;
}
void Lost(uint64_t n) {
  T().lost += n;
}
void Frames(uint64_t frames, uint64_t bytes) {
  T().frames += frames;
  T().frame_bytes += bytes;
}
void Accesses(uint64_t n) {
  T().accesses += n;
}

}  // namespace tally
