// The path, below each destination folder, under which a transferred file is
// placed, in the transfer token language ("{path}", "{original}", "{tags}"...).
#pragma once

#include <string>

#include "Coding/Coding.h"
#include "Database/ValueColumns.h"

namespace pelora {

// Any text is a template; it is checked where it is used. JSON and columns
// hold the text itself.
struct TransferPathTemplate {
  std::string rawValue;

  static TransferPathTemplate defaultValue() { return {"{path}/{original}"}; }
  PELORA_SINGLE_VALUE(TransferPathTemplate, rawValue)
};

}  // namespace pelora

PELORA_SINGLE_VALUE_COLUMN(pelora::TransferPathTemplate);
