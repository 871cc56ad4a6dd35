// How the system can decode one opened image file: whether it is a camera
// RAW file or a display-referred image, the pipeline inputs it offers in
// order of preference (each with the oriented size that decoder yields), and
// the camera-support list's entry of a RAW file's camera.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "CameraSupportClient/CameraList.h"
#include "ImageMetadata/PixelSize.h"
#include "ImageSourceReader/ImageSourceReader.h"
#include "PipelineModel/PipelineDocument.h"
#include "UniformTypes/UTType.h"

namespace pelora {

struct JPGImageType {
  UTType contentType;
  bool operator==(const JPGImageType&) const = default;
};

struct RAWImageType {
  UTType contentType;
  bool libRAWIsDNG = false;  // false when LibRaw did not identify the file
  std::optional<CameraList::CameraName> libRAWCameraName;  // only when LibRaw gave both names
  bool operator==(const RAWImageType&) const = default;
};

// A decoder's oriented size; absent when not asked or below 1 pixel a side.
struct CIImageInfo {
  std::optional<PixelSize> orientedNativeSize;
  bool operator==(const CIImageInfo&) const = default;
};
struct CIRAWImageInfo {
  std::optional<PixelSize> orientedNativeSize;
  bool operator==(const CIRAWImageInfo&) const = default;
};
struct LibRAWImageInfo {
  std::optional<PixelSize> orientedNativeSize;
  bool operator==(const LibRAWImageInfo&) const = default;
};

struct ImageSupport {
  struct JPGImage {
    JPGImageType jpgImageType;
    CIImageInfo ciImageInfo;
    bool operator==(const JPGImage&) const = default;
  };
  struct RAWImage {
    RAWImageType rawImageType;
    CIRAWImageInfo ciRAWImageInfo;
    LibRAWImageInfo libRAWImageInfo;
    // LibRaw's option first, then the system RAW decoder's, each when its
    // size is present.
    std::vector<PipelineOption> pipelineOptions() const;
    bool operator==(const RAWImage&) const = default;
  };
  std::variant<JPGImage, RAWImage> value;

  const JPGImage* jpg() const { return std::get_if<JPGImage>(&value); }
  const RAWImage* raw() const { return std::get_if<RAWImage>(&value); }
  bool operator==(const ImageSupport&) const = default;
};

struct CameraSupportResponse {
  ImageSupport imageSupport;
  std::vector<PipelineOption> pipelineOptions;  // most preferred first; may be empty
  std::optional<CameraList::Camera> camera;
  bool operator==(const CameraSupportResponse&) const = default;
};

// The file's name tells no kind of file; the text is the sentence a stored
// failure shows.
struct UnknownContentTypeError : std::exception {
  const char* what() const noexcept override {
    return "The file could not be read as an image: its kind is not known.";
  }
};
// Neither LibRaw nor the file's kind makes it an image.
struct InvalidImageError : std::exception {
  const char* what() const noexcept override { return "The file could not be read as an image: it is not an image file."; }
};

inline bool isLibRAWSupported(const CameraListService& list, const RAWImageType& type) {
  return list.isLibRAWSupported(type.libRAWIsDNG, type.libRAWCameraName);
}

// The content type of a file as the system reports it: FileError when the
// file cannot be inspected, nothing when its extension names no type.
std::optional<UTType> fileContentType(const URL& url);

// The client's operation on a list; reaches `NativeDomainClient` through the
// registry at each call. Logs under "CameraSupportClient". A file that LibRaw
// identifies but that no RAW decoder applies to, and whose type is an image
// type other than a camera-RAW one, is answered as a display image (`jpg`),
// so that a file the image codecs read always has a pipeline.
CameraSupportResponse getCameraSupport(const CameraListService& cameraList, const ImageSourceFileRef& file);

struct CameraSupportClient {
  std::function<CameraSupportResponse(const ImageSourceFileRef&)> getCameraSupport;

  static constexpr std::string_view dependencyName = "cameraSupportClient";
  // Loads the shipped list; a list that fails to load stops the program.
  static CameraSupportClient liveValue();
  static CameraSupportClient previewValue() { return liveValue(); }
  static CameraSupportClient testValue();
};

}  // namespace pelora
