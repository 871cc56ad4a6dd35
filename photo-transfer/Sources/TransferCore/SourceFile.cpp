/*
 * Converts source files to and from the URLs that serve as their keys, and compares files by an
 * identity that leaves out location. Folder files map to file URLs; camera files map to a camera
 * URL built from identifier, slot and path. The volume helpers at the end answer small questions
 * about capacity and mount points.
 */
#include "TransferCore/SourceFile.h"

#include <sys/stat.h>

#include <cmath>

#include "UniformTypes/UTType.h"

namespace pelora {

namespace {

// A host as URL components write it: unreserved characters and
// sub-delimiters stay, every other byte is escaped.
std::string percentEncodeHost(std::string_view host) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned bytes keep the shifts below within the digit table for non-ASCII text; a space, 0x20,
  // becomes "%20".
  for (unsigned char c : host) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                c == '_' || c == '~' || c == '!' || c == '$' || c == '&' || c == '\'' || c == '(' || c == ')' ||
                c == '*' || c == '+' || c == ',' || c == ';' || c == '=';
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

bool sameModificationDate(const std::optional<Date>& a, const std::optional<Date>& b) {
  // An unknown date matches nothing here, not even another unknown one; dates of 10.0 and 10.0004
  // seconds match.
  return a && b && std::abs(a->secondsSinceReferenceDate - b->secondsSinceReferenceDate) <= 0.001;
}

bool sameIdentity(const FileIdentity& a, const FileIdentity& b) {
  if (a.fileName != b.fileName || a.byteCount != b.byteCount) return false;
  // Two absent dates have to be accepted here because the date comparison rejects them. A date on
  // one side only makes the identities differ.
  if (!a.modificationDate && !b.modificationDate) return true;
  return sameModificationDate(a.modificationDate, b.modificationDate);
}

URL SourceFile::url() const {
  if (const RootURL* folder = root.folderRoot()) return *URL::fromString(folder->rawValue() + path.rawValue());
  const CameraSource& camera = *root.cameraSource();
  std::string filePath = "/";
  if (camera.slotName) filePath += *camera.slotName + "/";
  // The decoded path is added, since the whole text is escaped once below; adding the raw path
  // would escape its percent signs again.
  filePath += path.path();
  return *URL::fromString("camera://" + percentEncodeHost(camera.cameraID) + percentEncodePath(filePath));
}

std::optional<URL> SourceFile::fileURL() const {
  if (!root.folderRoot()) return std::nullopt;
  return url();
}

std::string SourceFile::fileName() const {
  auto components = path.pathComponents();
  return components.empty() ? std::string() : components.back();
}

FileKind SourceFile::kind() const {
  // A camera file has no path in the file system to inspect, so its extension decides.
  if (root.cameraSource()) return fileKindOf(UTType::fromFilenameExtension(pathExtension(path.path()), UTType::data()));
  return fileKindOfFile(url());
}

std::optional<CameraLocation> SourceFile::cameraLocation(const URL& url) {
  if (url.scheme() != "camera") return std::nullopt;
  auto host = url.host();
  if (!host || host->empty()) return std::nullopt;
  auto cameraID = percentDecode(*host);
  if (!cameraID) return std::nullopt;
  std::vector<std::string> components;
  // The leading "/" is a component of its own and is skipped, so the first one kept is the slot.
  for (auto& component : url.pathComponents())
    if (component != "/") components.push_back(std::move(component));
  if (components.empty()) return std::nullopt;
  std::string rest;
  // Joins everything after the slot: "/SD1/DCIM/100/A.JPG" gives slot "SD1" and path
  // "DCIM/100/A.JPG". A URL written without a slot name therefore reads its first folder as the
  // slot.
  for (std::size_t i = 1; i < components.size(); ++i) {
    if (i > 1) rest += '/';
    rest += components[i];
  }
  auto relative = RelativeURL::fromPath(rest);
  if (!relative) return std::nullopt;
  return CameraLocation{*cameraID, components.front(), *relative};
}

std::optional<SourceFile> SourceFile::fromURL(const URL& url, std::int64_t byteCount,
                                              std::optional<Date> modificationDate) {
  if (auto location = cameraLocation(url))
    return SourceFile{SourceRoot::camera({location->cameraID, location->slotName}), location->path, byteCount,
                      modificationDate};
  if (!url.isFileURL()) return std::nullopt;
  // For "/media/card/DCIM/A.JPG" the root becomes "/media/card/DCIM/" and the path "A.JPG". A URL
  // that names no file below a folder gives no value.
  auto path = RelativeURL::fromPath(url.lastPathComponent());
  auto folder = RootURL::fromRawValue(url.deletingLastPathComponent().absoluteString());
  if (!path || path->isRoot() || !folder) return std::nullopt;
  return SourceFile{SourceRoot::folder(*folder), *path, byteCount, modificationDate};
}

// ---------------------------------------------------------------------------
// SourceVolume

std::optional<std::int64_t> SourceVolume::usedCapacity() const {
  // Unknown unless both figures are known, so a missing one is not taken for zero.
  if (!totalCapacity || !availableCapacity) return std::nullopt;
  return *totalCapacity - *availableCapacity;
}

std::optional<std::string> SourceVolume::nameOfMountPoint(const URL& mountPoint) {
  std::string path = mountPoint.fileSystemPath();
  if (path.empty() || path == "/") return std::nullopt;
  return mountPoint.lastPathComponent();
}

bool SourceVolume::holdsCameraFolder(const URL& mountPoint) {
  struct stat status {};
  // Tests the entry itself without following a link, and does not ask whether it is a directory.
  return ::lstat((mountPoint.fileSystemPath() + "/DCIM").c_str(), &status) == 0;
}

}  // namespace pelora
