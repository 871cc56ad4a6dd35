// pelora-large-project <folder> [photos] [--all-selected]: writes
// <folder>/Photos and <folder>/Large.peloraproject (see LargeProjectFixture.h).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "LargeProjectFixture/LargeProjectFixture.h"

// Returns 2 when no folder is given, 1 when writing throws and 0 once the package stands.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <folder> [photos] [--all-selected]\n", argv[0]);
    return 2;
  }
  pelora::testing::LargeProjectOptions options;
  for (int i = 2; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--all-selected") {
      options.allSelected = true;
    } else {
      // Reads each argument other than the flag as the photo count, so the last one wins; atoll
      // gives 0 for text that does not start with a number.
      options.photos = std::atoll(argv[i]);
    }
  }
  try {
    const auto made = pelora::testing::writeLargeProject(argv[1], "Large", options);
    std::printf("%s\n", made.package.c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
