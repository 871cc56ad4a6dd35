// `ImageType`: the content type of an image, held as the uniform type
// identifier of a type that conforms to public.image.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Coding/Coding.h"
#include "UniformTypes/UTType.h"

namespace pelora {

struct ImageType {
  std::string identifier;

  ImageType() = default;
  // Stores the text unchanged, without any test.
  explicit ImageType(std::string identifier) : identifier(std::move(identifier)) {}
  static ImageType fromRawValue(std::string identifier) { return ImageType(std::move(identifier)); }
  const std::string& rawValue() const { return identifier; }

  // Nothing for no type or one that is not a subtype of public.image.
  static std::optional<ImageType> fromContentType(const std::optional<UTType>& contentType);
  // The type of an extension, looked up under public.camera-raw-image when
  // `isRAW`, under public.image otherwise; nothing unless the type found is
  // a subtype of public.image.
  static std::optional<ImageType> fromFilenameExtension(std::string_view extension, bool isRAW);

  // The platform type of the identifier; an identifier the type table does
  // not declare gives a type that conforms only to itself, so it is neither
  // RAW nor DNG.
  UTType contentType() const { return UTType(identifier); }
  bool isRAW() const;
  bool isDNG() const;

  // Made once, on first use.
  static const ImageType& arw();
  static const ImageType& cr2();
  static const ImageType& cr3();
  static const ImageType& dng();
  static const ImageType& raf();
  static const ImageType& heic();
  static const ImageType& jpeg();
  static const ImageType& jpegxl();
  static const ImageType& tiff();
  static const ImageType& rawImage();

  // JSON: the bare identifier. Equality and hashing: the identifier, exactly.
  PELORA_SINGLE_VALUE(ImageType, identifier)
};

}  // namespace pelora
