// generate-preview-fixtures <folder>: writes the synthetic preview fixtures.
#include <cstdio>
#include <exception>

#include "PreviewFixtureGenerator/PreviewFixtureGenerator.h"

int main(int argc, char** argv) {
  // Exit status 2 means a wrong argument count and 1 an exception; paths are printed only once
  // writePreviewFixtures has returned, so a failure lists none.
  if (argc != 2) {
    std::fprintf(stderr, "usage: generate-preview-fixtures <folder>\n");
    return 2;
  }
  try {
    for (const auto& file : pelora::testing::writePreviewFixtures(argv[1])) std::printf("%s\n", file.c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
