// The Lensfun lens database read from the `.xml` files of one folder: every
// lens with its calibrations, an index by `LensID`, every camera, and which
// lens mounts fit which. Loaded once, immutable afterwards.
#pragma once

#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "LensfunDatabase/LensfunRecords.h"

namespace pelora {

// A number as the database writes it: C-locale floating-point syntax
// (decimal or hexadecimal), the whole text, no leading white space. "inf",
// "nan" and values beyond float range are unreadable: a non-finite
// coefficient would give NaN pixels and a record that cannot be stored.
std::optional<float> readLensfunNumber(std::string_view text);

struct LensfunDatabase {
  std::vector<LensfunLensInfo> lenses;
  // The first lens of each identifier; a later lens with the same maker,
  // model and crop factor stays in `lenses` only.
  std::unordered_map<LensID, LensfunLensInfo, LensIDHash> lensesById;
  std::vector<LensfunCameraInfo> cameras;
  std::map<std::string, std::vector<std::string>> mountCompatibility;

  // One file was not well-formed XML.
  struct FailedToParseError : std::exception {
    const char* what() const noexcept override { return "LensfunDatabase.FailedToParseError"; }
  };

  // Reads every file of `folder` (not recursive) whose extension is exactly
  // "xml", in byte order of their names so that every machine builds the
  // same database. Throws std::filesystem::filesystem_error when the folder
  // cannot be listed or a file cannot be read, FailedToParseError for the
  // first malformed file; never returns a partial database. No external
  // entity is ever loaded.
  static LensfunDatabase load(const std::filesystem::path& folder);

  // Appends one file's records (as `load` does for each file) and indexes
  // them; throws FailedToParseError for malformed XML.
  void addDocument(std::string_view xml);

  // "LensfunDatabase 2 lenses, 1 cameras".
  std::string description() const;
};

// The event handler for one document: element starts, text runs and element
// ends, in document order. Exposed for the loader and its tests.
class LensfunXMLDelegate {
 public:
  using Attributes = std::vector<std::pair<std::string_view, std::string_view>>;

  void didStartElement(std::string_view name, const Attributes& attributes);
  void foundCharacters(std::string_view text);
  void didEndElement(std::string_view name);

  std::vector<LensfunLensInfo> lenses;
  std::vector<LensfunCameraInfo> cameras;
  std::map<std::string, std::vector<std::string>> mountCompatibility;

 private:
  std::string currentElement_;
  std::string currentMaker_;
  std::string currentModel_;
  std::vector<std::string> currentModelVariants_;
  std::string currentMount_;
  std::vector<std::string> currentMounts_;
  float currentCropFactor_ = 1.0f;
  float currentCenterX_ = 0, currentCenterY_ = 0;
  float currentAspectRatio_ = 1.5f;
  std::vector<LensfunCalibration> calibrations_;
  bool isParsingCamera_ = false;
  bool insideLensOrCamera_ = false;
  std::string currentMountDefName_;
  std::vector<std::string> currentMountDefCompats_;
};

}  // namespace pelora
