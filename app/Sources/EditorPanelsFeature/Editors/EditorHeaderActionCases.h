// The header actions every editor of one `Value` answers: its switch, the
// audition's writes and the reset.
#pragma once

#include "Coding/Coding.h"

namespace pelora {

template <class Value>
struct EditorHeaderActionCases {
  // The header switch's new flag.
  struct isEnabled {
    bool value = false;
    PELORA_CASE(isEnabled, "isEnabled", value)
  };
  // Replaces everything the editor covers.
  struct setValue {
    Value value;
    PELORA_CASE(setValue, "setValue", value)
  };
  struct resetButtonTapped {
    PELORA_EMPTY_CASE(resetButtonTapped, "resetButtonTapped")
  };
};

}  // namespace pelora
