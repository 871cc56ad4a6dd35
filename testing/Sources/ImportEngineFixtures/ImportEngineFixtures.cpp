#include "ImportEngineFixtures/ImportEngineFixtures.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <optional>
#include <string>
#include <vector>

#include "ImageFileFixtures/ImageFileFixtures.h"
#include "PreviewFixtureGenerator/DNGWriter.h"

namespace pelora::testing {

namespace fs = std::filesystem;

void writeImportDNG(const fs::path& file, int width, int height, int seed) {
  DNGDescription description;
  description.width = width;
  description.height = height;
  const double tint = 0.1 + 0.05 * (seed % 8);
  description.scene = [width, height, tint](int x, int y, double rgb[3]) {
    rgb[0] = 0.05 + 0.8 * x / width;
    rgb[1] = 0.05 + 0.8 * y / height;
    rgb[2] = tint;
  };
  writeDNG(file, description);
}

void writeImportJPEG(const fs::path& file, int width, int height, int seed) {
  char date[32];
  std::snprintf(date, sizeof date, "2026:03:%02d 10:00:00", 1 + seed % 28);
  writeJPEG(file, JPEGFixture{.width = width,
                              .height = height,
                              .red = static_cast<std::uint8_t>(40 + seed * 37 % 180),
                              .green = static_cast<std::uint8_t>(60 + seed * 53 % 160),
                              .blue = static_cast<std::uint8_t>(80 + seed * 71 % 140),
                              .dateTimeOriginal = std::string(date)});
}

std::vector<fs::path> writeImportFolder(const fs::path& root, const ImportFolderLayout& layout) {
  std::vector<fs::path> folders;
  for (int f = 0; f < layout.folders; ++f) {
    folders.push_back(root / ("Folder " + std::to_string(f + 1)));
    fs::create_directories(folders.back());
  }
  std::vector<fs::path> written;
  auto name = [](int index, const char* extension) {
    char text[32];
    std::snprintf(text, sizeof text, "IMG_%04d.%s", index + 1, extension);
    return std::string(text);
  };
  for (int i = 0; i < layout.dngs; ++i) {
    written.push_back(folders[i % folders.size()] / name(i, "DNG"));
    writeImportDNG(written.back(), layout.dngWidth, layout.dngHeight, i);
  }
  for (int i = 0; i < layout.jpegs; ++i) {
    written.push_back(folders[i % folders.size()] / name(i, "JPG"));
    writeImportJPEG(written.back(), layout.jpegWidth, layout.jpegHeight, i);
  }
  return written;
}

void truncateFile(const fs::path& file, double fraction) {
  fs::resize_file(file, static_cast<std::uintmax_t>(static_cast<double>(fs::file_size(file)) * fraction));
}

namespace {

std::uint32_t read16(const std::vector<char>& bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8;
}
std::uint32_t read32(const std::vector<char>& bytes, std::size_t at) {
  return read16(bytes, at) | read16(bytes, at + 2) << 16;
}
void write32(std::vector<char>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xff);
}
std::uint32_t typeSize(std::uint32_t type) {
  switch (type) {
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;
    case 5: case 10: case 12: return 8;
    default: return 1;
  }
}

}  // namespace

void cutDNGImageData(const fs::path& file) {
  std::vector<char> bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  if (bytes.size() < 8 || bytes[0] != 'I' || bytes[1] != 'I') throw std::runtime_error("not a little-endian TIFF");
  const std::uint32_t directory = read32(bytes, 4);
  const std::uint32_t entries = read16(bytes, directory);
  std::optional<std::size_t> offsetEntry;
  std::uint32_t strip = 0, stripBytes = 0;
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::size_t entry = directory + 2 + 12 * i;
    if (read16(bytes, entry) == 273) offsetEntry = entry, strip = read32(bytes, entry + 8);
    if (read16(bytes, entry) == 279) stripBytes = read32(bytes, entry + 8);
  }
  const std::uint32_t tail = strip + stripBytes;
  if (!offsetEntry || strip != 8 || directory < tail) throw std::runtime_error("not a DNG of one leading strip");

  // The tail (tag data and directory) moves to offset 8; every offset into
  // it moves with it.
  const auto moved = [&](std::uint32_t offset) { return offset >= tail ? offset - tail + 8 : offset; };
  write32(bytes, 4, moved(directory));
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::size_t entry = directory + 2 + 12 * i;
    if (typeSize(read16(bytes, entry + 2)) * read32(bytes, entry + 4) > 4)
      write32(bytes, entry + 8, moved(read32(bytes, entry + 8)));
  }
  write32(bytes, *offsetEntry + 8, static_cast<std::uint32_t>(8 + bytes.size() - tail));

  std::vector<char> cut(bytes.begin(), bytes.begin() + 8);
  cut.insert(cut.end(), bytes.begin() + tail, bytes.end());
  cut.insert(cut.end(), bytes.begin() + strip, bytes.begin() + strip + stripBytes / 2);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(cut.data(), static_cast<std::streamsize>(cut.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace pelora::testing
