// Source data that a batch carries into every commit of its photo writer: a
// Lightroom Classic catalog import records, for each file it writes, the
// catalog's own facts of that photo, inside the commit transaction.
#pragma once

#include <cstdint>
#include <optional>

#include "ProjectModel/Browsing/Ratings.h"
#include "RootedPaths/RootedPaths.h"

namespace pelora {

class Connection;

class SourceRecording {
 public:
  virtual ~SourceRecording() = default;

  // The rating the source holds for the file, if any.
  virtual std::optional<XMPRating> rating(const AbsoluteURL& url) const = 0;

  // Records what the source knows of the file that import item
  // `importItemId` stands for, on the commit's connection; a file the source
  // does not know is skipped. Throws what the writes throw.
  virtual void record(Connection& connection, const AbsoluteURL& url, std::int64_t importItemId) const = 0;
};

}  // namespace pelora
