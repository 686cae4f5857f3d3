// The commands that the command loop hands on. They are filled in once the kit's dialogs exist;
// until then each leaves the record, the file and the screen as they are.
#include "editor/commands.h"

namespace editor {

void EditField(char /*key*/) {}

void SearchPlayer() {}

void DeletePlayer() {}

void ResetPlayerStats() {}

}  // namespace editor
