// The terminal tests' pseudo-terminal harness, built into this binary as well (it lives with the
// platform tests, which own it).
#include "tests/platform/pty_harness.cpp"  // NOLINT: one definition, compiled here
