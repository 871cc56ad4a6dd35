#include "TransferDatabase/TransferSeed.h"

#include <cstdio>

#include "TransferDatabase/TransferLedgerStatements.h"

namespace pelora {

namespace {

UUID seedIdentifier(int n) {
  char text[37];
  std::snprintf(text, sizeof text, "00000000-0000-0001-0000-%012x", n);
  return *UUID::fromString(text);
}

Date at(double secondsSince1970) { return Date::fromSecondsSince1970(secondsSince1970); }

}  // namespace

TransferRun::ID TransferSeed::run() { return TransferRun::ID(seedIdentifier(1)); }
TransferDestination::ID TransferSeed::workDestination() { return TransferDestination::ID(seedIdentifier(2)); }
TransferDestination::ID TransferSeed::backupDestination() { return TransferDestination::ID(seedIdentifier(3)); }
TransferSourceFile::ID TransferSeed::rawFile() { return TransferSourceFile::ID(seedIdentifier(4)); }
TransferSourceFile::ID TransferSeed::jpegFile() { return TransferSourceFile::ID(seedIdentifier(5)); }
TransferDestinationFile::ID TransferSeed::rawOnWork() { return TransferDestinationFile::ID(seedIdentifier(6)); }
TransferDestinationFile::ID TransferSeed::rawOnBackup() { return TransferDestinationFile::ID(seedIdentifier(7)); }
TransferDestinationFile::ID TransferSeed::jpegOnWork() { return TransferDestinationFile::ID(seedIdentifier(8)); }
TransferDestinationFile::ID TransferSeed::jpegOnBackup() { return TransferDestinationFile::ID(seedIdentifier(9)); }

const RootURL& TransferSeed::workRoot() {
  static const RootURL root = *RootURL::fromURL(URL::fileURL("/Volumes/Work", true));
  return root;
}

const RootURL& TransferSeed::backupRoot() {
  static const RootURL root = *RootURL::fromURL(URL::fileURL("/Volumes/Backup", true));
  return root;
}

void seedTransferLedger(Connection& connection) {
  using S = TransferSeed;
  using Outcome = TransferDestinationFileOutcome;
  insertRows(connection, std::vector<TransferRun>{{S::run(), TransferRunKind::copy, TransferRunStatus::completed,
                                                   at(1000), at(2000), 2, "Harbour"}});
  insertRows(connection, std::vector<TransferDestination>{
                             {S::workDestination(), S::run(), S::workRoot(), at(1000), 0.0},
                             {S::backupDestination(), S::run(), S::backupRoot(), std::nullopt, std::nullopt}});
  insertRows(connection,
             std::vector<TransferSourceFile>{
                 {S::rawFile(), S::run(), URL::fileURL("/Volumes/CARD/DCIM/DSCF0001.RAF"),
                  {"DSCF0001.RAF", 42'000'000, at(900)}, TransferSourceFileHash{ContentHash::Algorithm::sha256, "aaaa"},
                  TransferSourceFileVerdict::copied, std::nullopt, at(1001)},
                 {S::jpegFile(), S::run(), URL::fileURL("/Volumes/CARD/DCIM/DSCF0001.JPG"),
                  {"DSCF0001.JPG", 8'000'000, at(900)}, TransferSourceFileHash{ContentHash::Algorithm::sha256, "bbbb"},
                  TransferSourceFileVerdict::incomplete, std::nullopt, at(1002)}});
  RelativeURL raw = *RelativeURL::fromPath("DSCF0001.RAF");
  RelativeURL jpeg = *RelativeURL::fromPath("DSCF0001.JPG");
  insertRows(connection,
             std::vector<TransferDestinationFile>{
                 {S::rawOnWork(), S::rawFile(), S::workDestination(), raw, Outcome::created, std::nullopt, at(1001), 0.0},
                 {S::rawOnBackup(), S::rawFile(), S::backupDestination(), raw, Outcome::alreadyPresent, std::nullopt,
                  std::nullopt, std::nullopt},
                 {S::jpegOnWork(), S::jpegFile(), S::workDestination(), jpeg, Outcome::created, std::nullopt, at(1002),
                  0.0},
                 {S::jpegOnBackup(), S::jpegFile(), S::backupDestination(), jpeg, Outcome::failed,
                  DestinationFileWriterError::writeFailed("No space left on device"), std::nullopt, std::nullopt}});
}

}  // namespace pelora
