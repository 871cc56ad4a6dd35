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

// Bookkeeping of an editor whose header auditions it, not part of its state
// (any two compare equal, and it is not dumped): whether the audition's
// press has put the editor's defaults in place and its release has not yet
// written the value back.
struct HeaderAuditionHold {
  bool holdsDefaults = false;
  friend bool operator==(const HeaderAuditionHold&, const HeaderAuditionHold&) { return true; }
};

}  // namespace pelora
