// A CIFF heap is its records' data, then its directory (a count and ten
// bytes a record: tag, size, offset from the heap's start), then four bytes
// giving the directory's offset. Heaps nest: a record of a subdirectory type
// holds a heap of its own.
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ImageFileFixtures/ImageFileFixtures.h"

namespace pelora::testing {

namespace {

using Bytes = std::vector<std::uint8_t>;

void appendLittle16(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void appendLittle32(Bytes& out, std::uint32_t value) {
  appendLittle16(out, value & 0xFFFF);
  appendLittle16(out, value >> 16);
}

Bytes ciffHeap(const std::vector<std::pair<std::uint16_t, Bytes>>& records) {
  Bytes data, directory;
  appendLittle16(directory, static_cast<std::uint32_t>(records.size()));
  for (const auto& [tag, payload] : records) {
    appendLittle16(directory, tag);
    appendLittle32(directory, static_cast<std::uint32_t>(payload.size()));
    appendLittle32(directory, static_cast<std::uint32_t>(data.size()));
    data.insert(data.end(), payload.begin(), payload.end());
    if (data.size() % 2 != 0) data.push_back(0);
  }
  const auto directoryOffset = static_cast<std::uint32_t>(data.size());
  data.insert(data.end(), directory.begin(), directory.end());
  appendLittle32(data, directoryOffset);
  return data;
}

}  // namespace

void writeCRW(const std::filesystem::path& path, std::int64_t wallClockSeconds, const std::string& make,
              const std::string& model) {
  Bytes timeStamp;  // the time, a zone code and zone information
  appendLittle32(timeStamp, static_cast<std::uint32_t>(wallClockSeconds));
  appendLittle32(timeStamp, 0);
  appendLittle32(timeStamp, 0);
  Bytes imageInfo;  // width, height, pixel aspect ratio (1.0f), rotation, ...
  appendLittle32(imageInfo, 3072);
  appendLittle32(imageInfo, 2048);
  appendLittle32(imageInfo, 0x3F800000);
  for (int i = 0; i < 3; ++i) appendLittle32(imageInfo, 0);
  Bytes makeModel(make.begin(), make.end());
  makeModel.push_back(0);
  makeModel.insert(makeModel.end(), model.begin(), model.end());
  makeModel.push_back(0);

  const Bytes cameraObject = ciffHeap({{0x080a, makeModel}});
  const Bytes imageProps = ciffHeap({{0x180e, timeStamp}, {0x1810, imageInfo}, {0x2807, cameraObject}});
  const Bytes root = ciffHeap({{0x2005, Bytes(64, 0)}, {0x300a, imageProps}});

  Bytes file{'I', 'I'};
  appendLittle32(file, 26);  // the header's length
  for (char c : std::string("HEAPCCDR")) file.push_back(static_cast<std::uint8_t>(c));
  appendLittle32(file, 0x00010002);
  file.resize(26, 0);
  file.insert(file.end(), root.begin(), root.end());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  if (!out) throw std::runtime_error("the CRW fixture could not be written: " + path.string());
}

}  // namespace pelora::testing
