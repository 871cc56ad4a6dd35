// How the copy engine verifies copied files and files already present at a
// destination. Each is coded as its case's text; a column holds that JSON
// string, quotes included.
#pragma once

#include "Coding/Coding.h"
#include "Database/JSONColumn.h"

namespace pelora {

enum class CopiedFilePolicy { skipVerification, verifyDestination, verifySourceAndDestination };
PELORA_ENUM_TEXTS(CopiedFilePolicy, {skipVerification, "skipVerification"}, {verifyDestination, "verifyDestination"},
                  {verifySourceAndDestination, "verifySourceAndDestination"})

enum class ExistingFilePolicy { verifyBySize, verifyByContent };
PELORA_ENUM_TEXTS(ExistingFilePolicy, {verifyBySize, "verifyBySize"}, {verifyByContent, "verifyByContent"})

}  // namespace pelora

PELORA_JSON_COLUMN(pelora::CopiedFilePolicy);
PELORA_JSON_COLUMN(pelora::ExistingFilePolicy);
