// The one-shot export as a program of its own, so the benchmark can time it
// as a user runs it, one process per file:
//   RAWThroughputOneShot <raw file> <tiff file> [--adjusted] [--hashes]
// With --hashes it prints the hashes of the decoded and the output planes.
#include <cstdio>
#include <cstring>
#include <exception>

#include "RAWThroughput/OneShotExport.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <raw file> <tiff file> [--adjusted] [--hashes]\n", argv[0]);
    return 2;
  }
  bool adjusted = false, hashes = false;
  for (int i = 3; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--adjusted")) adjusted = true;
    else if (!std::strcmp(argv[i], "--hashes")) hashes = true;
  }
  try {
    using namespace pelora::bench;
    const OneShotHashes result =
        exportRAWToTIFF(argv[1], argv[2], adjusted ? OneShotEdit::adjusted : OneShotEdit::standard, hashes);
    if (hashes)
      std::printf("%dx%d decoded %016llx output %016llx\n", result.width, result.height,
                  static_cast<unsigned long long>(result.decoded), static_cast<unsigned long long>(result.output));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
