// Byte counts as the short texts people read in logs and settings.
//
// - file style: units of 1000 (sizes on disk, as file managers show them);
// - memory style: units of 1024 (sizes in memory).
//
// The unit is the largest of bytes, KB, MB, GB, TB, PB, EB that keeps the
// number at least 1. Bytes are whole ("1 byte", "999 bytes"; 0 is
// "Zero KB"); KB are rounded to whole units, MB to one decimal, GB and above
// to two, with trailing zeros dropped: 1,500,000,000 is "1.5 GB" in file
// style and 524,288 is "512 KB" in memory style. A value that rounds up to
// the next unit's base is shown in that unit ("1 MB", not "1000 KB").
// Negative counts keep their sign. With `zeroInWords` false, 0 is "0 bytes"
// like any other count below one unit.
#pragma once

#include <cstdint>
#include <string>

namespace pelora {

enum class ByteCountStyle { file, memory };

std::string formatByteCount(std::int64_t bytes, ByteCountStyle style = ByteCountStyle::file, bool zeroInWords = true);

}  // namespace pelora
