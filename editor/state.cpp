// The editor's state and its reset.
#include "editor/state.h"

namespace editor {

State state;

void Start() {
  state = State();
}

}  // namespace editor
