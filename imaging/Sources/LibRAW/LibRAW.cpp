#include "LibRAW/LibRAW.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <string_view>
#include <vector>

#include "ImageEngine/ImageFileKind.h"
#include "IssueReporting/ReasonSentence.h"
#include "LibRAW/LibRAWShim.h"
#include "UserFiles/UserFiles.h"

namespace pelora {

namespace {
constexpr const char* kRAWUnreadableLead = "The file could not be read as an image";
}  // namespace

std::string LibRAWError::reason(int code) {
  if (code > 0) return std::strerror(code);
  switch (code) {
    case LIBRAW_FILE_UNSUPPORTED: return kNotRAWReason;
    case LIBRAW_DATA_ERROR: return "the RAW image data is damaged";
    case LIBRAW_UNSUFFICIENT_MEMORY: return "there is not enough memory to decode it";
    case LIBRAW_TOO_BIG: return "the image is too large to decode";
    default: return libraw_strerror(code);
  }
}

LibRAWError::LibRAWError(int code) : err(code), text_(sentenceWithReason(kRAWUnreadableLead, reason(code))) {}

bool LibRAWError::isAboutTheFile() const {
  return err < 0 && err != LIBRAW_UNSUFFICIENT_MEMORY && err != LIBRAW_CANCELLED_BY_CALLBACK;
}

RAWDataDamagedError::RAWDataDamagedError(Kind kind, std::int64_t offset, const std::string& reason)
    : kind(kind), offset(offset) {
  switch (kind) {
    case Kind::endsEarly:
      text_ = sentenceWithReason(kRAWUnreadableLead, kRAWEndsEarlyReason);
      break;
    case Kind::corruptAt:
      text_ = sentenceWithReason(kRAWUnreadableLead, "the RAW image data is corrupt at byte " + std::to_string(offset));
      break;
    case Kind::noPicture:
      text_ = sentenceWithReason(kRAWUnreadableLead, kRAWHoldsNoImageDataReason);
      break;
    case Kind::empty:
      text_ = sentenceWithReason(kRAWUnreadableLead, "the file is empty");
      break;
    case Kind::damaged:
      text_ = sentenceWithReason(kRAWUnreadableLead, LibRAWError::reason(LIBRAW_DATA_ERROR));
      break;
    case Kind::notRAW:
      text_ = sentenceWithReason(kRAWUnreadableLead, reason.empty() ? kNotRAWReason : reason);
      break;
  }
}

namespace {

void takeDataError(void* context, const char*, const int offset) {
  auto* errors = static_cast<LibRAWDataErrors*>(context);
  if (errors->reports++ == 0) errors->firstOffset = offset;
}

// The number of tiles of a DNG whose image LibRaw reads in tiles, more than
// one; 0 otherwise. LibRaw marks an image of strips with tiles of INT_MAX.
std::int64_t dngTileCount(const libraw_data_t& data, const libraw_internal_data_t& internal) {
  const auto& unpacker = internal.unpacker_data;
  if (data.idata.dng_version == 0) return 0;
  const std::int64_t width = unpacker.tile_width, length = unpacker.tile_length;
  if (width <= 0 || length <= 0 || width >= INT_MAX || length >= INT_MAX) return 0;
  const std::int64_t across = (data.sizes.raw_width + width - 1) / width;
  const std::int64_t down = (data.sizes.raw_height + length - 1) / length;
  const std::int64_t count = across * down;
  return count > 1 ? count : 0;
}

// For a DNG of many tiles, LibRaw keeps where the file's table of tile
// offsets and its table of tile byte counts lie (`data_offset` and
// `data_size`), and takes each tile's offset from the table as it unpacks. A
// tile it cannot start ends the unpack without a word, the rest of the image
// black (a copy cut short, whose tables still name every tile). Whether a
// tile begins or ends past the end of the file, or the tables do. The
// reads leave the stream where they found it.
bool tilesPastEnd(const libraw_internal_data_t& internal, std::int64_t tiles, std::int64_t fileSize) {
  LibRaw_abstract_datastream* input = internal.internal_data.input;
  if (tiles == 0 || fileSize <= 0 || input == nullptr) return false;
  const auto& unpacker = internal.unpacker_data;
  const bool bigEndian = unpacker.order == 0x4D4D;
  const INT64 resume = input->tell();
  const auto read32 = [&](INT64 at, std::int64_t& value) {
    unsigned char bytes[4];
    if (at < 0 || at + 4 > fileSize || input->seek(at, SEEK_SET) != 0 || input->read(bytes, 1, 4) != 4) return false;
    value = bigEndian ? (std::int64_t{bytes[0]} << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3])
                      : (std::int64_t{bytes[3]} << 24 | bytes[2] << 16 | bytes[1] << 8 | bytes[0]);
    return true;
  };
  bool past = false;
  for (std::int64_t tile = 0; tile < tiles && !past; ++tile) {
    std::int64_t offset = 0, bytes = 0;
    if (!read32(unpacker.data_offset + 4 * tile, offset)) past = true;
    else if (offset >= fileSize) past = true;
    else if (read32(unpacker.data_size + 4 * tile, bytes) && offset + bytes > fileSize) past = true;
  }
  input->seek(resume, SEEK_SET);
  return past;
}

// The bytes the image data takes at the least where LibRaw's decoder reads
// it as it lies, uncompressed, photosite after photosite (16-bit words,
// bytes, or samples of a few bits packed together, as uncompressed NEFs
// and other uncompressed RAW files hold them); 0 for every other decoder,
// whose data's size the image's size does not give. Several of these
// decoders take a file's end for data without a word (a NEF of 14-bit
// samples cut short is drawn in stripes of whatever its buffers held).
std::int64_t uncompressedImageDataBytes(const libraw_data_t& data, const libraw_internal_data_t& internal,
                                        const char* decoder) {
  if (decoder == nullptr) return 0;
  const auto& unpacker = internal.unpacker_data;
  const std::string_view name = decoder;
  std::int64_t bits = 0;
  if (name == "unpacked_load_raw()" || name == "unpacked_load_raw_reversed()" ||
      name == "unpacked_load_raw_FujiDBP()")
    bits = 16;
  else if (name == "eight_bit_load_raw()")
    bits = 8;
  else if (name == "nikon_14bit_load_raw()")
    bits = 14;
  else if (name == "packed_load_raw()" || name == "nikon_load_striped_packed_raw()")
    bits = unpacker.tiff_bps >= 1 && unpacker.tiff_bps <= 16 ? unpacker.tiff_bps : 0;
  else if (name == "packed_dng_load_raw()" && unpacker.tiff_bps >= 1 && unpacker.tiff_bps <= 32)
    bits = std::int64_t{unpacker.tiff_bps} * std::max<std::int64_t>(1, unpacker.tiff_samples);
  const std::int64_t photosites = std::int64_t{data.sizes.raw_width} * data.sizes.raw_height;
  return photosites > 0 ? photosites * bits / 8 : 0;
}

}  // namespace

LibRAWDataErrors::LibRAWDataErrors(void* librawData, std::int64_t fileSize) : data_(librawData) {
  auto* data = static_cast<libraw_data_t*>(data_);
  libraw_set_dataerror_handler(data, takeDataError, this);
  // The bytes from the start of the image data to the end of the file, as
  // the opening found them.
  if (auto* processor = static_cast<LibRaw*>(data->parent_class)) {
    const libraw_internal_data_t& internal = *processor->get_internal_data_pointer();
    const auto& unpacker = internal.unpacker_data;
    if (const std::int64_t tiles = dngTileCount(*data, internal)) {
      // `data_offset` and `data_size` are where the tile tables lie.
      tilesPastEnd_ = tilesPastEnd(internal, std::min<std::int64_t>(tiles, 1 << 20), fileSize);
    } else {
      const INT64 offset = unpacker.data_offset;
      if (offset > 0 && fileSize > 0) imageDataBytes_ = fileSize > offset ? fileSize - offset : 0;
      expectedImageDataBytes_ = unpacker.data_size;
      uncompressedImageDataBytes_ = uncompressedImageDataBytes(*data, internal, processor->unpack_function_name());
    }
  }
}

LibRAWDataErrors::~LibRAWDataErrors() {
  libraw_set_dataerror_handler(static_cast<libraw_data_t*>(data_), default_data_callback, nullptr);
}

// A mosaic holds no picture when the file has fewer bytes from the start of
// its image data to its end than one for every 64 photosites. No camera's
// compression comes near that (lossless RAW takes about a byte a photosite,
// lossy DNG a bit); a file cut after its metadata does, and LibRaw decodes
// whatever memory it was given from it without a word. Judged for colour
// filter mosaics, the data of nearly every camera.
void LibRAWDataErrors::check() const {
  const auto* data = static_cast<const libraw_data_t*>(data_);
  if (tilesPastEnd_) throw RAWDataDamagedError(RAWDataDamagedError::Kind::endsEarly, -1);
  if (reports > 0)
    throw RAWDataDamagedError(firstOffset < 0 ? RAWDataDamagedError::Kind::endsEarly
                                              : RAWDataDamagedError::Kind::corruptAt,
                              firstOffset);
  // Uncompressed image data of fewer bytes than its photosites take is a
  // file cut short, whatever the decoder made of its end.
  if (imageDataBytes_ >= 0 && imageDataBytes_ < uncompressedImageDataBytes_)
    throw RAWDataDamagedError(RAWDataDamagedError::Kind::endsEarly, -1);
  const auto photosites = static_cast<std::int64_t>(data->sizes.raw_width) * data->sizes.raw_height;
  if (data->idata.filters != 0 && imageDataBytes_ >= 0 && photosites > 0 && imageDataBytes_ * 64 < photosites)
    throw RAWDataDamagedError(RAWDataDamagedError::Kind::noPicture, -1);
}

void LibRAWDataErrors::checkUnpack(int result, const std::function<bool()>& readsToItsEnd) const {
  using Kind = RAWDataDamagedError::Kind;
  if (result >= -100000) return check();  // not fatal
  const bool endedEarly = endsBeforeImageData() || (reports > 0 && firstOffset < 0);
  if (result == LIBRAW_IO_ERROR && (endedEarly || readsToItsEnd())) throw RAWDataDamagedError(Kind::endsEarly, -1);
  // LibRaw's decoders give up on data they cannot decode, also where a cut
  // file handed them its end.
  if (result == LIBRAW_DATA_ERROR) {
    if (endedEarly) throw RAWDataDamagedError(Kind::endsEarly, -1);
    if (reports > 0) throw RAWDataDamagedError(Kind::corruptAt, firstOffset);
    throw RAWDataDamagedError(Kind::damaged, -1);
  }
}

void checkLibRAWResult(int result) {
  if (result < -100000) throw LibRAWError(result);
}

bool readsToItsEnd(int descriptor) {
  std::vector<char> buffer(1 << 16);
  for (off_t offset = 0;;) {
    const ssize_t count = ::pread(descriptor, buffer.data(), buffer.size(), offset);
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (count == 0) return true;
    offset += count;
  }
}

bool readsToItsEnd(const std::filesystem::path& file) {
  try {
    return readsToItsEnd(UserFile::openPhoto(file.string()).descriptor());
  } catch (const std::exception&) {
    return false;
  }
}

bool ciffEndsBeforeItsDirectory(const std::filesystem::path& file) {
  try {
    const UserFile opened = UserFile::openPhoto(file.string());
    struct stat status {};
    if (::fstat(opened.descriptor(), &status) != 0) return false;
    const std::int64_t size = status.st_size;
    unsigned char head[14] = {}, tail[4] = {}, count[2] = {};
    if (::pread(opened.descriptor(), head, sizeof head, 0) != static_cast<ssize_t>(sizeof head)) return false;
    const bool little = head[0] == 'I' && head[1] == 'I';
    if (!(little || (head[0] == 'M' && head[1] == 'M')) || std::memcmp(head + 6, "HEAPCCDR", 8) != 0) return false;
    const auto number = [&](const unsigned char* bytes, int width) {
      std::int64_t value = 0;
      for (int i = 0; i < width; ++i) value |= std::int64_t{bytes[little ? i : width - 1 - i]} << (8 * i);
      return value;
    };
    const std::int64_t heap = number(head + 2, 4);
    if (size < heap + 4 || ::pread(opened.descriptor(), tail, 4, size - 4) != 4) return true;
    const std::int64_t directory = heap + number(tail, 4);
    if (directory + 2 > size - 4 || ::pread(opened.descriptor(), count, 2, directory) != 2) return true;
    return directory + 2 + 10 * number(count, 2) != size - 4;
  } catch (const std::exception&) {
    return false;
  }
}

bool rawEndsBeforeItsData(const std::filesystem::path& file) {
  return tiffEndsBeforeItsData(file) || ciffEndsBeforeItsDirectory(file);
}

bool openFailedAtItsEnd(int result, const std::filesystem::path& file) {
  return result == LIBRAW_FILE_UNSUPPORTED && rawEndsBeforeItsData(file);
}

bool openFoundNoRAWImage(int result, const void* librawData, const std::filesystem::path& file) {
  if (result != LIBRAW_FILE_UNSUPPORTED || librawData == nullptr) return false;
  const auto& data = *static_cast<const libraw_data_t*>(librawData);
  const bool named = data.idata.make[0] != '\0';
  const bool noRAWImage = data.sizes.raw_width == 0 || data.sizes.raw_height == 0;
  // A file of another kind (a camera's JPEG) names its camera too: its own
  // reason stands. TIFF-based files have none here.
  return named && noRAWImage && !notRAWFileReason(file) && !rawEndsBeforeItsData(file);
}

void throwLibRAWFailure(int result, const std::filesystem::path& file) {
  if (openFailedAtItsEnd(result, file)) throw RAWDataDamagedError(RAWDataDamagedError::Kind::endsEarly, -1);
  if (result == LIBRAW_IO_ERROR && readsToItsEnd(file)) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (!error && size == 0) throw RAWDataDamagedError(RAWDataDamagedError::Kind::empty, -1);
    // LibRaw reads past the end of a short file of any kind.
    if (auto reason = notRAWFileReason(file))
      throw RAWDataDamagedError(RAWDataDamagedError::Kind::notRAW, -1, *reason);
    throw RAWDataDamagedError(RAWDataDamagedError::Kind::endsEarly, -1);
  }
  throw LibRAWError(result);
}

std::optional<RAWDrawnGeometry> rawDrawnGeometry(void* librawData) {
  auto* data = static_cast<libraw_data_t*>(librawData);
  if (!data) return std::nullopt;
  UnpackedImageInfo info;
  try {
    info = makeUnpackedImageInfo(takeLibRAWSnapshot(data, nullptr));
  } catch (const std::exception&) {
    return std::nullopt;
  }
  const Size size = info.nativeSize();
  if (size.width <= 0 || size.height <= 0) return std::nullopt;
  return RAWDrawnGeometry{static_cast<std::int64_t>(size.width), static_cast<std::int64_t>(size.height),
                          exifOrientation(info.rawOrientation)};
}

namespace {
std::atomic<std::uint64_t>& unpacks() {
  static std::atomic<std::uint64_t> count{0};
  return count;
}
}  // namespace

std::uint64_t libRAWUnpackCount() { return unpacks().load(std::memory_order_relaxed); }

void countLibRAWUnpack() { unpacks().fetch_add(1, std::memory_order_relaxed); }

std::string LibRAW::version() { return libraw_version(); }
long LibRAW::versionNumber() { return libraw_versionNumber(); }
std::string LibRAW::sourceRevision() { return "a9a14b1970d188c25dade81f8326ff00a6e33649"; }

std::set<std::string> LibRAW::supportedCameras() {
  std::set<std::string> names;
  const char** list = libraw_cameraList();
  const int count = libraw_cameraCount();
  for (int i = 0; list && i < count; ++i)
    if (list[i]) names.insert(list[i]);
  return names;
}

namespace {
// Split at every single space: two spaces in a row give an empty piece.
std::vector<std::string> words(std::string_view name) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t space = name.find(' ', start);
    pieces.emplace_back(name.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start));
    if (space == std::string_view::npos) return pieces;
    start = space + 1;
  }
}
}  // namespace

std::set<std::string> LibRAW::supportedMakes() {
  std::set<std::string> makes;
  for (const auto& name : supportedCameras()) makes.insert(words(name).front());
  return makes;
}

std::set<std::string> LibRAW::supportedModels() {
  std::set<std::string> models;
  for (const auto& name : supportedCameras()) {
    const auto pieces = words(name);
    if (pieces.size() < 2) continue;
    std::string model = pieces[1];
    for (std::size_t i = 2; i < pieces.size(); ++i) model += " " + pieces[i];
    models.insert(model);
  }
  return models;
}

namespace {
std::optional<std::string> nonEmptyField(const char* field, std::size_t size) {
  std::string value(field, strnlen(field, size));
  if (value.empty()) return std::nullopt;
  return value;
}
}  // namespace

namespace {
// The least distance from its end at which a Raspberry Pi camera's JPEG
// carries its sensor data ("BRCM" and the data, as LibRaw looks for them).
constexpr std::int64_t kLeastAppendedSensorData = 6404096;
}  // namespace

bool libRAWFindsNothingInJPEG(const std::filesystem::path& path) {
  // Opened without waiting on what stands at the path (a FIFO).
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return false;
  struct Closer {
    int descriptor;
    ~Closer() { ::close(descriptor); }
  } closer{descriptor};
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return false;
  if (status.st_size >= kLeastAppendedSensorData) return false;
  unsigned char head[32] = {};
  if (::pread(descriptor, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head)) return false;
  if (head[0] != 0xFF || head[1] != 0xD8 || head[2] != 0xFF) return false;
  const std::string_view first(reinterpret_cast<const char*>(head), sizeof head);
  if (first.find("IIII") != std::string_view::npos || first.find("MMMM") != std::string_view::npos) return false;
  if (head[3] == 0xE1 && std::memcmp(head + 6, "Exif", 4) == 0) {
    const off_t next = 4 + (static_cast<off_t>(head[4]) << 8 | head[5]);
    unsigned char marker = 0;
    if (::pread(descriptor, &marker, 1, next) != 1 || marker != 0xFF) return false;
  }
  return true;
}

// A file LibRaw does not support keeps its handle: what the identification
// read before it failed (the names, the DNG version) is still told.
LibRAWIdentifier::LibRAWIdentifier(const std::filesystem::path& file)
    : handle_(std::make_unique<LibRAWHandle>(openLibRAWHandle(file))) {}

LibRAWIdentifier::~LibRAWIdentifier() {
  std::lock_guard guard(lock_);
  libraw_close(handle_->data);
}

LibRAWIdentifier::MakeAndModel LibRAWIdentifier::normalizedMakeAndModel() const {
  std::lock_guard guard(lock_);
  const auto& idata = handle_->data->idata;
  return {nonEmptyField(idata.normalized_make, sizeof idata.normalized_make),
          nonEmptyField(idata.normalized_model, sizeof idata.normalized_model)};
}

std::optional<std::uint32_t> LibRAWIdentifier::dngVersion() const {
  std::lock_guard guard(lock_);
  const unsigned version = handle_->data->idata.dng_version;
  if (version == 0) return std::nullopt;
  return version;
}

std::optional<Float3x3> LibRAWIdentifier::cameraXYZMatrix() const {
  std::lock_guard guard(lock_);
  const auto& m = handle_->data->color.cam_xyz;
  if (m[0][0] == 0 && m[0][1] == 0 && m[0][2] == 0) return std::nullopt;
  Float3x3 result;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) result.columns[c][r] = m[c][r];
  return result;
}

RawFileIdentification::RawFileIdentification(const std::filesystem::path& path) {
  const LibRAWIdentifier identifier(path);
  auto names = identifier.normalizedMakeAndModel();
  filename = path.filename().string();
  normalizedMake = std::move(names.normalizedMake);
  normalizedModel = std::move(names.normalizedModel);
  dngVersion = identifier.dngVersion();
}

}  // namespace pelora
