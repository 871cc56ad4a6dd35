// Writes the default looks' lookup tables into the folder given as the one
// argument (the default looks' resources:
// app/Sources/ProjectStorageFeature/Resources).
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "LookTables/LookTables.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  for (const auto& table : pelora::testing::lookTables()) {
    const std::filesystem::path file = folder / table.fileName;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << table.text;
    out.close();
    if (!out) {
      std::fprintf(stderr, "could not write %s\n", file.c_str());
      return 1;
    }
  }
  return 0;
}
