// The commands that the command loop hands on: field edits, search, deletion and stats reset.
#pragma once

namespace editor {

// Edits the field of a key (1, 2, 3 to 9, 0, A to E) through a prompt, writes the record and
// repaints the value. Key 3 is reached only in debug mode, after the guard notice.
void EditField(char key);

// Finds a player by part of either name and, on a confirmed match, makes it the current record.
void SearchPlayer();

// Asks for confirmation; on yes marks CurrentRecord deleted, writes it, reports and redraws.
// Reached only in debug mode, after the guard notice.
void DeletePlayer();

// Brings CurrentRecord's statistics back to a starting state, reporting each correction. It
// does not write the record: the command loop redraws and saves right after.
void ResetPlayerStats();

}  // namespace editor
