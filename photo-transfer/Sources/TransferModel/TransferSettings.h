// The settings of one transfer, as the transfer form edits them and the copy
// engine takes them: where copies go (in order), the path below each
// destination, and how copies and files already present are verified.
#pragma once

#include <vector>

#include "Coding/Coding.h"
#include "RootedPaths/RootedPaths.h"
#include "RootedPaths/RootedPathsCoding.h"
#include "TransferCore/FilePolicies.h"
#include "TransferTemplating/TransferPathTemplate.h"

namespace pelora {

struct TransferSettings {
  std::vector<RootURL> destinations;
  TransferPathTemplate templateValue = TransferPathTemplate::defaultValue();
  CopiedFilePolicy copiedFilePolicy = CopiedFilePolicy::verifyDestination;
  ExistingFilePolicy existingFilePolicy = ExistingFilePolicy::verifyBySize;

  static constexpr auto codingFields() {
    return std::tuple{field("destinations", &TransferSettings::destinations),
                      field("template", &TransferSettings::templateValue),
                      field("copiedFilePolicy", &TransferSettings::copiedFilePolicy),
                      field("existingFilePolicy", &TransferSettings::existingFilePolicy)};
  }
  bool operator==(const TransferSettings&) const = default;
};

}  // namespace pelora
