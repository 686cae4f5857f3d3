// The kit's start-up order.
#include "kit/kit.h"

namespace kit {

void Start() {
  StartUpTo<Module::kAll>();
}

}  // namespace kit
