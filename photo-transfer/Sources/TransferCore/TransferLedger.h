// Where the copy engine records its runs and looks up earlier deliveries.
// The ledger database is the one implementation; copies run unrecorded and
// surveys know no earlier deliveries where none is given.
#pragma once

#include <vector>

#include "TransferCore/FileDelivery.h"
#include "TransferCore/SourceFile.h"

namespace pelora {

struct PriorDeliveries;
struct SourceSurvey;

// Used from any task at once.
class TransferLedger {
 public:
  virtual ~TransferLedger() = default;

  // Every recorded delivery, in any run, of a source file with exactly this
  // name, byte count and modification date (an absent date matches only an
  // absent one). Empty for a file never delivered. Throws the ledger's error.
  virtual std::vector<FileDelivery> deliveries(const FileIdentity& identity) const = 0;

  // The earlier deliveries of the survey's included files, looked up by
  // identity one file after another, keyed by each file's URL (files
  // without any have no key). The first failing lookup is thrown.
  PriorDeliveries priorDeliveries(const SourceSurvey& survey) const;
};

}  // namespace pelora
