// The property reader behind the "ImageIO" backend: exiv2 for the TIFF, EXIF,
// GPS and XMP properties; libheif, LibRaw or exiv2 for the pixel size; LibRaw
// for the camera and capture time of a RAW file whose EXIF exiv2 cannot read.
#include <libheif/heif.h>
#include <libraw.h>
#include <unistd.h>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ImageEngine/ImageFileKind.h"
#include "ImageIOMetadataBackend/Exiv2Orientation.h"
#include "ImageIOMetadataBackend/Exiv2Setup.h"
#include "ImageIOMetadataBackend/HEIFOrientation.h"
#include "ImageIOMetadataBackend/ImageIOMetadataBackend.h"
#include "ImageIOMetadataBackend/TIFFFirstPage.h"
#include "LibRAW/LibRAW.h"
#include "UserFiles/UserFiles.h"

namespace pelora {

namespace {

std::recursive_mutex& exiv2XMPMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

}  // namespace

void prepareExiv2() {
  static std::once_flag once;
  std::call_once(once, [] {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::enableBMFF(true);
    Exiv2::XmpParser::initialize(
        [](void* data, bool lock) {
          auto* mutex = static_cast<std::recursive_mutex*>(data);
          if (lock)
            mutex->lock();
          else
            mutex->unlock();
        },
        &exiv2XMPMutex());
  });
}

std::unique_lock<std::recursive_mutex> lockExiv2XMP() {
  prepareExiv2();
  return std::unique_lock(exiv2XMPMutex());
}

namespace {

using Group = ImageIOPropertyGroup;
namespace P = ImageIOProperty;

// Where an EXIF tag goes, and whether its value is a GPS coordinate (degrees,
// minutes and seconds made one real) or always a list (the speed ratings).
struct Destination {
  Group group;
  std::string_view name;
  enum class Shape { asStored, coordinate, list } shape = Shape::asStored;
};

const std::unordered_map<std::string_view, Destination>& exifDestinations() {
  using S = Destination::Shape;
  static const std::unordered_map<std::string_view, Destination> table = {
      {"Exif.Image.Make", {Group::tiff, P::tiffMake}},
      {"Exif.Image.Model", {Group::tiff, P::tiffModel}},
      {"Exif.Image.Artist", {Group::tiff, P::tiffArtist}},
      {"Exif.Image.Copyright", {Group::tiff, P::tiffCopyright}},
      {"Exif.Photo.LensMake", {Group::exif, P::exifLensMake}},
      {"Exif.Photo.LensModel", {Group::exif, P::exifLensModel}},
      {"Exif.Photo.FocalLength", {Group::exif, P::exifFocalLength}},
      {"Exif.Photo.FocalLengthIn35mmFilm", {Group::exif, P::exifFocalLenIn35mmFilm}},
      {"Exif.Photo.FNumber", {Group::exif, P::exifFNumber}},
      {"Exif.Photo.ExposureTime", {Group::exif, P::exifExposureTime}},
      {"Exif.Photo.ExposureBiasValue", {Group::exif, P::exifExposureBiasValue}},
      {"Exif.Photo.ExposureProgram", {Group::exif, P::exifExposureProgram}},
      {"Exif.Photo.MeteringMode", {Group::exif, P::exifMeteringMode}},
      {"Exif.Photo.WhiteBalance", {Group::exif, P::exifWhiteBalance}},
      {"Exif.Photo.Flash", {Group::exif, P::exifFlash}},
      {"Exif.Photo.ISOSpeedRatings", {Group::exif, P::exifISOSpeedRatings, S::list}},
      {"Exif.Photo.DateTimeOriginal", {Group::exif, P::exifDateTimeOriginal}},
      {"Exif.Photo.OffsetTimeOriginal", {Group::exif, P::exifOffsetTimeOriginal}},
      {"Exif.GPSInfo.GPSLatitude", {Group::gps, P::gpsLatitude, S::coordinate}},
      {"Exif.GPSInfo.GPSLatitudeRef", {Group::gps, P::gpsLatitudeRef}},
      {"Exif.GPSInfo.GPSLongitude", {Group::gps, P::gpsLongitude, S::coordinate}},
      {"Exif.GPSInfo.GPSLongitudeRef", {Group::gps, P::gpsLongitudeRef}},
      {"Exif.GPSInfo.GPSAltitude", {Group::gps, P::gpsAltitude}},
      {"Exif.GPSInfo.GPSAltitudeRef", {Group::gps, P::gpsAltitudeRef}},
  };
  return table;
}

// One component of a stored value; nothing for a rational over zero or a
// kind that holds no number or text.
std::optional<ImageIOScalar> component(const Exiv2::Metadatum& datum, long index) {
  switch (datum.typeId()) {
    case Exiv2::unsignedByte:
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::signedByte:
    case Exiv2::signedShort:
    case Exiv2::signedLong:
    case Exiv2::tiffIfd:
      return ImageIOScalar(static_cast<std::int64_t>(datum.toLong(index)));
    case Exiv2::unsignedRational: {
      // Two unsigned 32-bit numbers: exiv2's toRational makes them signed,
      // which turns a numerator or denominator from 2^31 on negative (GPS
      // seconds counted in hundred-millionths, FujiFilm's exposure times).
      const auto* rationals = dynamic_cast<const Exiv2::URationalValue*>(&datum.value());
      if (!rationals || index < 0 || static_cast<std::size_t>(index) >= rationals->value_.size()) return std::nullopt;
      const Exiv2::URational& rational = rationals->value_[static_cast<std::size_t>(index)];
      if (rational.second == 0) return std::nullopt;
      return ImageIOScalar(static_cast<double>(rational.first) / static_cast<double>(rational.second));
    }
    case Exiv2::signedRational: {
      const auto rational = datum.toRational(index);
      if (rational.second == 0) return std::nullopt;
      return ImageIOScalar(static_cast<double>(rational.first) / static_cast<double>(rational.second));
    }
    case Exiv2::tiffFloat:
    case Exiv2::tiffDouble:
      return ImageIOScalar(static_cast<double>(datum.toFloat(index)));
    default:
      return std::nullopt;
  }
}

std::optional<ImageIOPropertyValue> propertyValue(const Exiv2::Metadatum& datum, Destination::Shape shape) {
  using S = Destination::Shape;
  if (datum.typeId() == Exiv2::asciiString || datum.typeId() == Exiv2::string) {
    std::string text = datum.toString();
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return ImageIOPropertyValue(std::move(text));
  }
  const long count = datum.count();
  if (count <= 0) return std::nullopt;
  if (shape == S::coordinate && count == 3) {
    double degrees = 0, scale = 1;
    for (long i = 0; i < 3; ++i, scale *= 60) {
      auto part = component(datum, i);
      if (!part || !std::holds_alternative<double>(*part)) return std::nullopt;
      degrees += std::get<double>(*part) / scale;
    }
    return ImageIOPropertyValue(degrees);
  }
  if (shape == S::list || count > 1) {
    std::vector<ImageIOScalar> list;
    for (long i = 0; i < count; ++i)
      if (auto part = component(datum, i)) list.push_back(std::move(*part));
    return ImageIOPropertyValue(std::move(list));
  }
  auto single = component(datum, 0);
  if (!single) return std::nullopt;
  return std::visit([](auto value) { return ImageIOPropertyValue(std::move(value)); }, std::move(*single));
}

// The XMP star rating, an integer when its text is one.
std::optional<ImageIOPropertyValue> ratingValue(const Exiv2::XmpData& xmp) {
  auto it = xmp.findKey(Exiv2::XmpKey("Xmp.xmp.Rating"));
  if (it == xmp.end()) return std::nullopt;
  const std::string text = it->toString();
  std::int64_t rating = 0;
  const char* begin = text.data() + (text.starts_with('+') ? 1 : 0);
  auto [end, error] = std::from_chars(begin, text.data() + text.size(), rating);
  if (error == std::errc() && end == text.data() + text.size() && begin != end) return ImageIOPropertyValue(rating);
  return ImageIOPropertyValue(text);
}

}  // namespace

std::optional<std::int64_t> exiv2Orientation(const Exiv2::ExifData& exif, const Exiv2::XmpData& xmp) {
  const auto number = [](const Exiv2::Metadatum& datum) -> std::optional<std::int64_t> {
    if (datum.count() == 0) return std::nullopt;
    const Exiv2::Value& value = datum.value();
    const long result = value.toLong(0);
    return value.ok() ? std::optional<std::int64_t>(result) : std::nullopt;  // a text that holds no number
  };
  if (const auto inEXIF = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation")); inEXIF != exif.end())
    if (const auto value = number(*inEXIF)) return value;
  const auto lock = lockExiv2XMP();
  if (const auto inXMP = xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation")); inXMP != xmp.end()) return number(*inXMP);
  return std::nullopt;
}

namespace {

struct Dimensions {
  std::int64_t width = 0, height = 0;
};

// A HEIF file's primary image: the size of the picture libheif decodes of
// it, which the image readers draw (its stored pixels cropped by the
// container's clean aperture, `clap`, and turned by its rotation; its
// `ispe` is the coded size), and its EXIF and XMP blocks decoded by exiv2.
// Nothing when libheif does not open the file.
std::optional<Dimensions> readHEIF(const std::string& path, Exiv2::ExifData& exif, Exiv2::XmpData& xmp) {
  std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), &heif_context_free);
  if (!context || heif_context_read_from_file(context.get(), path.c_str(), nullptr).code != heif_error_Ok)
    return std::nullopt;
  heif_image_handle* primary = nullptr;
  if (heif_context_get_primary_image_handle(context.get(), &primary).code != heif_error_Ok) return std::nullopt;
  std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(primary, &heif_image_handle_release);
  const Dimensions size{heif_image_handle_get_width(primary), heif_image_handle_get_height(primary)};

  std::vector<heif_item_id> ids(static_cast<std::size_t>(heif_image_handle_get_number_of_metadata_blocks(primary, nullptr)));
  ids.resize(static_cast<std::size_t>(
      heif_image_handle_get_list_of_metadata_block_IDs(primary, nullptr, ids.data(), static_cast<int>(ids.size()))));
  bool haveExif = false, haveXMP = false;
  for (heif_item_id id : ids) {
    const std::string type = heif_image_handle_get_metadata_type(primary, id);
    const std::string contentType = heif_image_handle_get_metadata_content_type(primary, id);
    const bool isExif = type == "Exif" && !haveExif;
    const bool isXMP = type == "mime" && contentType == "application/rdf+xml" && !haveXMP;
    if (!isExif && !isXMP) continue;
    std::vector<std::uint8_t> block(heif_image_handle_get_metadata_size(primary, id));
    if (heif_image_handle_get_metadata(primary, id, block.data()).code != heif_error_Ok) continue;
    try {
      if (isExif) {
        // Four bytes of offset to the TIFF header, then the header.
        if (block.size() < 4) continue;
        const std::size_t offset = 4 + ((std::size_t(block[0]) << 24) | (std::size_t(block[1]) << 16) |
                                        (std::size_t(block[2]) << 8) | std::size_t(block[3]));
        if (offset >= block.size()) continue;
        Exiv2::ExifParser::decode(exif, block.data() + offset, static_cast<std::uint32_t>(block.size() - offset));
        haveExif = true;
      } else {
        const auto lock = lockExiv2XMP();
        haveXMP = Exiv2::XmpParser::decode(xmp, std::string(block.begin(), block.end())) == 0;
      }
    } catch (const std::exception&) {
      // A malformed block leaves its properties out.
    }
  }
  return size;
}

// A TIFF file that exiv2 does not open (a BigTIFF): the first image's size,
// orientation and camera from libtiff. Nothing when libtiff does not open it
// either.
std::optional<Dimensions> readTIFFWithLibTIFF(const std::string& path, ImageIOProperties& properties) {
  const std::optional<TIFFFirstPage> page = tiffFirstPage(path);
  if (!page) return std::nullopt;
  if (page->orientation) properties.primary.emplace(std::string(P::orientation), std::int64_t{*page->orientation});
  for (auto [text, name] : {std::pair{&page->make, P::tiffMake}, {&page->model, P::tiffModel}})
    if (!text->empty()) properties.groups[Group::tiff].emplace(std::string(name), *text);
  return Dimensions{page->width, page->height};
}

// What LibRaw's identification tells of a RAW file: the photo's size, and
// the camera and capture time it parsed from the file's own tables (it reads
// CR3 and others that exiv2 cannot).
struct RawIdentification {
  std::optional<Dimensions> size;
  std::optional<int> orientation;  // EXIF, of the picture drawn
  std::string make, model;
  std::optional<std::string> dateTimeOriginal;  // "YYYY:MM:DD HH:MM:SS"
  bool isCIFF = false;
};

// Whether the file is Canon's CIFF (CRW): a byte order mark, then "HEAPCCDR"
// at offset 6.
bool isCIFF(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  char head[14] = {};
  if (!file.read(head, sizeof head)) return false;
  const bool order = (head[0] == 'I' && head[1] == 'I') || (head[0] == 'M' && head[1] == 'M');
  return order && std::memcmp(head + 6, "HEAPCCDR", 8) == 0;
}

// Nothing for a file LibRaw does not open; `holdsNoRAWImage` then tells
// whether it named the camera of a RAW file without a RAW image in it.
std::optional<RawIdentification> identifyRaw(const std::string& path, bool& holdsNoRAWImage) {
  holdsNoRAWImage = false;
  if (libRAWFaultsOpening(path)) return std::nullopt;
  auto raw = std::make_unique<LibRaw>();
  if (const int opened = raw->open_file(path.c_str()); opened != LIBRAW_SUCCESS) {
    holdsNoRAWImage = openFoundNoRAWImage(opened, &raw->imgdata, path);
    return std::nullopt;
  }
  RawIdentification identification;
  // The picture's size and turn are those of the picture drawn, by the
  // rule the renderer follows; without one, LibRaw's visible area.
  if (const auto drawn = rawDrawnGeometry(&raw->imgdata)) {
    identification.size = Dimensions{drawn->width, drawn->height};
    identification.orientation = drawn->orientation;
  } else {
    identification.size = Dimensions{raw->imgdata.sizes.width, raw->imgdata.sizes.height};
  }
  const auto& names = raw->imgdata.idata;
  identification.make.assign(names.make, ::strnlen(names.make, sizeof names.make));
  identification.model.assign(names.model, ::strnlen(names.model, sizeof names.model));
  // LibRaw turns a file's wall-clock text into a time with the local zone's
  // mktime, so the local calendar gives the same wall clock back. A CIFF
  // file records no text but its TimeStamp: the camera's wall clock counted
  // in seconds from 1970 as if it were UTC, which LibRaw hands on as it is,
  // and which only the UTC calendar turns back into that wall clock.
  identification.isCIFF = isCIFF(path);
  const std::time_t timestamp = raw->imgdata.other.timestamp;
  std::tm wallClock{};
  const bool converted = identification.isCIFF ? ::gmtime_r(&timestamp, &wallClock) != nullptr
                                               : ::localtime_r(&timestamp, &wallClock) != nullptr;
  if (timestamp != 0 && converted) {
    char text[32];
    if (std::strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &wallClock) == 19)
      identification.dateTimeOriginal = text;
  }
  return identification;
}

// A JPEG's bytes from its start through the header of its first scan: all
// that exiv2 reads of it (it stops at the first scan), and whether they may
// hold XMP (an APP1 of XMP's signature, an APP13, whose Photoshop blocks
// may carry a packet, or an EXIF block with a packet in it). Nothing for a
// file that does not begin as a JPEG, whose segments are malformed, or that
// ends, or runs past `limit` bytes, before its first scan: exiv2 then reads
// the file itself.
struct JPEGHead {
  std::vector<std::uint8_t> bytes;
  bool mayHoldXMP = false;
};

// Whether exiv2 may parse an XMP packet while it decodes this EXIF block
// (its TIFF header on): it does for an XMLPacket tag (0x02bc) in the first
// directory, and hands the packet on to nothing, so an EXIF block read
// without the XMP lock must hold none. True too for a block whose first
// directory does not lie wholly inside it.
bool exifMayHoldXMP(std::string_view tiff) {
  const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(tiff[at]); };
  if (tiff.size() < 8) return true;
  bool little;
  if (tiff.starts_with("II"))
    little = true;
  else if (tiff.starts_with("MM"))
    little = false;
  else
    return true;
  const auto number = [&](std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
      value |= std::uint32_t{byte(at + static_cast<std::size_t>(little ? i : bytes - 1 - i))} << (8 * i);
    return value;
  };
  const std::size_t directory = number(4, 4);
  if (directory > tiff.size() - 2) return true;
  const std::size_t entries = number(directory, 2);
  if (entries > (tiff.size() - directory - 2) / 12) return true;
  for (std::size_t entry = 0; entry < entries; ++entry)
    if (number(directory + 2 + 12 * entry, 2) == 0x02bc) return true;
  return false;
}

std::optional<JPEGHead> jpegMetadataHead(int descriptor, std::size_t limit = std::size_t{16} << 20) {
  JPEGHead head;
  bool ended = false;
  // Makes bytes [0, end) present; false when the file ends first.
  const auto have = [&](std::size_t end) {
    while (head.bytes.size() < end && !ended) {
      const std::size_t at = head.bytes.size();
      const std::size_t want = std::max<std::size_t>(end - at, std::size_t{64} << 10);
      head.bytes.resize(at + want);
      ssize_t got;
      do got = ::pread(descriptor, head.bytes.data() + at, want, static_cast<off_t>(at));
      while (got < 0 && errno == EINTR);
      head.bytes.resize(at + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
      if (got <= 0) ended = true;
    }
    return head.bytes.size() >= end;
  };
  static constexpr std::string_view xmpSignature{"http://ns.adobe.com/xap/1.0/\0", 29};
  static constexpr std::string_view exifSignature{"Exif\0\0", 6};
  if (!have(2) || head.bytes[0] != 0xFF || head.bytes[1] != 0xD8) return std::nullopt;
  std::size_t at = 2;
  while (at < limit) {
    if (!have(at + 2) || head.bytes[at] != 0xFF) return std::nullopt;
    const std::uint8_t marker = head.bytes[at + 1];
    if (marker == 0xFF) {  // fill
      ++at;
      continue;
    }
    if (marker == 0xD9) return std::nullopt;  // ends before any scan
    // exiv2 reads a length after the frame, table, restart-interval,
    // application and comment markers and the scan's only, and steps over
    // every other marker (restart, TEM, DNL, reserved) as two bytes: the
    // head ends where its walk meets the first scan.
    const bool hasLength = (marker >= 0xC0 && marker <= 0xCF) || marker == 0xDA || marker == 0xDB ||
                           marker == 0xDD || (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
    if (!hasLength) {
      at += 2;
      continue;
    }
    if (!have(at + 4)) return std::nullopt;
    const std::size_t length = (std::size_t{head.bytes[at + 2]} << 8) | head.bytes[at + 3];
    if (length < 2 || !have(at + 2 + length)) return std::nullopt;
    if (marker == 0xDA) {
      head.bytes.resize(at + 2 + length);
      return head;
    }
    const std::string_view payload(reinterpret_cast<const char*>(head.bytes.data() + at + 4), length - 2);
    if (marker == 0xED || (marker == 0xE1 && payload.starts_with(xmpSignature)) ||
        (marker == 0xE1 && payload.starts_with(exifSignature) && exifMayHoldXMP(payload.substr(exifSignature.size()))))
      head.mayHoldXMP = true;
    at += 2 + length;
  }
  return std::nullopt;
}

// Where exiv2 read no TIFF or EXIF properties of a RAW file (a type it does
// not know, such as some CR3 files), the camera and capture time come from
// LibRaw's identification instead.
void addRawIdentification(const RawIdentification& identification, ImageIOProperties& properties) {
  if (properties.dictionary(Group::tiff) != nullptr || properties.dictionary(Group::exif) != nullptr) return;
  if (!identification.make.empty())
    properties.groups[Group::tiff].emplace(std::string(P::tiffMake), identification.make);
  if (!identification.model.empty())
    properties.groups[Group::tiff].emplace(std::string(P::tiffModel), identification.model);
  if (identification.dateTimeOriginal)
    properties.groups[Group::exif].emplace(std::string(P::exifDateTimeOriginal), *identification.dateTimeOriginal);
}

enum class SizeReader { exiv2, heif, raw };

SizeReader sizeReaderFor(const URL& url) {
  auto type = UTType::fromFilenameExtension(url.pathExtension());
  if (type && type->conforms(UTType::rawImage())) return SizeReader::raw;
  if (type && type->conforms(UTType("public.heif-standard"))) return SizeReader::heif;
  return SizeReader::exiv2;
}


void addProperties(const Exiv2::ExifData& exif, const Exiv2::XmpData& xmp, ImageIOProperties& properties) {
  const auto& destinations = exifDestinations();
  for (const auto& datum : exif) {
    const std::string key = datum.key();
    auto destination = destinations.find(key);
    if (destination == destinations.end()) continue;
    auto value = propertyValue(datum, destination->second.shape);
    if (!value) continue;
    auto& dictionary = destination->second.group == Group::primary ? properties.primary
                                                                   : properties.groups[destination->second.group];
    // The first IFD's value of a tag wins, as the first image is the one read.
    dictionary.emplace(std::string(destination->second.name), std::move(*value));
  }
  if (auto orientation = exiv2Orientation(exif, xmp))
    properties.primary.emplace(std::string(P::orientation), *orientation);
  if (auto rating = ratingValue(xmp))
    properties.groups[Group::iptc].emplace(std::string(P::iptcStarRating), std::move(*rating));
}

// Why no reader opened the file, judged without decoding it.
std::string cannotOpenReason(const std::string& path, SizeReader sizeReader, bool holdsNoRAWImage) {
  // A copy cut short, as the image readers and LibRaw's opening tell it.
  const bool cut = tiffEndsBeforeItsData(path);
  if (sizeReader == SizeReader::raw)
    return notRAWFileReason(path).value_or(rawEndsBeforeItsData(path) ? kRAWEndsEarlyReason
                                           : holdsNoRAWImage ? kRAWHoldsNoImageDataReason
                                                             : kNotRAWReason);
  if (auto kind = readableImageKind(path))
    return "the " + *kind + (cut ? " file ends before its image data does" : " file is damaged");
  return "the file is not an image of a kind Pelora reads";
}

}  // namespace

ImageIOProperties copyImageIOProperties(const URL& url) {
  // Opened once without waiting on what stands at its path (a FIFO or a
  // folder in a photo's place is said at once); every library below opens
  // that very file again by the descriptor's path. The reasons are judged
  // by the file's own name, which may be all that tells its kind (a TGA),
  // through readers that never wait on what stands there either.
  const std::string named = url.fileSystemPath();
  std::optional<UserFile> file;
  try {
    file.emplace(UserFile::openPhoto(named));
  } catch (const PhotoFileError&) {
    throw ImageIOMetadataError::cannotOpen(url, unreadableFileReason(named).value_or(""));
  } catch (const FileError& error) {
    throw ImageIOMetadataError::cannotOpen(url, std::strerror(error.posixError != 0 ? error.posixError : EIO));
  }
  const std::string path = file->reopenablePath();
  ImageIOProperties properties;
  bool opened = false;
  bool holdsNoRAWImage = false;
  std::optional<Dimensions> size;
  const SizeReader sizeReader = sizeReaderFor(url);
  // A file the image readers refuse by what it is (text, empty, of a kind
  // Pelora does not read) is refused with their reason, though exiv2 would
  // open many such kinds (BMP, GIF, WebP, TGA).
  if (sizeReader != SizeReader::raw)
    if (auto reason = unreadableFileReason(named)) throw ImageIOMetadataError::cannotOpen(url, *reason);
  if (sizeReader == SizeReader::heif) {
    // HEIF's metadata blocks come from libheif, decoded by exiv2.
    Exiv2::ExifData exif;
    Exiv2::XmpData xmp;
    size = readHEIF(path, exif, xmp);
    opened = size.has_value();
    {
      const auto lock = lockExiv2XMP();
      addProperties(exif, xmp, properties);
    }
    // The container's turn is the image's orientation, the way its stored
    // pixels are shown; the EXIF Orientation only repeats it (or, written by
    // another program, contradicts what is shown). Without one, the EXIF
    // Orientation stands. The size is the picture's before that turn: the
    // stored pixels as cropped.
    if (const auto turn = opened ? heifContainerOrientation(path) : std::nullopt; turn && *turn != 1) {
      properties.primary.insert_or_assign(std::string(P::orientation), std::int64_t{*turn});
      if (*turn >= 5) std::swap(size->width, size->height);
    }
  } else {
    // A JPEG's metadata is read from memory, its head read here first: the
    // lock below is process-wide, and held across the file's reads it would
    // make every reader wait for each one's disk (a card's files are read
    // one after another that way). Without XMP in it, it is parsed without
    // the lock, which then guards only the look-ups of XMP keys.
    const std::optional<JPEGHead> head =
        sizeReader == SizeReader::exiv2 ? jpegMetadataHead(file->descriptor()) : std::nullopt;
    try {
      std::unique_lock<std::recursive_mutex> lock;
      if (head && !head->mayHoldXMP)
        prepareExiv2();
      else
        lock = lockExiv2XMP();
      auto image = head ? Exiv2::ImageFactory::open(head->bytes.data(), static_cast<long>(head->bytes.size()))
                        : Exiv2::ImageFactory::open(path);
      if (image.get()) {
        image->readMetadata();
        opened = true;
        if (sizeReader == SizeReader::exiv2 && image->pixelWidth() > 0 && image->pixelHeight() > 0)
          size = Dimensions{image->pixelWidth(), image->pixelHeight()};
        if (!lock) lock = lockExiv2XMP();
        addProperties(image->exifData(), image->xmpData(), properties);
      }
    } catch (const std::exception&) {
      // Not an image exiv2 reads; LibRaw may still open a RAW file, libtiff
      // a BigTIFF.
    }
    if (!opened && sizeReader == SizeReader::exiv2 && readableImageKind(path) == "TIFF") {
      size = readTIFFWithLibTIFF(path, properties);
      opened = size.has_value();
    }
    if (sizeReader == SizeReader::raw) {
      if (auto identification = identifyRaw(path, holdsNoRAWImage)) {
        size = identification->size;
        // LibRaw turns the picture it draws by its own reading of the file
        // (a NEF's Orientation, a CRW's own tables), and mirrors nothing.
        if (identification->orientation)
          properties.primary.insert_or_assign(std::string(P::orientation), std::int64_t{*identification->orientation});
        addRawIdentification(*identification, properties);
        // exiv2 turns a CIFF TimeStamp into text with the local zone, which
        // moves the capture time with the machine's zone.
        if (identification->isCIFF && identification->dateTimeOriginal)
          properties.groups[Group::exif].insert_or_assign(std::string(P::exifDateTimeOriginal),
                                                          *identification->dateTimeOriginal);
      } else {
        size.reset();
      }
    }
  }
  if (!opened && !size) throw ImageIOMetadataError::cannotOpen(url, cannotOpenReason(named, sizeReader, holdsNoRAWImage));
  if (size && size->width > 0 && size->height > 0) {
    properties.primary.emplace(std::string(P::pixelWidth), size->width);
    properties.primary.emplace(std::string(P::pixelHeight), size->height);
  }
  return properties;
}

}  // namespace pelora
