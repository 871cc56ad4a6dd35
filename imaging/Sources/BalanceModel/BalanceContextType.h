// Which input path a balance was made for: the system RAW decoder, LibRaw,
// or a display-domain image. Its raw values are the stored texts.
#pragma once

#include "Coding/Coding.h"

namespace pelora {

enum class BalanceContextType { ciRAW, libRAW, display };
PELORA_ENUM_TEXTS(BalanceContextType, {ciRAW, "ciRAW"}, {libRAW, "libRAW"}, {display, "display"})

}  // namespace pelora
