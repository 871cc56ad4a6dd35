// The one value through which the rest of the system uses the Lensfun
// database: the loaded database, lens and camera matching over it, the
// capture-metadata reader, the correction parameters for a shot, and the
// correction renderer; and the whole road from an image file to a corrected
// image.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "ExifTool/ExifToolBackend.h"
#include "ImageEngine/Image.h"
#include "LensfunDatabase/LensfunDatabaseReader.h"
#include "LensfunMetadata/LensfunMetadata.h"
#include "LensfunRenderer/LensfunRenderer.h"

namespace pelora {

// No database lens matches the photo's lens.
struct FailedToFindLensError : std::exception {
  FailedToFindLensError(std::string lensModel, std::optional<std::string> lensMake);
  std::string lensModel;
  std::optional<std::string> lensMake;
  // "No lens found in database for: Sigma 35mm F1.4 DG HSM" (make, blank,
  // model; the model alone without a make).
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

class Lensfun {
 public:
  // The image file did not load, or yielded no lens metadata.
  struct FailedToReadImageError : std::exception {
    const char* what() const noexcept override { return "Lensfun.FailedToReadImageError"; }
  };

  // A lens and the parameters computed for it.
  struct Correction {
    Lens lens;
    LensfunRenderParameters parameters;
    bool operator==(const Correction&) const = default;
  };

  // Loads the database of `databaseFolder` (an empty folder gives an empty
  // database), then makes the renderer; their errors pass through. Metadata
  // is read through `exiftool` (the shared stay-open runner by default).
  static Lensfun create(const std::filesystem::path& databaseFolder, std::shared_ptr<ExifToolBackend> exiftool = nullptr);
  Lensfun(LensfunDatabase database, LensfunRenderer renderer, std::shared_ptr<ExifToolBackend> exiftool = nullptr);

  const LensfunDatabase& database() const { return databaseReader_.database(); }
  const LensfunDatabaseReader& databaseReader() const { return databaseReader_; }
  const LensfunMetadataReader& metadataReader() const { return metadataReader_; }
  const LensfunRenderer& renderer() const { return renderer_; }

  std::optional<LensfunMetadata> readMetadata(const std::filesystem::path& file) const;
  std::optional<LensfunMetadata> lensfunMetadata(const CaptureMetadata& capture) const;

  std::optional<CameraLookupResult> findCamera(std::string_view model, const std::optional<std::string>& make) const;
  std::optional<Lens> findLens(const LensSearchParameters& parameters) const;
  std::optional<Lens> lookupLens(const LensID& id) const;

  // The lens of the metadata with its parameters for the metadata's own
  // image size; nothing when no lens matches.
  std::optional<Correction> findCorrection(const LensfunMetadata& metadata) const;
  // Nothing also for a file without lens metadata.
  std::optional<Correction> findCorrection(const std::filesystem::path& file) const;

  LensfunRenderParameters renderParameters(std::int64_t imageWidth, std::int64_t imageHeight, const Lens& lens,
                                           const LensfunMetadata& metadata) const;

  // Reads the file with readImageFile and its metadata, then corrects it.
  // Throws FailedToReadImageError, FailedToFindLensError, and the metadata
  // reader's and renderer's errors.
  ImagePtr apply(const std::filesystem::path& file, const LensfunRenderOptions& options) const;
  // Corrects for the size of `image` (its extent's sides with the fraction
  // dropped). Throws FailedToFindLensError and the renderer's errors.
  ImagePtr apply(const ImagePtr& image, const LensfunMetadata& metadata, const LensfunRenderOptions& options) const;
  ImagePtr render(const ImagePtr& image, const LensfunRenderParameters& parameters,
                  const LensfunRenderOptions& options) const;

 private:
  LensfunDatabaseReader databaseReader_;
  LensfunMetadataReader metadataReader_;
  LensfunRenderer renderer_;
};

}  // namespace pelora
