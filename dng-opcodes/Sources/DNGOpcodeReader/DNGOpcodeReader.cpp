#include "DNGOpcodeReader/DNGOpcodeReader.h"

#include <cctype>
#include <filesystem>
#include <mutex>

#include "ExifToolMetadataBackend/ExifToolMetadataBackend.h"
#include "TIFFDirectories/TIFFDirectories.h"

namespace pelora {

std::string describeOpcodeListBytes(const Data& bytes) { return std::to_string(bytes.size()) + " bytes"; }

const ExifToolTypedRequest<Data> OpcodeList3Request{
    {"OpcodeList3Request", {"OpcodeList3#"}},
    [](const ExifToolDictionary& values) -> std::optional<Data> {
      const auto found = values.find("OpcodeList3");
      if (found == values.end()) return std::nullopt;
      return found->second.data;
    }};

namespace {

// Only a DNG carries opcode lists.
bool isDNGExtension(std::string_view extension) { return extension == "dng"; }

constexpr std::uint16_t kOpcodeList3Tag = 0xC74E;

// The list's bytes as ExifTool gives them, read from the file's own
// directories: none when no directory holds the tag, the bytes of its one
// entry of bytes. Nothing (ExifTool decides) when the file's directories are
// not walked here, the tag is held more than once, elsewhere than in an
// image directory or as another type, or is empty.
std::optional<std::optional<Data>> directlyReadList(const std::string& path) {
  const auto directories = TIFFDirectories::read(path);
  if (!directories) return std::nullopt;
  const auto entries = directories->entries(kOpcodeList3Tag);
  if (entries.empty()) return std::optional<Data>();
  const auto& entry = entries.front();
  if (entries.size() > 1 || entry.directory != TIFFDirectories::Kind::image || (entry.type != 7 && entry.type != 1) ||
      entry.count == 0)
    return std::nullopt;
  auto bytes = directories->bytes(entry);
  if (!bytes) return std::nullopt;
  return std::optional<Data>(Data(bytes->begin(), bytes->end()));
}

// Asked along with the first ExifTool command for a DNG, so its other
// readers and this one share one command.
const bool readAlong = (readAlongExifToolRequest(OpcodeList3Request, isDNGExtension), true);

}  // namespace

DNGOpcodeReader::DNGOpcodeReader(std::shared_ptr<ExifToolBackend> exiftool)
    : metadataReader_(std::make_shared<ExifToolMetadataBackend>(std::move(exiftool))) {
  static std::once_flag linked;
  std::call_once(linked, [] { makeExifToolReadable(OpcodeList3, OpcodeList3Request); });
}

std::optional<DNGOpcodeList> DNGOpcodeReader::readOpcodeList(const URL& url) const {
  std::string extension = std::filesystem::path(url.path()).extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  for (auto& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!isDNGExtension(extension)) return std::nullopt;  // asks nothing of a file that cannot hold one
  std::optional<Data> bytes;
  if (auto direct = directlyReadList(url.path())) {
    bytes = std::move(*direct);
  } else {
    const MetadataValues values = metadataReader_.read({OpcodeList3}, url);
    try {
      bytes = values.value(OpcodeList3);
    } catch (const MissingField&) {
      return std::nullopt;  // the backend does not serve the field
    }
  }
  if (!bytes) return std::nullopt;
  return DNGOpcodeList(std::span<const std::uint8_t>(bytes->data(), bytes->size()));
}

}  // namespace pelora
