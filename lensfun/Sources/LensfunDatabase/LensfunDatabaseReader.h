// Finds the database camera and lens that a photo's free-text names belong
// to, by score. Names are cut into lower-cased tokens ("FE 24-70mm F2.8 GM
// II" → 2.8, 24, 70, fe, gm, ii) compared as sorted multisets (a Dice
// coefficient in per cent, +15 when every searched token occurs); a lens
// adds evidence from the crop factor, the focal range and aperture written
// in its name, and the maker, and must beat a threshold. Pure: reads no
// files, changes nothing; logs at debug level (subsystem "Lensfun").
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LensfunDatabase/LensfunDatabase.h"

namespace pelora {

struct LensSearchParameters {
  std::string lensModel;
  std::optional<std::string> lensMake;
  std::optional<std::string> lensModelAlt;  // tried when `lensModel` finds nothing
  std::optional<std::string> cameraMount;
  std::optional<std::string> cameraMake;
  std::optional<std::string> cameraModel;
  bool operator==(const LensSearchParameters&) const = default;
};

struct CameraSearchParameters {
  std::string model;
  std::optional<std::string> make;
  bool operator==(const CameraSearchParameters&) const = default;
};

struct CameraLookupResult {
  LensfunCameraInfo camera;
  float confidence = 0;  // min(score / 200, 1)
  std::string source = "database_fuzzy";
  bool operator==(const CameraLookupResult&) const = default;
};

// The pieces of the scoring, for callers and tests.
namespace LensfunMatching {
// Lower-cased tokens in code-point order: runs of letters, numeric
// characters and "."; "[A]", "[C]", "[S]" read as Art, Contemporary,
// Sports; "50.0" → "50", "70mm" → "70", "f2.8" → "2.8".
std::vector<std::string> tokens(std::string_view text);
// 0…115: ⌊common ÷ ((nA + nB) ÷ 2) × 100⌋, +15 when every searched token
// occurs; 0 when `everyTokenRequired` and one is missing.
int nameScore(const std::vector<std::string>& searched, const std::vector<std::string>& candidate,
              bool everyTokenRequired);
int nameScore(std::string_view searched, std::string_view candidate, bool everyTokenRequired);
// "24-70mm" → (24, 70), "50mm" → (50, 50).
std::optional<std::pair<float, float>> focalRange(std::string_view name);
// "f/2.8", "/F4", "mmF1.8", " F2.8".
std::optional<float> aperture(std::string_view name);
// The maker a lens name starts with ("Sigma 35mm …" → "Sigma").
std::optional<std::string> makerOfLensModel(std::string_view model);
}  // namespace LensfunMatching

class LensfunDatabaseReader {
 public:
  // Keeps the database (shared by copies of the reader) and computes each
  // lens's tokens, focal range and aperture once.
  explicit LensfunDatabaseReader(LensfunDatabase database);
  explicit LensfunDatabaseReader(std::shared_ptr<const LensfunDatabase> database);

  const LensfunDatabase& database() const { return *database_; }

  std::optional<CameraLookupResult> findCamera(std::string_view model, const std::optional<std::string>& make) const;
  // One search, then one with `lensModelAlt` in place of `lensModel` when
  // the first finds nothing.
  std::optional<LensfunLensInfo> findLensInfo(const LensSearchParameters& parameters) const;
  std::optional<Lens> findLens(const LensSearchParameters& parameters) const;
  // Exactly that key; no fuzzy matching.
  std::optional<Lens> lookupLens(const LensID& id) const;

  struct LensFacts;

 private:
  std::optional<std::size_t> searchOnce(const LensSearchParameters& parameters) const;

  std::shared_ptr<const LensfunDatabase> database_;
  std::shared_ptr<const std::vector<LensFacts>> facts_;
};

}  // namespace pelora
