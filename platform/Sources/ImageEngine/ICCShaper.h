// Internal to the engine: the conversion of an ICC source of matrix/curve
// form (what cameras, phones and most image files embed) into the working
// space as per-channel tables and one matrix. lcms2 evaluates such a
// profile's curves per pixel in float (a power or a table walk for each
// channel of each pixel, as its unoptimised float transforms must to keep
// values outside 0…1); the tables give the same values within
// kICCShaperTolerance at a fraction of the cost.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "ImageEngine/Kernel.h"

namespace pelora::engine {

// The largest difference, in linear working-space values, between the
// tables' result and lcms2's own transform over the unit cube, accepted
// when the tables are made: a fortieth of an 8-bit step at white, less
// in proportion below it.
inline constexpr float kICCShaperTolerance = 1e-4f;

class ICCShaper {
 public:
  // The tables for `profile` (a cmsHPROFILE of an RGB or grey space) whose
  // lcms2 transform into the working space on planar floats is `transform`
  // (a cmsHTRANSFORM). Null unless the profile is of matrix/curve form and
  // the tables agree with the transform within kICCShaperTolerance on a
  // lattice of the unit cube, so that any other profile keeps lcms2's
  // transform.
  static std::unique_ptr<const ICCShaper> make(void* profile, void* transform, bool gray);
  ~ICCShaper();
  ICCShaper(const ICCShaper&) = delete;
  ICCShaper& operator=(const ICCShaper&) = delete;

  // Converts the colour planes of `row` in place, as the transform would:
  // for grey sources the value in `row.r` becomes r, g and b.
  void apply(const PlanarRow& row) const;

  // Whether the channel's curve is the identity (no table), and whether the
  // matrix is the identity (skipped), for tests.
  bool linearCurve(int channel) const { return curves_[static_cast<std::size_t>(channel)].table.empty(); }
  bool identityMatrix() const { return identity_; }

 private:
  ICCShaper() = default;

  struct Curve {
    // table[i] = curve(i / kSteps) for i = 0…kSteps, and one more copy of
    // the last entry so that 1.0 interpolates without a test. Empty for an
    // identity curve.
    std::vector<float> table;
    void* toneCurve = nullptr;  // the profile's cmsToneCurve, for values outside 0…1
  };
  void applyCurve(const Curve& curve, float* values, std::size_t count) const;

  bool gray_ = false;
  std::array<Curve, 3> curves_;  // one for grey
  bool identity_ = false;
  std::array<float, 9> matrix_{};  // row-major; for grey, column 0 holds the white's r, g, b
};

}  // namespace pelora::engine
