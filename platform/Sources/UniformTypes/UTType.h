// `UTType`: content types named by uniform type identifiers, with the
// conformance of each type to its parents and the filename extensions that
// map to it. The identifiers are the ones stored in databases and documents,
// written exactly as the platform that first stored them wrote them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelora {

class UTType {
 public:
  // Any text makes a type; an identifier missing from the table conforms
  // only to itself and has no extensions.
  explicit UTType(std::string identifier) : identifier_(std::move(identifier)) {}

  const std::string& identifier() const { return identifier_; }
  // Whether the table declares this identifier.
  bool isDeclared() const;
  // Reflexive and transitive conformance through the declared parents.
  bool conforms(const UTType& other) const;
  // Conformance to another type, never to itself.
  bool isSubtype(const UTType& other) const { return *this != other && conforms(other); }
  bool isSupertype(const UTType& other) const { return other.isSubtype(*this); }
  // The declared direct parents.
  std::vector<UTType> supertypes() const;
  // The extensions that map to this type, preferred first, as declared (lower case).
  std::vector<std::string> filenameExtensions() const;
  std::optional<std::string> preferredFilenameExtension() const;
  std::optional<std::string> preferredMIMEType() const;

  // The first declared type whose extensions hold `extension` (ASCII case
  // ignored) and that conforms to `supertype`; no value when none does.
  static std::optional<UTType> fromFilenameExtension(std::string_view extension, const UTType& supertype);
  static std::optional<UTType> fromFilenameExtension(std::string_view extension);
  // The first declared type whose MIME type is `mimeType` (ASCII case
  // ignored); no value when none is.
  static std::optional<UTType> fromMIMEType(std::string_view mimeType);

  // System types.
  static const UTType& item();             // public.item
  static const UTType& content();          // public.content
  static const UTType& data();             // public.data
  static const UTType& directory();        // public.directory
  static const UTType& folder();           // public.folder
  static const UTType& package();          // com.apple.package
  static const UTType& symbolicLink();     // public.symlink
  static const UTType& url();              // public.url
  static const UTType& fileURL();          // public.file-url
  static const UTType& text();             // public.text
  static const UTType& plainText();        // public.plain-text
  static const UTType& xml();              // public.xml
  static const UTType& json();             // public.json
  static const UTType& image();            // public.image
  static const UTType& rawImage();         // public.camera-raw-image
  static const UTType& jpeg();             // public.jpeg
  static const UTType& heic();             // public.heic
  static const UTType& heif();             // public.heif
  static const UTType& png();              // public.png
  static const UTType& tiff();             // public.tiff
  static const UTType& movie();            // public.movie
  static const UTType& audio();            // public.audio
  // The type of XMP sidecar files: the type registered for the extension
  // "xmp" under public.data, or public.xml when there is none. Made once.
  static const UTType& xmp();

  bool operator==(const UTType&) const = default;
  friend auto operator<=>(const UTType&, const UTType&) = default;

 private:
  std::string identifier_;
};

}  // namespace pelora

template <>
struct std::hash<pelora::UTType> {
  std::size_t operator()(const pelora::UTType& type) const noexcept {
    return std::hash<std::string>()(type.identifier());
  }
};
