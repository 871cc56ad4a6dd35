/*
 * Resolves image types through the uniform type table and tells whether one is RAW or DNG. A
 * lookup by extension ends in the content-type check, so both ways refuse anything outside
 * public.image. The named constants are accessors generated by two macros on top of these lookups.
 */
#include "ImageMetadata/ImageType.h"

#include <cstdio>
#include <cstdlib>

namespace pelora {

std::optional<ImageType> ImageType::fromContentType(const std::optional<UTType>& contentType) {
  if (!contentType || !contentType->isSubtype(UTType::image())) return std::nullopt;
  return ImageType(contentType->identifier());
}

std::optional<ImageType> ImageType::fromFilenameExtension(std::string_view extension, bool isRAW) {
  // The flag only picks the parent type for the lookup; the check afterwards is against
  // public.image either way.
  return fromContentType(UTType::fromFilenameExtension(extension, isRAW ? UTType::rawImage() : UTType::image()));
}

bool ImageType::isRAW() const { return contentType().isSubtype(UTType::rawImage()); }

bool ImageType::isDNG() const {
  // Looked up on the first call and kept for the life of the process. If the table has no such
  // type, isDNG() is false for every image.
  static const std::optional<UTType> dngType = UTType::fromFilenameExtension("dng", UTType::data());
  return dngType && contentType().conforms(*dngType);
}

namespace {
// A constant that does not resolve to an image type is a broken type table:
// nothing sensible can follow, so the program stops.
ImageType requireImageType(std::optional<ImageType> type, const char* name) {
  // The name is printed so that the log tells which constant failed.
  if (!type) {
    std::fprintf(stderr, "The type table has no image type for %s\n", name);
    std::abort();
  }
  return *type;
}
}  // namespace

// The static sits inside the accessor, so a constant nobody asks for is not looked up and cannot
// stop the program. #name turns the accessor's name into the text for the message.
#define PELORA_RAW_IMAGE_TYPE(name, extension)                                                               \
  const ImageType& ImageType::name() {                                                                      \
    static const ImageType type = requireImageType(fromFilenameExtension(extension, true), #name);        \
    return type;                                                                                            \
  }
// The utType expression is pasted into the static's initialiser and so evaluated on the first call
// only.
#define PELORA_SYSTEM_IMAGE_TYPE(name, utType)                                                              \
  const ImageType& ImageType::name() {                                                                      \
    static const ImageType type = requireImageType(fromContentType(utType), #name);                        \
    return type;                                                                                            \
  }

// Each line needs a matching declaration in the class. The JPEG XL constant is given by
// identifier, so the table must declare that identifier as an image type or its first use aborts.
PELORA_RAW_IMAGE_TYPE(arw, "ARW")
PELORA_RAW_IMAGE_TYPE(cr2, "CR2")
PELORA_RAW_IMAGE_TYPE(cr3, "CR3")
PELORA_RAW_IMAGE_TYPE(dng, "DNG")
PELORA_RAW_IMAGE_TYPE(raf, "RAF")
PELORA_SYSTEM_IMAGE_TYPE(heic, UTType::heic())
PELORA_SYSTEM_IMAGE_TYPE(jpeg, UTType::jpeg())
PELORA_SYSTEM_IMAGE_TYPE(jpegxl, UTType("public.jpeg-xl"))
PELORA_SYSTEM_IMAGE_TYPE(tiff, UTType::tiff())
PELORA_SYSTEM_IMAGE_TYPE(rawImage, UTType::rawImage())

}  // namespace pelora
