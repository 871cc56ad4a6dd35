// A seeded description of what an import scan meets: `folders` folders,
// each with its share of the images, a given fraction of which belong to
// RAW and JPEG pairs of one stem (the JPEG first, as a name-ordered listing
// of the folder gives them). The same seed gives the same corpus.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelora::testing {

struct CorpusImage {
  std::string folder;    // relative folder path, ending with "/"
  std::string fileName;  // e.g. "IMG_0042.JPG" or "IMG_0042.DNG"
  bool isRaw = false;
  // For the RAW of a pair, the index in the corpus of its JPEG; -1 otherwise.
  std::int64_t partner = -1;
};

// `images` images over `folders` folders; `pairedFraction` of them (rounded
// down to whole pairs per folder) in pairs. Names vary with `seed`.
std::vector<CorpusImage> importCorpus(std::int64_t images, std::int64_t folders, double pairedFraction,
                                      std::uint64_t seed);

}  // namespace pelora::testing
