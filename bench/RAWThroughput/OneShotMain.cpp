// The one-shot export as a program of its own, so the benchmark can time it
// as a user runs it, one process per file:
//   RAWThroughputOneShot <raw file> <tiff file> [--adjusted] [--hashes] [--steps] [--repeat N]
// With --hashes it prints the hashes of the decoded and the output planes,
// with --steps the seconds of each step and of main; --repeat runs the
// export N times in the process (for profiles of the steady state).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <exception>

#include "RAWThroughput/OneShotExport.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <raw file> <tiff file> [--adjusted] [--hashes]\n", argv[0]);
    return 2;
  }
  const auto entered = std::chrono::steady_clock::now();
  // Unlike the application, which starts ExifTool as it launches for the
  // imports to come, a process for one export starts none ahead: the export's
  // own readers have what it needs of a camera file, and Perl compiling
  // itself beside the decode only takes a core from it. Where a file needs
  // ExifTool, it starts then.
  bool adjusted = false, hashes = false, steps = false;
  int repeat = 1;
  for (int i = 3; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--adjusted")) adjusted = true;
    else if (!std::strcmp(argv[i], "--hashes")) hashes = true;
    else if (!std::strcmp(argv[i], "--steps")) steps = true;
    else if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc) repeat = std::max(1, std::atoi(argv[++i]));
  }
  try {
    using namespace pelora::bench;
    OneShotResult result;
    for (int i = 0; i < repeat; ++i) {
      std::filesystem::remove(argv[2]);  // as each run of the benchmark starts
      result = exportRAWToTIFF(argv[1], argv[2], adjusted ? OneShotEdit::adjusted : OneShotEdit::standard, hashes);
      if (steps && repeat > 1)
        std::printf("info %.4fs decode %.4fs render and write %.4fs\n", result.infoSeconds, result.decodeSeconds,
                    result.renderSeconds);
    }
    if (hashes)
      std::printf("%dx%d decoded %016llx output %016llx\n", result.width, result.height,
                  static_cast<unsigned long long>(result.decodedHash), static_cast<unsigned long long>(result.outputHash));
    if (steps)
      std::printf("info %.4fs decode %.4fs render and write %.4fs main %.4fs\n", result.infoSeconds,
                  result.decodeSeconds, result.renderSeconds,
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - entered).count());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
