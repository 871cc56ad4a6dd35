/*
 * Joins lens matching, metadata reading and rendering into one path from a photo to a corrected
 * image. Metadata yields search parameters, findLens picks the lens, renderParameters combines
 * that lens with the shot and the image size, and the renderer does the pixel work. The
 * findCorrection overloads stop before rendering and report a missing lens as nullopt, while the
 * apply overloads run to the end and throw for it. The remaining methods mostly forward to the
 * member that does the work.
 */
#include "Lensfun/Lensfun.h"

#include <cmath>

#include "ImageEngine/ImageFile.h"

namespace pelora {

FailedToFindLensError::FailedToFindLensError(std::string lensModel, std::optional<std::string> lensMake)
    : lensModel(std::move(lensModel)), lensMake(std::move(lensMake)) {
  // The parameters of the same names have been moved from by now, so this-> is needed to read the
  // members. Building the text here lets what() hand out a pointer without allocating.
  text_ = "No lens found in database for: " + (this->lensMake ? *this->lensMake + " " : "") + this->lensModel;
}

Lensfun Lensfun::create(const std::filesystem::path& databaseFolder, std::shared_ptr<ExifToolBackend> exiftool) {
  auto database = LensfunDatabase::load(databaseFolder);
  return Lensfun(std::move(database), LensfunRenderer(), std::move(exiftool));
}

// Members are initialised in the order the class declares them, so databaseReader_ must stay
// declared before metadataReader_, whose constructor receives it.
Lensfun::Lensfun(LensfunDatabase database, LensfunRenderer renderer, std::shared_ptr<ExifToolBackend> exiftool)
    : databaseReader_(std::move(database)),
      metadataReader_(databaseReader_, std::move(exiftool)),
      renderer_(std::move(renderer)) {}

std::optional<LensfunMetadata> Lensfun::readMetadata(const std::filesystem::path& file) const {
  return metadataReader_.read(file.string());
}

std::optional<LensfunMetadata> Lensfun::lensfunMetadata(const CaptureMetadata& capture) const {
  return metadataReader_.metadata(capture);
}

std::optional<CameraLookupResult> Lensfun::findCamera(std::string_view model,
                                                      const std::optional<std::string>& make) const {
  return databaseReader_.findCamera(model, make);
}

std::optional<Lens> Lensfun::findLens(const LensSearchParameters& parameters) const {
  return databaseReader_.findLens(parameters);
}

std::optional<Lens> Lensfun::lookupLens(const LensID& id) const { return databaseReader_.lookupLens(id); }

std::optional<Lensfun::Correction> Lensfun::findCorrection(const LensfunMetadata& metadata) const {
  auto lens = findLens(metadata.lensSearchParameters());
  if (!lens) return std::nullopt;
  // Computed before the lens is moved into the result, since it still reads the lens.
  auto parameters = renderParameters(metadata.imageWidth, metadata.imageHeight, *lens, metadata);
  return Correction{std::move(*lens), std::move(parameters)};
}

std::optional<Lensfun::Correction> Lensfun::findCorrection(const std::filesystem::path& file) const {
  auto metadata = readMetadata(file);
  if (!metadata) return std::nullopt;
  return findCorrection(*metadata);
}

LensfunRenderParameters Lensfun::renderParameters(std::int64_t imageWidth, std::int64_t imageHeight, const Lens& lens,
                                                  const LensfunMetadata& metadata) const {
  // Only the crop factor, focal length, aperture and focus distance come from the metadata. The
  // size is the caller's, so apply can pass the real extent even where the metadata records
  // another.
  return LensfunRenderParameters::forShot(lens, imageWidth, imageHeight, metadata.cropFactor, metadata.focalLength,
                                          metadata.aperture, metadata.focusDistance);
}

ImagePtr Lensfun::apply(const std::filesystem::path& file, const LensfunRenderOptions& options) const {
  auto image = readImageFile(file);
  if (!image) throw FailedToReadImageError();
  auto metadata = readMetadata(file);
  if (!metadata) throw FailedToReadImageError();
  return apply(image, *metadata, options);
}

ImagePtr Lensfun::apply(const ImagePtr& image, const LensfunMetadata& metadata,
                        const LensfunRenderOptions& options) const {
  // The lens is looked up before the image is checked, so a null image with an unmatched lens
  // reports the lens.
  auto lens = findLens(metadata.lensSearchParameters());
  if (!lens) throw FailedToFindLensError(metadata.lensModel, metadata.lensMake);
  // An extent no whole-number size describes is the renderer's to refuse.
  if (!image) throw LensfunRenderer::FailedToCreateInputTextureError();
  const Rect extent = image->extent();
  // The negated comparisons also catch NaN sides, which a plain >= would let through. Bounding the
  // sides here keeps the casts below defined. A side of kMaximumSide + 0.5 still passes, because
  // it truncates to kMaximumSide.
  if (extent.isInfinite() || !(extent.width < LensfunRenderer::kMaximumSide + 1) ||
      !(extent.height < LensfunRenderer::kMaximumSide + 1))
    throw LensfunRenderer::FailedToCreateInputTextureError();
  const auto width = static_cast<std::int64_t>(std::trunc(extent.width));
  const auto height = static_cast<std::int64_t>(std::trunc(extent.height));
  return renderer_.render(image, renderParameters(width, height, *lens, metadata), options);
}

ImagePtr Lensfun::render(const ImagePtr& image, const LensfunRenderParameters& parameters,
                         const LensfunRenderOptions& options) const {
  return renderer_.render(image, parameters, options);
}

}  // namespace pelora
