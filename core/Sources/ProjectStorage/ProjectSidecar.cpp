/*
 * Converts the sidecar to and from JSON and the cover to and from JPEG, and reads two file times
 * of a project. Sidecar and cover bytes pass through the ProjectFilesystemClient dependency, so a
 * replaced client also replaces their storage, while the times come straight from statx. Content
 * that cannot be decoded gives an empty result, whereas exceptions from the client pass through to
 * the caller.
 */
#include "ProjectStorage/ProjectSidecar.h"

#include <sys/stat.h>
#include <fcntl.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include <turbojpeg.h>

#include "Coding/JSON.h"
#include "ProjectStorage/ProjectFilesystem.h"

namespace pelora {

namespace {

// A JSON string member as text; its value quoted by the JSON writer, so
// escapes are right whatever the text holds.
std::string member(const char* key, const Json& value) { return std::string("  \"") + key + "\" : " + dumpJSON(value); }

// Joins whole seconds and nanoseconds: 10 s and 500000000 ns give 10.5.
std::optional<Date> timeOf(const struct statx_timestamp& stamp) {
  return Date::fromSecondsSince1970(static_cast<double>(stamp.tv_sec) + stamp.tv_nsec * 1e-9);
}

// Destroys the handle on every way out of a function. It is used as a local and not copied, since
// a copy would destroy the same handle a second time.
struct TurboHandle {
  tjhandle handle;
  explicit TurboHandle(tjhandle handle) : handle(handle) {}
  ~TurboHandle() {
    if (handle) tjDestroy(handle);
  }
};

}  // namespace

// ProjectSidecar ---------------------------------------------------------------

Data ProjectSidecar::encoded() const {
  // The layout is put together by hand to keep the order and spacing of members fixed. Unset
  // members are left out: a count of 3 alone gives a brace, the line "imageCount" : 3 indented by
  // two spaces, and a closing brace. With no members, an empty line stands between the braces.
  std::vector<std::string> members;
  if (createdAt) members.push_back(member("createdAt", formatISO8601(*createdAt)));
  if (imageCount) members.push_back(member("imageCount", *imageCount));
  if (uuid) members.push_back(member("uuid", uuid->uuidString()));
  std::string text = "{\n";
  if (members.empty()) text += "\n";
  for (std::size_t i = 0; i < members.size(); ++i) text += members[i] + (i + 1 < members.size() ? ",\n" : "\n");
  text += "}";
  return Data(std::string_view(text));
}

// All or nothing: a member may be absent or null, but one of the wrong type or form discards the
// whole sidecar, including members already read. Unknown members are ignored.
std::optional<ProjectSidecar> ProjectSidecar::decode(const Data& bytes) {
  Json json;
  try {
    json = parseJSON(bytes.view());
  } catch (const JSONNestingError&) {
    // Damaged: no sidecar, as for text that is not JSON. It holds only what
    // the database holds, and the open project's upkeep writes it anew.
    return std::nullopt;
  }
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  ProjectSidecar sidecar;
  // The pointer leads into json, which stays alive and unchanged until the function returns.
  auto present = [&](const char* key) -> const Json* {
    auto found = json.find(key);
    return found == json.end() || found->is_null() ? nullptr : &*found;
  };
  if (const Json* value = present("uuid")) {
    if (!value->is_string()) return std::nullopt;
    sidecar.uuid = UUID::fromString(value->get<std::string>());
    if (!sidecar.uuid) return std::nullopt;
  }
  if (const Json* value = present("imageCount")) {
    // The library counts unsigned numbers as integers too, hence the second test. Parsed -1 takes
    // this branch, 3 takes the next, and 3.0 is a floating-point number and is refused.
    if (value->is_number_integer() && !value->is_number_unsigned()) {
      sidecar.imageCount = value->get<std::int64_t>();
    } else if (value->is_number_unsigned()) {
      auto count = value->get<std::uint64_t>();
      // Checked before the cast: 9223372036854775808 is one above the signed maximum and could not
      // be kept as that value.
      if (count > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
      sidecar.imageCount = static_cast<std::int64_t>(count);
    } else {
      return std::nullopt;
    }
  }
  if (const Json* value = present("createdAt")) {
    if (!value->is_string()) return std::nullopt;
    auto text = value->get<std::string>();
    // Internet date-times without a fraction of a second only.
    if (text.find('.') != std::string::npos) return std::nullopt;
    sidecar.createdAt = parseISO8601(text);
    if (!sidecar.createdAt) return std::nullopt;
  }
  return sidecar;
}

std::optional<ProjectSidecar> ProjectSidecar::read(const ProjectPackage& package) {
  auto bytes = dependency<ProjectFilesystemClient>().readFileIfExists(package.sidecarURL());
  if (!bytes) return std::nullopt;
  return decode(*bytes);
}

void ProjectSidecar::write(const ProjectPackage& package) const {
  dependency<ProjectFilesystemClient>().writeFileCoordinated(package.sidecarURL(), encoded());
}

// ProjectCoverImage ------------------------------------------------------------

std::optional<ProjectCoverImage> ProjectCoverImage::fromImage(const Bitmap& image) {
  if (image.isEmpty()) return std::nullopt;
  int pixelFormat;
  int subsampling = TJSAMP_420;
  switch (image.format()) {
    case PixelFormat::rgba8: pixelFormat = TJPF_RGBA; break;
    case PixelFormat::rgb8: pixelFormat = TJPF_RGB; break;
    case PixelFormat::gray8:
      pixelFormat = TJPF_GRAY;
      // Grey pixels carry no colour to subsample, so the JPEG gets a single channel.
      subsampling = TJSAMP_GRAY;
      break;
    default: return std::nullopt;
  }
  TurboHandle compressor(tjInitCompress());
  if (!compressor.handle) return std::nullopt;
  // A null pointer makes the library allocate the buffer itself, which must then be released with
  // tjFree.
  unsigned char* output = nullptr;
  unsigned long size = 0;
  int failed = tjCompress2(compressor.handle, reinterpret_cast<const unsigned char*>(image.data()), image.width(),
                           static_cast<int>(image.rowBytes()), image.height(), pixelFormat, &output, &size,
                           subsampling, compressionQuality, TJFLAG_ACCURATEDCT);
  // Takes ownership before the result is checked, so the buffer is also freed when compression
  // fails. The return below copies the bytes out first.
  std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(output, [](unsigned char* p) { tjFree(p); });
  if (failed != 0 || !output) return std::nullopt;
  return ProjectCoverImage{Data(output, output + size)};
}

std::optional<Bitmap> ProjectCoverImage::image() const {
  if (data.empty()) return std::nullopt;
  TurboHandle decompressor(tjInitDecompress());
  if (!decompressor.handle) return std::nullopt;
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  // The header gives the size needed to allocate the bitmap before any pixels are decoded.
  if (tjDecompressHeader3(decompressor.handle, data.data(), data.size(), &width, &height, &subsampling,
                          &colorspace) != 0 ||
      width <= 0 || height <= 0) {
    return std::nullopt;
  }
  Bitmap bitmap(PixelFormat::rgba8, width, height);
  // Passing the header's own size means no scaling, and rowBytes as the pitch allows for padded
  // rows. The output is RGBA even for a grey JPEG.
  if (tjDecompress2(decompressor.handle, data.data(), data.size(),
                    reinterpret_cast<unsigned char*>(bitmap.mutableData()), width,
                    static_cast<int>(bitmap.rowBytes()), height, TJPF_RGBA, TJFLAG_ACCURATEDCT) != 0) {
    return std::nullopt;
  }
  return bitmap;
}

std::optional<ProjectCoverImage> ProjectCoverImage::read(const ProjectPackage& package) {
  auto bytes = dependency<ProjectFilesystemClient>().readFileIfExists(package.coverURL());
  if (!bytes) return std::nullopt;
  // The bytes are not checked here; whether they form a picture shows only when image() decodes
  // them.
  return ProjectCoverImage{std::move(*bytes)};
}

void ProjectCoverImage::write(const ProjectPackage& package) const {
  dependency<ProjectFilesystemClient>().writeFileCoordinated(package.coverURL(), data);
}

// Facts of a location ----------------------------------------------------------

std::optional<ProjectSidecar> ProjectLocation::readSidecar() const { return ProjectSidecar::read(package()); }

std::optional<Date> ProjectLocation::packageCreationDate() const {
  struct statx info;
  std::string path = package().url.path();
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &info) != 0) return std::nullopt;
  // The call can succeed on a file system that keeps no birth time. The mask tells whether the
  // field was filled, and without this test an unset stamp would pass for a real date.
  if (!(info.stx_mask & STATX_BTIME)) return std::nullopt;
  return timeOf(info.stx_btime);
}

std::optional<Date> ProjectLocation::coverModificationDate() const {
  struct statx info;
  std::string path = package().coverURL().fileSystemPath();
  // A missing cover makes the call fail, which gives the empty result; the flags of 0 let a link
  // report the time of its target.
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_MTIME, &info) != 0) return std::nullopt;
  if (!(info.stx_mask & STATX_MTIME)) return std::nullopt;
  return timeOf(info.stx_mtime);
}

}  // namespace pelora
