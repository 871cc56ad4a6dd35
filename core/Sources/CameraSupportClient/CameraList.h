// The camera-support list: the cameras offered LibRaw-based decoding, named
// as LibRaw names them, each with the colour matrices the render service
// offers for it. Shipped with the program as "CameraList.json" (compiled in).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Coding/Coding.h"
#include "Coding/Hashing.h"
#include "Coding/UUID.h"

namespace pelora {

struct CameraList {
  // LibRaw's normalised make and model, compared exactly.
  struct CameraName {
    std::string make;
    std::string model;
    PELORA_RECORD(CameraName, make, model)
    // "<make> <model>".
    std::string description() const { return make + " " + model; }
    void hashInto(Hasher& h) const {
      h.combine(make);
      h.combine(model);
    }
  };

  enum class MatrixType { pelora, custom, dngConversion, dngOriginal, libraw, librawColorData };

  // A 3x3 matrix, row by row: `adobeMatrix` maps XYZ to camera RGB,
  // `peloraMatrix` camera RGB to sRGB.
  struct Matrix {
    UUID id;
    MatrixType type = MatrixType::custom;
    std::vector<double> values;
    PELORA_RECORD(Matrix, id, type, values)
  };

  struct Camera {
    CameraName libRAWCameraName;
    Matrix adobeMatrix;
    std::optional<Matrix> peloraMatrix;
    PELORA_RECORD(Camera, libRAWCameraName, adobeMatrix, peloraMatrix)
  };

  struct Corpus {
    std::string name;
    std::optional<std::string> version;
    PELORA_RECORD(Corpus, name, version)
  };

  std::optional<std::int64_t> version;
  std::string libRAWVersion;
  std::vector<Camera> cameras;
  std::vector<Corpus> corpora;
  PELORA_RECORD(CameraList, version, libRAWVersion, cameras, corpora)
};
PELORA_ENUM_TEXTS(CameraList::MatrixType, {pelora, "pelora"}, {custom, "custom"}, {dngConversion, "dngConversion"},
                  {dngOriginal, "dngOriginal"}, {libraw, "libraw"}, {librawColorData, "librawColorData"})

struct CameraNameHash {
  std::size_t operator()(const CameraList::CameraName& name) const {
    Hasher h;
    name.hashInto(h);
    return h.finalize();
  }
};

class CameraListService {
 public:
  // The list shipped with the program. Throws the decoding error.
  static CameraListService load();
  // A list from JSON text; throws DecodingError.
  static CameraListService fromJSON(std::string_view json);

  const CameraList& cameraList() const { return cameraList_; }
  // One entry per name: the last camera in the list bearing it.
  const std::unordered_map<CameraList::CameraName, CameraList::Camera, CameraNameHash>& librawCameraNameLookup() const {
    return lookup_;
  }

  std::optional<CameraList::Camera> camera(const CameraList::CameraName& name) const;
  // True for a DNG; false without a camera name; else whether the name is listed.
  bool isLibRAWSupported(bool libRAWIsDNG, const std::optional<CameraList::CameraName>& name) const;

 private:
  CameraList cameraList_;
  std::unordered_map<CameraList::CameraName, CameraList::Camera, CameraNameHash> lookup_;
};

// The compiled-in text of "CameraList.json".
std::string_view cameraListJSON();

}  // namespace pelora
