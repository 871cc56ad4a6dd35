// Lens-correction steps of a DNG opcode list as values: the decoded
// parameters of the opcodes the renderer applies (fisheye, rectilinear and
// second-form rectilinear warps, radial vignette, gain map) and markers that
// keep the identity of opcodes it does not apply. Lists of instructions are
// stored as JSON with a photo's lens corrections, so the coded form is a file
// format: {"<case>": {"_0": <payload>}}.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "Coding/Hashing.h"

namespace pelora {

// A point or centre in the DNG's relative coordinates (0…1 across the image).
struct DNGInstructionPoint {
  double x = 0;
  double y = 0;
  PELORA_RECORD(DNGInstructionPoint, x, y)
};

// Counts of coefficients are not checked when a value is built or decoded: a
// value may hold fewer coefficients than its planes need. Every operation
// below reads only coefficients that exist.

struct FisheyeInstruction {
  PELORA_PAYLOAD_CASE("fisheye")
  std::vector<std::vector<double>> coefficientSets;  // per plane: kr0, kr1, kr2, kr3
  DNGInstructionPoint imageCenter;
  PELORA_RECORD(FisheyeInstruction, coefficientSets, imageCenter)

  // Over the sets holding at least four values: max(|kr0 − 1|, |kr1|, |kr2|, |kr3|); 0 with none.
  double maximumDeviationFromIdentity() const;
  bool isNearIdentity(double tolerance) const { return maximumDeviationFromIdentity() < tolerance; }
  // The point the output point `p` is taken from (first set; relative units,
  // no normalisation): r = |p − c|, θ = atan r,
  // s = (kr0 θ + kr1 θ³ + kr2 θ⁵ + kr3 θ⁷) / r, result c + s (p − c).
  // `p` itself when r ≤ 1e-10, with no sets, or a first set of fewer than four values.
  DNGInstructionPoint warpedPoint(DNGInstructionPoint p) const;
};

struct Rectilinear1Instruction {
  PELORA_PAYLOAD_CASE("rectilinear1")
  std::uint32_t mapPlanes = 0;
  std::vector<double> coefficients;  // six per plane: kr0, kr1, kr2, kr3, kt0, kt1
  DNGInstructionPoint imageCenter;
  PELORA_RECORD(Rectilinear1Instruction, mapPlanes, coefficients, imageCenter)

  // Over planes p < mapPlanes whose six values exist: the largest of
  // |kr0 − 1|, |kr1|, |kr2|, |kr3|, |kt0|, |kt1|; 0 with none.
  double maximumDeviationFromIdentity() const;
  bool isNearIdentity(double tolerance) const { return maximumDeviationFromIdentity() < tolerance; }
  // Plane 0, d = p − c, r² = dx² + dy², f = kr0 + kr1 r² + kr2 r⁴ + kr3 r⁶:
  //   x' = cx + f dx + 2 kt0 dx dy + kt1 (r² + 2dx²)
  //   y' = cy + f dy + kt0 (r² + 2dy²) + 2 kt1 dx dy
  // (the DNG format's tangential terms, as in Brown's model: kt0 pairs with
  // 2 dx dy on x and with r² + 2dy² on y)
  // `p` itself when fewer than six coefficients exist.
  DNGInstructionPoint warpedPoint(DNGInstructionPoint p) const;
};

struct Rectilinear2Instruction {
  PELORA_PAYLOAD_CASE("rectilinear2")
  std::uint32_t mapPlanes = 0;
  // Nineteen per plane: kr0…kr14, kt0, kt1, valid-range minimum and maximum.
  std::vector<double> coefficients;
  DNGInstructionPoint imageCenter;
  bool useReciprocal = false;
  PELORA_RECORD(Rectilinear2Instruction, mapPlanes, coefficients, imageCenter, useReciprocal)

  // Over planes whose nineteen values exist: the largest of |kr0 − 1|,
  // |kr1|…|kr14|, |kt0|, |kt1| (the valid range does not count).
  double maximumDeviationFromIdentity() const;
  bool isNearIdentity(double tolerance) const { return maximumDeviationFromIdentity() < tolerance; }
};

struct VignetteRadialInstruction {
  PELORA_PAYLOAD_CASE("vignetteRadial")
  std::vector<double> coefficients;  // k0…k4
  DNGInstructionPoint center;
  PELORA_RECORD(VignetteRadialInstruction, coefficients, center)

  // The largest |k| over every coefficient; 0 with none.
  double maximumCoefficientMagnitude() const;
  bool isNearIdentity(double tolerance) const { return maximumCoefficientMagnitude() < tolerance; }
  // 1 + k0 r² + k1 r⁴ + k2 r⁶ + k3 r⁸ + k4 r¹⁰; missing coefficients count as 0.
  double gain(double radius) const;
};

struct GainMapInstruction {
  PELORA_PAYLOAD_CASE("gainMap")
  std::uint32_t top = 0, left = 0, bottom = 0, right = 0;
  std::uint32_t plane = 0, planes = 0;
  std::uint32_t rowPitch = 0, colPitch = 0;
  std::uint32_t mapPointsV = 0, mapPointsH = 0;
  double mapSpacingV = 0, mapSpacingH = 0, mapOriginV = 0, mapOriginH = 0;
  std::uint32_t mapPlanes = 0;
  std::vector<float> gainValues;  // planes innermost, then columns, then rows
  PELORA_RECORD(GainMapInstruction, top, left, bottom, right, plane, planes, rowPitch, colPitch, mapPointsV,
                mapPointsH, mapSpacingV, mapSpacingH, mapOriginV, mapOriginH, mapPlanes, gainValues)
};

struct UnknownOpcodeInstruction {
  PELORA_PAYLOAD_CASE("unknown")
  std::uint32_t id = 0;
  PELORA_RECORD(UnknownOpcodeInstruction, id)
  std::string description() const;
};

struct UnsupportedOpcodeInstruction {
  PELORA_PAYLOAD_CASE("unsupported")
  std::uint32_t id = 0;
  std::string name;
  PELORA_RECORD(UnsupportedOpcodeInstruction, id, name)
  std::string description() const;
};

// The case key is "unparseable"; the record keeps its historic spelling.
struct UnparsableOpcodeInstruction {
  PELORA_PAYLOAD_CASE("unparseable")
  std::uint32_t id = 0;
  std::string name;
  std::optional<std::string> error;  // what did not fit, when known
  PELORA_RECORD(UnparsableOpcodeInstruction, id, name, error)
  std::string description() const;
};

struct DNGOpcodeInstruction {
  // The order is the case index used in hashing.
  using Value = std::variant<FisheyeInstruction, Rectilinear1Instruction, Rectilinear2Instruction,
                             VignetteRadialInstruction, GainMapInstruction, UnknownOpcodeInstruction,
                             UnsupportedOpcodeInstruction, UnparsableOpcodeInstruction>;
  Value value;

  template <class T>
    requires std::is_constructible_v<Value, T>
  DNGOpcodeInstruction(T payload) : value(std::move(payload)) {}  // NOLINT: every payload converts
  DNGOpcodeInstruction() : value(UnknownOpcodeInstruction{}) {}
  // Lists of instructions travel with every photo's lens corrections:
  // copying, moving and destroying one compile once, in the source.
  DNGOpcodeInstruction(const DNGOpcodeInstruction&);
  DNGOpcodeInstruction(DNGOpcodeInstruction&&) noexcept;
  DNGOpcodeInstruction& operator=(const DNGOpcodeInstruction&);
  DNGOpcodeInstruction& operator=(DNGOpcodeInstruction&&) noexcept;
  ~DNGOpcodeInstruction();

  template <class T>
  const T* get() const {
    return std::get_if<T>(&value);
  }
  std::string description() const;

  friend bool operator==(const DNGOpcodeInstruction&, const DNGOpcodeInstruction&);
  template <class H>
  void hashInto(H& hasher) const {
    hasher.combine(value);
  }
};

template <>
struct Codable<DNGOpcodeInstruction> {
  static void encode(Encoder& e, const DNGOpcodeInstruction& v);
  static DNGOpcodeInstruction decode(const Decoder& d);
};

// Parameter records of opcodes that are named but not applied; only their
// description texts are used.
struct DNGVignetteRectilinearParams {
  std::vector<double> coefficients;
  DNGInstructionPoint center;
  std::string description() const;
};
struct DNGTrimBoundsParams {
  DNGInstructionPoint topLeft, bottomRight;
  std::string description() const;
};
struct DNGDeltaPerRowParams {
  DNGInstructionPoint topLeft, bottomRight;
  std::uint32_t mapPlanes = 0;
  std::vector<float> deltaValues;
  std::string description() const;
};
struct DNGDeltaPerColumnParams {
  DNGInstructionPoint topLeft, bottomRight;
  std::uint32_t mapPlanes = 0;
  std::vector<float> deltaValues;
  std::string description() const;
};
struct DNGMapTableParams {
  DNGInstructionPoint topLeft, bottomRight;
  std::uint32_t mapPlanes = 0;
  std::vector<std::uint16_t> tableValues;  // 65536 per plane
  std::string description() const;
};
struct DNGMapPolynomialParams {
  DNGInstructionPoint topLeft, bottomRight;
  std::uint32_t mapPlanes = 0;
  std::uint32_t degree = 0;
  std::vector<double> coefficients;
  std::string description() const;
};

// A double as its shortest text that reads back as the same value, always
// with a fraction or an exponent: 1.0, 0.25, 1e-05, 1.5e+20, nan, -inf.
std::string formatDNGDouble(double value);

}  // namespace pelora
