// The mutations of the fuzz runner: the blind ones (bits flipped, bytes
// set, ranges cut out, copied or inserted, the file cut short, two inputs
// spliced) and ones that know where the readers' formats keep their numbers
// (the entries of a TIFF directory, the sizes and first fields of ISO base
// media boxes, JPEG marker segments, PNG chunks), where a changed number
// reaches deep into a reader instead of being refused at its first check.
// A PNG's chunk checksums are mostly made right again after a mutation, so
// that libpng reads on.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace pelora::fuzz {

class Mutator {
 public:
  Mutator(std::uint64_t seed, std::size_t maxLength);
  // The next input: one of the seeds (or the last input made from one)
  // changed by one to six mutations. The same seed and seeds give the same
  // inputs in the same order.
  void next(const std::vector<std::vector<std::uint8_t>>& seeds, std::vector<std::uint8_t>& out);

 private:
  using Bytes = std::vector<std::uint8_t>;
  std::uint64_t below(std::uint64_t bound);
  std::uint32_t interesting32(std::size_t size);
  void mutateOnce(Bytes& bytes, const std::vector<Bytes>& seeds);
  bool mutateTIFF(Bytes& bytes);
  bool mutateBoxes(Bytes& bytes);
  bool mutateJPEG(Bytes& bytes);
  bool mutatePNG(Bytes& bytes);

  std::mt19937_64 random_;
  std::size_t maxLength_;
  Bytes last_;
  std::size_t lastSeed_ = 0;
};

// Writes each chunk's CRC of a PNG anew (a no-op for other bytes).
void fixPNGChecksums(std::vector<std::uint8_t>& bytes);

}  // namespace pelora::fuzz
