// The surround colour behind photos; stored and coded as the text of its case.
#pragma once

#include "Coding/Coding.h"
#include "Database/EnumColumns.h"

namespace pelora {

enum class CanvasColor { black, darkGray, middleGray, white };
PELORA_ENUM_TEXTS(CanvasColor, {black, "black"}, {darkGray, "darkGray"}, {middleGray, "middleGray"},
                  {white, "white"})

}  // namespace pelora

PELORA_TEXT_ENUM_COLUMN(pelora::CanvasColor);
