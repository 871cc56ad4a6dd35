// The content provider of a source that cannot supply one (a camera whose
// client could not make its provider): no file has content and no root is
// available, so a run over it fails its first file and ends as source
// removed.
#pragma once

#include "TransferCore/SourceContent.h"

namespace pelora {

class NoContentProvider final : public SourceContentProviding {
 public:
  std::shared_ptr<const SourceFileContent> content(const SourceFile&) const override { return nullptr; }
  bool isAvailable(const SourceRoot&) const override { return false; }
};

}  // namespace pelora
