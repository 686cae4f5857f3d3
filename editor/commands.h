// The commands that the command loop hands on: field edits, search, deletion and stats reset.
#pragma once

#include <cstdint>

#include "editor/record.h"  // MaxLargeValue, MaxVisits

namespace editor {

// Edits the field of a key (1, 2, 3 to 9, 0, A to E; either case) through a prompt offering its
// current value, stores the answer in the field's own width (a cancel stores the unchanged
// value), writes the record and repaints the value. Other keys do nothing. Key 3 is reached
// only in debug mode, after the guard notice. A failed write ends the program.
void EditField(char key);

// Finds a player by part of either name: every record from the first (at most 256, the ones
// the editor can address) is offered once when it matches; a confirmed one becomes the current
// record and is drawn; otherwise the no-match box ends it. Without a database it does nothing.
void SearchPlayer();

// Asks for confirmation; on yes marks CurrentRecord deleted, writes it, reports and redraws.
// Reached only in debug mode, after the guard notice.
void DeletePlayer();

// Brings CurrentRecord's statistics back to a starting state, reporting each correction. It
// does not write the record: the command loop redraws and saves right after.
void ResetPlayerStats();

}  // namespace editor
