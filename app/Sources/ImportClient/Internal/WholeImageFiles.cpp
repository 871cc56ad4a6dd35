/*
 * Tells the image's kind from the first eight bytes, then compares the file's last bytes with the
 * ending of that kind.
 */
#include "ImportClient/Internal/WholeImageFiles.h"

#include <unistd.h>

#include <cstdint>
#include <exception>
#include <limits>
#include <string_view>

#include "UniformTypes/ImageKinds.h"
#include "UserFiles/UserFiles.h"

namespace pelora {

bool endsAsAWholeImage(const std::string& path) {
  try {
    UserFile file = UserFile::open(path, std::numeric_limits<std::uint64_t>::max());
    const auto bytesAt = [&](std::uint64_t offset, std::size_t count) {
      std::string bytes(count, '\0');
      const ssize_t read = ::pread(file.descriptor(), bytes.data(), count, static_cast<off_t>(offset));
      // A failed or short read gives a shorter string, which then matches no kind or no ending.
      bytes.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
      return bytes;
    };
    const ImageKind* kind = imageKindOfBytes(bytesAt(0, 8));
    if (!kind) return false;
    std::string_view end;
    if (kind->decoder == ImageDecoder::jpeg) end = "\xFF\xD9";
    // The length is given because the literal begins with zero bytes, where a plain C string would
    // end.
    if (kind->decoder == ImageDecoder::png) end = std::string_view("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
    // The ending must lie beyond the eight bytes that told the kind: a JPEG needs at least 10
    // bytes, a PNG 20. This also keeps the subtraction below from wrapping around.
    if (end.empty() || file.size() < end.size() + 8) return false;
    return bytesAt(file.size() - end.size(), end.size()) == end;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace pelora
