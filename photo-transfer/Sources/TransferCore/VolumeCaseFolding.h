// Whether a volume treats names that differ only in letter case as one name.
// Destination paths and the destination index compare names by this.
#pragma once

#include <string_view>

#include "URL/URL.h"

namespace pelora {

// How a file system, named as the mount table names its type, compares names.
enum class FileSystemCaseFolding {
  folds,      // FAT, exFAT and NTFS, in the kernel or through FUSE
  perFolder,  // ext4 and f2fs: folders carrying the casefold attribute fold
  exact,      // every other file system
};
// "vfat", "msdos", "exfat", "ntfs", "ntfs3" and their FUSE forms
// ("fuse.exfat", "fuseblk.ntfs-3g", and bare "fuseblk", whose drivers in
// practice are the NTFS and exFAT ones) fold; "ext4" and "f2fs" fold per
// folder; anything else compares exactly.
FileSystemCaseFolding caseFoldingOfFileSystem(std::string_view mountTableType);

// Whether names on the volume holding `url` (or, when it does not exist yet,
// its nearest existing folder) fold case. True whenever the answer cannot be
// read: treating an exact volume as folding only avoids a few names, while
// the opposite would let two copies claim one file.
bool volumeFoldsCase(const URL& url);

}  // namespace pelora
