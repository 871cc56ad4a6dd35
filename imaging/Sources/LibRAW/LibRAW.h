// The entry to LibRaw: the library's identity and camera list, the rule for
// judging LibRaw's results, and a quick identification of a file that opens
// it without unpacking any image data. LibRaw's own headers stay inside the
// module's sources.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace pelora {

// A fatal LibRaw result (below -100000), carrying LibRaw's code unchanged.
// `what()` is the sentence for the user with the reason of the code ("The
// file could not be read as an image: the RAW image data is damaged."); a
// positive code is the system's error number of a file LibRaw could not open.
struct LibRAWError : std::exception {
  int err = 0;
  explicit LibRAWError(int code);
  const char* what() const noexcept override { return text_.c_str(); }
  bool operator==(const LibRAWError& other) const { return err == other.err; }
  // Whether the code says something of the file itself (damaged image
  // data, a kind LibRaw does not read, an image too large): not the
  // system's refusal to open it, a want of memory or a cancelled read.
  bool isAboutTheFile() const;

  // The reason of a result code, a short phrase: ours for the codes a
  // photographer meets (a file of a kind LibRaw does not know, damaged image
  // data, too little memory), LibRaw's own for the rest.
  static std::string reason(int code);

 private:
  std::string text_;
};

// The reason a RAW file that ends early gives, the same whichever reader met
// its end.
inline constexpr const char* kRAWEndsEarlyReason = "the RAW file ends before its image data does";
// The reason of a file LibRaw knows as no RAW file.
inline constexpr const char* kNotRAWReason = "the file is not a RAW file of a kind Pelora reads";
// The reason of a RAW file that holds no RAW image data.
inline constexpr const char* kRAWHoldsNoImageDataReason = "the RAW file holds no image data";

// The image data LibRaw unpacked is damaged: the file ends inside it, LibRaw
// found it corrupt at a byte, or could not decode it (`damaged`), or it holds
// no picture at all (every photosite alike, as a file of metadata only
// unpacks); or the file holds no RAW data to begin with (`notRAW`: `reason`
// says what it is instead, "the file holds text, not an image"). `what()`
// says which, in a sentence for the user.
struct RAWDataDamagedError : std::exception {
  enum class Kind { endsEarly, corruptAt, noPicture, empty, damaged, notRAW };
  Kind kind = Kind::noPicture;
  std::int64_t offset = -1;  // of `corruptAt`
  RAWDataDamagedError(Kind kind, std::int64_t offset, const std::string& reason = {});
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

// Follows one unpack of a LibRaw processor (a `libraw_data_t*`) of a file of
// `fileSize` bytes (0 when unknown): made before the unpack, it takes LibRaw's
// data-error reports (which LibRaw would otherwise only print) and notes
// where the opening found the image data; `check` after a successful unpack
// throws RAWDataDamagedError for the first report, for image data that lies
// past the end of the file (tiles, or uncompressed data shorter than its
// photosites take), or when the unpacked image holds no picture.
class LibRAWDataErrors {
 public:
  LibRAWDataErrors(void* librawData, std::int64_t fileSize);
  ~LibRAWDataErrors();
  LibRAWDataErrors(const LibRAWDataErrors&) = delete;
  LibRAWDataErrors& operator=(const LibRAWDataErrors&) = delete;
  void check() const;
  // Judges the unpack's result `result`: throws RAWDataDamagedError when the
  // file ends before its image data (an input/output error of a file that
  // ends there, or, when `readsToItsEnd` says the file reads whole, of any
  // file; image data laid out past its end), when LibRaw could not decode
  // the data, and as `check` does after a result that is not fatal. Other
  // fatal results are the caller's to judge.
  void checkUnpack(int result, const std::function<bool()>& readsToItsEnd) const;
  // Whether the file ends before the image data LibRaw's opening found in
  // it (the bytes its header gives, or the tiles of a tiled DNG): a read
  // error of the unpack is then this, not a failing disk.
  bool endsBeforeImageData() const {
    return tilesPastEnd_ || (imageDataBytes_ >= 0 && imageDataBytes_ < expectedImageDataBytes_);
  }

  // Private: filled by LibRaw's callback.
  int reports = 0;
  std::int64_t firstOffset = 0;

 private:
  void* data_;
  std::int64_t imageDataBytes_ = -1;  // unknown
  std::int64_t expectedImageDataBytes_ = 0;  // as the file's header gives them; 0 when unknown
  // What uncompressed data takes of the file at the least; 0 for compressed data.
  std::int64_t uncompressedImageDataBytes_ = 0;
  bool tilesPastEnd_ = false;  // a tile of a tiled DNG begins or ends past the end of the file
};

// Throws LibRAWError for results below -100000; every other result,
// LibRaw's non-fatal negative codes included, counts as success.
void checkLibRAWResult(int result);

// LibRaw reports a file that ends before what its headers promise as an
// input/output error, the same as a failing disk or a missing file. Whether
// the file (by path, or open as `descriptor`) opens and reads to its end
// without an error: then such an error was the file's own end.
bool readsToItsEnd(const std::filesystem::path& file);
bool readsToItsEnd(int descriptor);

// Whether a RAW file ends before what its directories name: a TIFF-based
// one (a DNG, most RAW kinds) before its directories or their data
// (ImageFileKind.h, tiffEndsBeforeItsData), or a Canon CIFF (CRW) file
// before its root directory, which the file's last four bytes place just
// before them (a copy cut short leaves other bytes there). The file is
// opened without waiting on what stands at its path.
bool rawEndsBeforeItsData(const std::filesystem::path& file);

// Whether LibRaw's opening of `file` failed with `result` for the file's
// end: LibRaw finds no RAW image in a file cut before its directories or
// their data (rawEndsBeforeItsData), and says it knows no such file.
bool openFailedAtItsEnd(int result, const std::filesystem::path& file);

// Whether LibRaw's opening of `file` into `librawData` (a `libraw_data_t*`)
// gave up on it (`result` LIBRAW_FILE_UNSUPPORTED) after naming its camera,
// having found no RAW image in it: a TIFF-based RAW file (a CR2) whose RAW
// directory was taken out, its previews all it holds, as sample files with
// their image data removed are. Such a file holds no image data, rather than
// being no RAW file.
bool openFoundNoRAWImage(int result, const void* librawData, const std::filesystem::path& file);

// Throws the error of LibRaw's fatal `result` (below -100000) on `file`:
// for an input/output error of a file that reads to its end, what is wrong
// with the file (RAWDataDamagedError: it is empty, it is plainly no RAW file
// (text, a video), or it ends before its image data), as for a file LibRaw
// knows no RAW file in for its end (openFailedAtItsEnd); otherwise
// LibRAWError, as for a file that cannot be opened or read.
[[noreturn]] void throwLibRAWFailure(int result, const std::filesystem::path& file);

// Whether the file holds what this release of LibRaw faults on while it
// opens a file: in its TIFF directories (and in any entry among its first
// MiB, which LibRaw may read as one) a colour filter pattern of 36 cells
// not laid out 6 × 6, which LibRaw reads out of bounds; in a CR3 file a box
// smaller than its header or larger than the box that holds it, past which
// LibRaw reads for ever. Such a file is damaged and never handed to LibRaw.
// Every opening of a file by LibRaw asks this first. The file is opened
// without waiting on what stands at its path, and false when it cannot be
// (LibRaw's opening then says why); or read as the regular file open as
// `descriptor`.
bool libRAWFaultsOpening(const std::filesystem::path& file);
bool libRAWFaultsOpening(int descriptor);

// The size and orientation of the picture drawn from a RAW file, by what
// LibRaw identified on opening it into `librawData` (a `libraw_data_t*`),
// taken by the rule the renderer's metadata takes them by
// (UnpackedImageInfo::nativeSize, LibRAWMetadata): the sensor's visible
// area (a Super CCD's final size) as stored, before any turn, and LibRaw's
// turn of it as the EXIF orientation 1, 3, 6 or 8 (LibRaw draws no
// mirrored picture, whatever the file's Orientation says). A DNG's
// DefaultCrop is not applied to the picture drawn, so not to its size
// either. What a photo stores as its size and orientation is this. Nothing
// when LibRaw's facts do not read as a pattern, where the picture is not
// drawn either.
struct RAWDrawnGeometry {
  std::int64_t width = 0, height = 0;
  int orientation = 1;
  bool operator==(const RAWDrawnGeometry&) const = default;
};
std::optional<RAWDrawnGeometry> rawDrawnGeometry(void* librawData);

// How often this process asked LibRaw to unpack a file's image data, over
// every decoder built on LibRaw. Unpacking is the costly step of a decode,
// so tests and benchmarks compare the count before and after a request.
std::uint64_t libRAWUnpackCount();
// Counts one unpack: every caller of LibRaw's unpack calls it first.
void countLibRAWUnpack();

struct LibRAW {
  static std::string version();
  static long versionNumber();
  // The revision of the LibRaw sources the system was built against.
  static std::string sourceRevision();
  // Every camera name LibRaw lists, asked anew on each call.
  static std::set<std::string> supportedCameras();
  // The first word of every name (split at each single space).
  static std::set<std::string> supportedMakes();
  // The words after the first of every name of two or more words.
  static std::set<std::string> supportedModels();
};

struct LibRAWHandle;  // one opened LibRaw processor; defined in the module

// Columns are LibRaw's first three rows of its camera-to-XYZ table.
struct Float3x3 {
  std::array<std::array<float, 3>, 3> columns{};
  bool operator==(const Float3x3&) const = default;
};

// A file opened with LibRaw, nothing unpacked. Share it through a
// shared_ptr; every use of the handle is serialised by its lock.
class LibRAWIdentifier {
 public:
  // Throws LibRAWError when LibRaw fails fatally to open the file, and
  // RAWDataDamagedError when the file ends before LibRaw has read what it
  // needs or holds what LibRaw would fault on. A file LibRaw does not
  // support still opens, and then reports nothing.
  explicit LibRAWIdentifier(const std::filesystem::path& file);
  ~LibRAWIdentifier();
  LibRAWIdentifier(const LibRAWIdentifier&) = delete;
  LibRAWIdentifier& operator=(const LibRAWIdentifier&) = delete;

  struct MakeAndModel {
    std::optional<std::string> normalizedMake, normalizedModel;
  };
  // LibRaw's normalised names; empty texts are absent.
  MakeAndModel normalizedMakeAndModel() const;
  // Absent for files that are not DNGs.
  std::optional<std::uint32_t> dngVersion() const;
  // Absent when the first row of LibRaw's table is all zero.
  std::optional<Float3x3> cameraXYZMatrix() const;

 private:
  mutable std::recursive_mutex lock_;
  std::unique_ptr<LibRAWHandle> handle_;
};

// Whether LibRaw identifies nothing in the file at `path` because it is a
// plain JPEG, told by its first bytes without a LibRaw processor (whose
// making and identification cost a small JPEG's import more than its
// decode): the file begins as a JPEG does (FF D8 FF), and none of the ways
// LibRaw finds RAW data in a file that begins so applies to it. Those are:
// the Phase One marks ("IIII", "MMMM") in its first 32 bytes; an EXIF block
// first that no further marker follows (LibRaw then takes the EXIF block for
// a RAW file's directories); and the sensor data a Raspberry Pi camera
// appends to its JPEG, which begins 6,404,096 bytes or more before the end,
// so only a file smaller than that is taken. False for any other file, and
// for one that cannot be read (LibRaw's own opening then says why).
bool libRAWFindsNothingInJPEG(const std::filesystem::path& path);

struct RawFileIdentification {
  std::string filename;  // last path component
  std::optional<std::string> normalizedMake, normalizedModel;
  std::optional<std::uint32_t> dngVersion;

  // Throws LibRAWError as LibRAWIdentifier does.
  explicit RawFileIdentification(const std::filesystem::path& path);
  bool operator==(const RawFileIdentification&) const = default;
};

}  // namespace pelora
