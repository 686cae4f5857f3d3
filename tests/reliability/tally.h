// Running totals of a reliability run, printed once at its end (the figures PROVEN.md quotes).
#pragma once

#include <cstdint>

namespace tally {

// Cases tried (one run of the editor or one scenario each).
void Cases(uint64_t n);
// Faults the editor met and survived as designed (a file fault reported, a signal, a lost
// terminal, a lock conflict): each ended cleanly with its code and the data intact.
void Survived(uint64_t n);
// Bytes of the database found different from what they must be after a case.
void Lost(uint64_t n);
// Frames parsed by the strict terminal model, and their bytes.
void Frames(uint64_t frames, uint64_t bytes);
// Accesses made through the editor's own database functions by the concurrency runs.
void Accesses(uint64_t n);

}  // namespace tally
