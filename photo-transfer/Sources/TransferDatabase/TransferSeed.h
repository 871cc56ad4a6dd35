// A fixed sample of the transfer ledger: one finished copy run from a card
// to two roots, a RAW file that reached both and its JPEG that failed on
// one, touching every table and showing copied and incomplete files with
// created, already present and failed copies side by side.
#pragma once

#include "Database/Connection.h"
#include "RootedPaths/RootedPaths.h"
#include "TransferDatabase/TransferLedgerRecords.h"

namespace pelora {

// The sample's fixed values. Identifier n is
// 00000000-0000-0001-0000-<n in twelve hexadecimal digits>.
struct TransferSeed {
  TransferSeed() = delete;

  static TransferRun::ID run();                          // 1
  static TransferDestination::ID workDestination();      // 2
  static TransferDestination::ID backupDestination();    // 3
  static TransferSourceFile::ID rawFile();                // 4
  static TransferSourceFile::ID jpegFile();               // 5
  static TransferDestinationFile::ID rawOnWork();         // 6
  static TransferDestinationFile::ID rawOnBackup();       // 7
  static TransferDestinationFile::ID jpegOnWork();        // 8
  static TransferDestinationFile::ID jpegOnBackup();      // 9
  // file:///Volumes/Work/ and file:///Volumes/Backup/.
  static const RootURL& workRoot();
  static const RootURL& backupRoot();
};

// Writes the sample: four statements, one per table (one, two, two and four
// rows), naming every column. Opens no transaction of its own: inside a
// write it is written whole or not at all. A ledger that holds the sample
// already fails on the run's row with the uniqueness error.
void seedTransferLedger(Connection& connection);

}  // namespace pelora
