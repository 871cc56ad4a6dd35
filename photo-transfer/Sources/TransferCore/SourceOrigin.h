// Where a transfer's files are read from, in terms that stay the same
// wherever a card is mounted and that tell two cards apart however alike
// their files are. Two bodies of one model shooting together, or a card
// formatted and used again, give files of the same names and sizes whose
// dates may agree to the millisecond (on FAT, to its two seconds); only the
// volume they lie on tells them apart.
#pragma once

#include <optional>
#include <string>

#include "TransferCore/SourceFile.h"
#include "TransferCore/SourceRoot.h"

namespace pelora {

// A plain value, made once per survey or run.
struct SourceOrigin {
  // The volume: "uuid:<UUID>" for a file system that carries one (a FAT
  // volume's serial number, read from the volume itself where udev does not
  // publish it), else "device:<source> <type> <major>:<minor>
  // contents:<fingerprint>", which a remount may change: the device numbers
  // can be the next card's, so a fingerprint of the first file the folder
  // holds is part of it; "camera:<identifier>/<slot>" for a camera.
  std::string volume;
  // The source root's folder within the volume's file system, ending with
  // "/"; empty for a camera.
  std::string folder;

  // The origin of a folder root on its mounted volume, or of a camera; none
  // when the folder cannot be examined or no mounted volume holds it.
  // Blocks: it reads the mount table.
  static std::optional<SourceOrigin> of(const SourceRoot& root);

  // The text a ledger keeps for a file read from this origin: the volume,
  // a space, then the file's path on it (a camera file's own camera and
  // slot, then its path below the slot). Compared whole, never taken apart.
  std::string fileOrigin(const SourceFile& file) const;

  bool operator==(const SourceOrigin&) const = default;
};

}  // namespace pelora
