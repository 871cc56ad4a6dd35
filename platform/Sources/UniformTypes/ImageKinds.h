// The kinds of image file Pelora knows, in one table: each kind's type
// identifier and parents, its filename extensions and MIME type, the first
// bytes that show it, the reader that decodes it (none for a kind Pelora
// knows but does not read) and its name in the sentences a photographer
// reads. The type table declares its image types from these rows; the image
// reader tells files apart by their signatures; the metadata reader, the
// import and the folder index take what they read from the rows' readers;
// and every sentence that names a kind takes its name here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pelora {

// What decodes the files of a kind: one of the image readers, or a RAW
// decoder (LibRaw, with exiv2 for the metadata).
enum class ImageDecoder { none, jpeg, png, tiff, heif, raw };

struct ImageKind {
  const char* identifier;
  std::vector<const char*> parents;
  std::vector<const char*> extensions;  // lower case, preferred first
  const char* mimeType = nullptr;
  // The kind's name in sentences ("JPEG", "OpenEXR"), and the article the
  // name takes; no name for the RAW kinds, which sentences call RAW files.
  // What a file of the kind is called after its name is `noun`.
  const char* name = nullptr;
  const char* article = "a";
  ImageDecoder decoder = ImageDecoder::none;
  // Whether a file's first bytes show this kind. None for a kind told by
  // its name alone: an MPO's bytes are a JPEG's (its first picture), HEIC's
  // are HEIF's, and RAW formats share TIFF's or have their own.
  bool (*signature)(std::string_view head) = nullptr;
  // "image", or "document" for the kinds an editor or a layout program
  // keeps its work in (PDF, GIMP's, Krita's).
  const char* noun = "image";

  bool isRead() const { return decoder != ImageDecoder::none; }
  // "a JPEG image", "an SVG image", "a PDF document".
  std::string phrase() const;
};

// How many of a file's first bytes the signatures look at.
inline constexpr std::size_t kImageSignatureBytes = 4096;

// Every image kind, in the order the type table declares them: an extension
// maps to the first kind that lists it.
const std::vector<ImageKind>& imageKinds();

// The first kind whose signature `head`, a file's first bytes (up to
// kImageSignatureBytes), shows; nullptr when none does.
const ImageKind* imageKindOfBytes(std::string_view head);

// The kind declared under a type identifier; nullptr for any other type.
const ImageKind* imageKindOfType(std::string_view identifier);

// The names of the kinds that are read and that their first bytes show, in
// the table's order, as a sentence lists them after a verb, with the first
// name's article: "a JPEG, PNG, TIFF, HEIF or AVIF".
const std::string& readImageKindNames();

// The brands an ISO base media file names in the `ftyp` box it begins with:
// the major brand, then the compatible ones. None for any other file.
std::vector<std::string_view> isoMediaBrands(std::string_view head);

// Whether a file's first bytes read as text: no NUL and no control character
// but the white space of text files (bytes from 0x80 on may be UTF-8 or
// another encoding). Every binary image format has some in its first bytes.
bool holdsText(std::string_view head);

}  // namespace pelora
