#include "ImportClient/Service/ImageProcessing.h"

#include "Concurrency/Cancellation.h"

namespace pelora {

void ImageProcessingQueue::run() const {
  auto [stream, continuation] = AsyncStream<int>::makeStream();
  while (stream.next()) {
  }
}

ReImportOutcome ItemReImporter::reImport(const std::set<std::int64_t>&) const { return {}; }

}  // namespace pelora
