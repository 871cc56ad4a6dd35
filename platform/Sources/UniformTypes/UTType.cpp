#include "UniformTypes/UTType.h"

#include "UniformTypes/ImageKinds.h"

#include <algorithm>
#include <unordered_map>

namespace pelora {
namespace {

struct Declaration {
  const char* identifier;
  std::vector<const char*> parents;
  std::vector<const char*> extensions;  // lower case, preferred first
  const char* mimeType = nullptr;
};

constexpr const char* kRaw = "public.camera-raw-image";

// The system's types before the images: roots, locations, text, archives,
// audio and video, then the roots of the image types.
std::vector<Declaration> baseDeclarations() {
  return {
      // Roots and the physical hierarchy.
      {"public.item", {}, {}},
      {"public.content", {}, {}},
      {"public.data", {"public.item"}, {}, "application/octet-stream"},
      {"public.directory", {"public.item"}, {}},
      {"public.folder", {"public.directory"}, {}},
      {"com.apple.package", {"public.directory"}, {}},
      {"public.symlink", {"public.item"}, {}},
      // Locations. Drags and the clipboard carry both as text/uri-list.
      {"public.url", {"public.data"}, {}, "text/uri-list"},
      {"public.file-url", {"public.url"}, {}, "text/uri-list"},
      {"public.composite-content", {"public.content"}, {}},
      {"public.archive", {"public.data"}, {}},
      {"public.database", {"public.data"}, {}},
      {"org.sqlite.sqlite3", {"public.database"}, {"sqlite", "sqlite3"}, "application/vnd.sqlite3"},
      // Text.
      {"public.text", {"public.data", "public.content"}, {}, "text/plain"},
      {"public.plain-text", {"public.text"}, {"txt", "text"}, "text/plain"},
      {"public.utf8-plain-text", {"public.plain-text"}, {}},
      {"public.xml", {"public.text"}, {"xml"}, "application/xml"},
      {"com.adobe.xmp", {"public.xml"}, {"xmp"}, "application/rdf+xml"},
      {"public.json", {"public.text"}, {"json"}, "application/json"},
      {"public.comma-separated-values-text", {"public.text"}, {"csv"}, "text/csv"},
      {"public.zip-archive", {"public.archive"}, {"zip"}, "application/zip"},
      {"public.tar-archive", {"public.archive"}, {"tar"}, "application/x-tar"},
      // Audio and video.
      {"public.audiovisual-content", {"public.data", "public.content"}, {}},
      {"public.movie", {"public.audiovisual-content"}, {}},
      {"public.audio", {"public.audiovisual-content"}, {}},
      {"public.mpeg-4", {"public.movie"}, {"mp4", "mpeg4"}, "video/mp4"},
      {"com.apple.quicktime-movie", {"public.movie"}, {"mov", "qt"}, "video/quicktime"},
      {"public.avi", {"public.movie"}, {"avi"}, "video/avi"},
      {"public.mp3", {"public.audio"}, {"mp3"}, "audio/mpeg"},
      {"com.microsoft.waveform-audio", {"public.audio"}, {"wav", "wave"}, "audio/vnd.wave"},
      // Images: the roots here, the kinds in the table of image kinds.
      {"public.image", {"public.data", "public.content"}, {}},
      {"public.heif-standard", {"public.image"}, {}},
      {kRaw, {"public.image"}, {}},
  };
}

// The application's own declared types.
std::vector<Declaration> ownDeclarations() {
  return {
      // The MIME type is the one the thumbnailer's shared-mime-info entry declares.
      {"co.sorvanel.pelora.project-package", {"com.apple.package"}, {"peloraproject"},
       "application/x-pelora-project"},
      {"us.sorvanel.ProjectPackage", {"com.apple.package"}, {}},
      {"co.sorvanel.pelora.project-folder", {"public.folder"}, {}},
      {"co.sorvanel.pelora.look", {"public.data"}, {"peloralook"}, "application/x-pelora-look"},
      // A look of the project dragged between the rows of the looks column.
      {"co.sorvanel.pelora.internal.draggedLook", {"public.data"}, {},
       "application/x-co.sorvanel.pelora.internal.draggedLook"},
      // The payload of photos dragged inside the application.
      {"co.sorvanel.pelora.draggedProjectItems", {"public.data"}, {},
       "application/x-co.sorvanel.pelora.draggedProjectItems"},
      // One sidebar row dragged to a new place in its section.
      {"co.sorvanel.pelora.sidebarRow", {"public.data"}, {}, "application/x-co.sorvanel.pelora.sidebarRow"},
      // A row of a photo's image stack dragged to a new place in it.
      {"co.sorvanel.pelora.internal.draggedEditLayer", {"public.data"}, {},
       "application/x-co.sorvanel.pelora.internal.draggedEditLayer"},
      {"org.quorvane.PhotoEditor.project", {"com.apple.package"}, {}},
      {"org.quorvane.PhotoEditor.photo", {"com.apple.package"}, {}},
      {"org.quorvane.PhotoEditor.source", {"public.json"}, {}},
      // Colour lookup tables in the .cube text format. No platform type
      // exists for them, so the application names one of its own.
      {"org.quorvane.PhotoEditor.cube", {"public.data"}, {"cube"}},
  };
}

// The declared types. An extension maps to the first type listing it, so
// more specific or more common types come first where extensions are shared.
const std::vector<Declaration>& declarations() {
  static const std::vector<Declaration> table = [] {
    std::vector<Declaration> made = baseDeclarations();
    for (const ImageKind& kind : imageKinds())
      made.push_back({kind.identifier, kind.parents, kind.extensions, kind.mimeType});
    const std::vector<Declaration> own = ownDeclarations();
    made.insert(made.end(), own.begin(), own.end());
    return made;
  }();
  return table;
}

// Lookups built once from the table (a process-wide cache of constant data).
struct Index {
  std::unordered_map<std::string_view, const Declaration*> byIdentifier;
  std::unordered_map<std::string, std::vector<const Declaration*>> byExtension;

  Index() {
    for (const auto& declaration : declarations()) {
      byIdentifier.emplace(declaration.identifier, &declaration);
      for (const char* extension : declaration.extensions) byExtension[extension].push_back(&declaration);
    }
  }
};

const Index& index() {
  static const Index instance;
  return instance;
}

const Declaration* find(std::string_view identifier) {
  const auto& map = index().byIdentifier;
  auto it = map.find(identifier);
  return it == map.end() ? nullptr : it->second;
}

bool conformsTo(std::string_view identifier, std::string_view target, int depth = 0) {
  if (identifier == target) return true;
  if (depth > 32) return false;  // the table is acyclic; this only bounds a mistake
  const Declaration* declaration = find(identifier);
  if (!declaration) return false;
  return std::any_of(declaration->parents.begin(), declaration->parents.end(),
                     [&](const char* parent) { return conformsTo(parent, target, depth + 1); });
}

std::string asciiLowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

}  // namespace

bool UTType::isDeclared() const { return find(identifier_) != nullptr; }

bool UTType::conforms(const UTType& other) const { return conformsTo(identifier_, other.identifier_); }

std::vector<UTType> UTType::supertypes() const {
  std::vector<UTType> result;
  if (const Declaration* declaration = find(identifier_))
    for (const char* parent : declaration->parents) result.emplace_back(parent);
  return result;
}

std::vector<std::string> UTType::filenameExtensions() const {
  std::vector<std::string> result;
  if (const Declaration* declaration = find(identifier_))
    for (const char* extension : declaration->extensions) result.emplace_back(extension);
  return result;
}

std::optional<std::string> UTType::preferredFilenameExtension() const {
  const Declaration* declaration = find(identifier_);
  if (!declaration || declaration->extensions.empty()) return std::nullopt;
  return std::string(declaration->extensions.front());
}

std::optional<std::string> UTType::preferredMIMEType() const {
  const Declaration* declaration = find(identifier_);
  if (!declaration || !declaration->mimeType) return std::nullopt;
  return std::string(declaration->mimeType);
}

std::optional<UTType> UTType::fromFilenameExtension(std::string_view extension, const UTType& supertype) {
  const auto& map = index().byExtension;
  auto it = map.find(asciiLowercase(extension));
  if (it == map.end()) return std::nullopt;
  for (const Declaration* declaration : it->second)
    if (conformsTo(declaration->identifier, supertype.identifier_)) return UTType(declaration->identifier);
  return std::nullopt;
}

std::optional<UTType> UTType::fromMIMEType(std::string_view mimeType) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  for (const auto& declaration : declarations()) {
    if (!declaration.mimeType) continue;
    std::string_view candidate = declaration.mimeType;
    if (candidate.size() == mimeType.size() &&
        std::equal(candidate.begin(), candidate.end(), mimeType.begin(),
                   [&](char a, char b) { return lower(a) == lower(b); }))
      return UTType(declaration.identifier);
  }
  return std::nullopt;
}

std::optional<UTType> UTType::fromFilenameExtension(std::string_view extension) {
  return fromFilenameExtension(extension, data());
}

#define PELORA_SYSTEM_TYPE(name, identifier) \
  const UTType& UTType::name() {             \
    static const UTType type(identifier);    \
    return type;                             \
  }
PELORA_SYSTEM_TYPE(item, "public.item")
PELORA_SYSTEM_TYPE(content, "public.content")
PELORA_SYSTEM_TYPE(data, "public.data")
PELORA_SYSTEM_TYPE(directory, "public.directory")
PELORA_SYSTEM_TYPE(folder, "public.folder")
PELORA_SYSTEM_TYPE(package, "com.apple.package")
PELORA_SYSTEM_TYPE(symbolicLink, "public.symlink")
PELORA_SYSTEM_TYPE(url, "public.url")
PELORA_SYSTEM_TYPE(fileURL, "public.file-url")
PELORA_SYSTEM_TYPE(text, "public.text")
PELORA_SYSTEM_TYPE(plainText, "public.plain-text")
PELORA_SYSTEM_TYPE(xml, "public.xml")
PELORA_SYSTEM_TYPE(json, "public.json")
PELORA_SYSTEM_TYPE(image, "public.image")
PELORA_SYSTEM_TYPE(rawImage, "public.camera-raw-image")
PELORA_SYSTEM_TYPE(jpeg, "public.jpeg")
PELORA_SYSTEM_TYPE(heic, "public.heic")
PELORA_SYSTEM_TYPE(heif, "public.heif")
PELORA_SYSTEM_TYPE(png, "public.png")
PELORA_SYSTEM_TYPE(tiff, "public.tiff")
PELORA_SYSTEM_TYPE(movie, "public.movie")
PELORA_SYSTEM_TYPE(audio, "public.audio")
#undef PELORA_SYSTEM_TYPE

const UTType& UTType::xmp() {
  static const UTType type = fromFilenameExtension("xmp", data()).value_or(xml());
  return type;
}

}  // namespace pelora
