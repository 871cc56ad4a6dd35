// The action type of a sidebar section that handles no action.
#pragma once

#include "Coding/Coding.h"

namespace pelora {

// The action of a section that sends none; nothing constructs it.
struct NoSectionAction {
  PELORA_EMPTY_CASE(NoSectionAction, "never")
};

}  // namespace pelora
