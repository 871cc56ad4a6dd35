// Prints the resource folder found for each module named on the command
// line, one a line; ends with status 1 at the first that is not found.
#include <cstdio>

#include "ApplicationResources/ApplicationResources.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const auto folder = pelora::ApplicationResources::optionalModuleResources(argv[i]);
    if (!folder) {
      std::printf("%s: not found\n", argv[i]);
      return 1;
    }
    std::printf("%s: %s\n", argv[i], folder->c_str());
  }
  return 0;
}
