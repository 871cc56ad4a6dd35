/*
 * Renders decoded DNG opcode instructions as readable text and evaluates their lens corrections:
 * warped points, vignette gain, and the size of the coefficients.
 * DNGOpcodeInstruction::description visits the variant and either formats the payload on the spot
 * or hands over to the payload's own description. Floating-point numbers in the text pass through
 * formatDNGDouble, so they look alike everywhere. Coefficient arrays may hold fewer values than
 * the plane count claims, so the code bounds its reads by the actual size.
 */
#include "DNGOpcodeReader/DNGOpcodeInstruction.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace pelora {

// Defaulted here rather than in the class, so these members are compiled once, in this file.
DNGOpcodeInstruction::DNGOpcodeInstruction(const DNGOpcodeInstruction&) = default;
DNGOpcodeInstruction::DNGOpcodeInstruction(DNGOpcodeInstruction&&) noexcept = default;
DNGOpcodeInstruction& DNGOpcodeInstruction::operator=(const DNGOpcodeInstruction&) = default;
DNGOpcodeInstruction& DNGOpcodeInstruction::operator=(DNGOpcodeInstruction&&) noexcept = default;
DNGOpcodeInstruction::~DNGOpcodeInstruction() = default;
bool operator==(const DNGOpcodeInstruction&, const DNGOpcodeInstruction&) = default;

// Writes the shortest digits that read back as the same value. Decimal exponents from -4 to 15
// give plain notation with at least one decimal, others the exponent form: 5 gives "5.0", 1e16
// gives "1e+16" and 0.00001 gives "1e-05".
std::string formatDNGDouble(double value) {
  // NaN and the infinities must leave early: their text has no exponent to split at below.
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // The longest result has 24 characters: a sign, 17 digits, a point and an exponent such as
  // "e-308". The conversion therefore cannot run out of room, and its error code can be ignored.
  char buffer[64];
  // Shortest round-trip digits in scientific form: "d.ddde±XX".
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  (void)ec;
  std::string text(buffer, end);
  const auto ePos = text.find('e');
  std::string mantissa = text.substr(0, ePos);
  const int exponent = std::atoi(text.c_str() + ePos + 1);
  // The sign is taken from the text, not from value < 0, so negative zero keeps it and prints as
  // "-0.0".
  const bool negative = !mantissa.empty() && mantissa[0] == '-';
  if (negative) mantissa.erase(0, 1);
  // Without the point, the digits stand for d.ddd times ten to the exponent, and the branches
  // below only decide where to put the point back.
  std::string digits;
  for (char c : mantissa)
    if (c != '.') digits += c;
  std::string out = negative ? "-" : "";
  if (value != 0 && (exponent < -4 || exponent >= 16)) {
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    char exp[16];
    // At least two exponent digits, three when needed: "e-05", "e+300".
    std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return out + exp;
  }
  if (value == 0) return out + "0.0";
  // 0.00125 has digits "125" and exponent -3, so two zeros go between the point and the digits.
  if (exponent < 0) return out + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
  // Fewer digits than integer places are padded: 1500 has digits "15" and exponent 3, so two zeros
  // and ".0" follow. With more digits, the point falls inside them: 12.5 splits "125" after two.
  if (digits.size() <= integerDigits) return out + digits + std::string(integerDigits - digits.size(), '0') + ".0";
  return out + digits.substr(0, integerDigits) + "." + digits.substr(integerDigits);
}

namespace {

std::string formatArray(const double* values, std::size_t count) {
  std::string out = "[";
  for (std::size_t i = 0; i < count; ++i) {
    if (i) out += ", ";
    out += formatDNGDouble(values[i]);
  }
  return out + "]";
}
std::string formatArray(const std::vector<double>& values) { return formatArray(values.data(), values.size()); }

std::string formatPoint(const DNGInstructionPoint& p) {
  return "(" + formatDNGDouble(p.x) + ", " + formatDNGDouble(p.y) + ")";
}

// Lets a short array read as if it were padded with `fallback`.
double coefficientOr(const std::vector<double>& values, std::size_t index, double fallback) {
  return index < values.size() ? values[index] : fallback;
}

// The largest deviation over the planes whose `perPlane` values exist; the
// first `measured` values of a plane count, its first against 1.
double planeDeviation(const std::vector<double>& coefficients, std::uint64_t planes, std::size_t perPlane,
                      std::size_t measured) {
  // The division drops an incomplete last plane: 14 values at 6 per plane make 2 planes, even if 3
  // are claimed. With no complete plane the deviation stays 0.
  const std::uint64_t present = std::min<std::uint64_t>(planes, coefficients.size() / perPlane);
  double deviation = 0;
  for (std::uint64_t p = 0; p < present; ++p) {
    const double* plane = coefficients.data() + p * perPlane;
    deviation = std::max(deviation, std::abs(plane[0] - 1));
    for (std::size_t i = 1; i < measured; ++i) deviation = std::max(deviation, std::abs(plane[i]));
  }
  return deviation;
}

// Ends without a line break, so each caller starts its own lines with one.
std::string areaHead(const char* title, const DNGInstructionPoint& topLeft, const DNGInstructionPoint& bottomRight,
                     std::uint32_t mapPlanes) {
  return std::string(title) + "\n  Area: " + formatPoint(topLeft) + " to " + formatPoint(bottomRight) +
         "\n  Planes: " + std::to_string(mapPlanes);
}

}  // namespace

// Measures each set against 1, 0, 0, 0 and returns the largest difference: 1.02, -0.05, 0, 0 gives
// 0.05. Sets with fewer than four values are skipped, so 0 can also mean that there was no usable
// set.
double FisheyeInstruction::maximumDeviationFromIdentity() const {
  double deviation = 0;
  for (const auto& set : coefficientSets) {
    if (set.size() < 4) continue;
    deviation = std::max({deviation, std::abs(set[0] - 1), std::abs(set[1]), std::abs(set[2]), std::abs(set[3])});
  }
  return deviation;
}

// Applies the first coefficient set only, and returns the point unchanged when that set is missing
// or short. Both offsets from the centre get the same factor, so the direction stays and only the
// radius changes.
DNGInstructionPoint FisheyeInstruction::warpedPoint(DNGInstructionPoint p) const {
  if (coefficientSets.empty() || coefficientSets[0].size() < 4) return p;
  const auto& k = coefficientSets[0];
  const double dx = p.x - imageCenter.x, dy = p.y - imageCenter.y;
  const double r = std::sqrt(dx * dx + dy * dy);
  // Avoids dividing by a radius of zero at the centre. Written as a negation so that a NaN radius
  // also returns here.
  if (!(r > 1e-10)) return p;
  const double t = std::atan(r), t2 = t * t;
  // The new radius is k0 t + k1 t^3 + k2 t^5 + k3 t^7, with t the arctangent of the old one;
  // dividing by r turns it into a scale. With 1, 0, 0, 0 a point at radius 1 moves to about 0.785.
  const double s = t * (k[0] + t2 * (k[1] + t2 * (k[2] + t2 * k[3]))) / r;
  return {imageCenter.x + s * dx, imageCenter.y + s * dy};
}

double Rectilinear1Instruction::maximumDeviationFromIdentity() const {
  // A plane is four radial values followed by two tangential ones, and all six are measured.
  return planeDeviation(coefficients, mapPlanes, 6, 6);
}

// Uses the first plane's six values only; with fewer, the point comes back unchanged.
DNGInstructionPoint Rectilinear1Instruction::warpedPoint(DNGInstructionPoint p) const {
  if (coefficients.size() < 6) return p;
  const double* k = coefficients.data();
  const double dx = p.x - imageCenter.x, dy = p.y - imageCenter.y;
  const double r2 = dx * dx + dy * dy;
  const double f = k[0] + r2 * (k[1] + r2 * (k[2] + r2 * k[3]));
  // The k[4] and k[5] terms shift the point depending on its direction as well as its radius. With
  // k = 1, 0, 0, 0, 0.01, 0 a point at offset (1, 0) lands at (1, 0.01); moving the 0.01 to k[5]
  // gives (1.03, 0) instead.
  return {imageCenter.x + f * dx + 2 * k[4] * dx * dy + k[5] * (r2 + 2 * dx * dx),
          imageCenter.y + f * dy + k[4] * (r2 + 2 * dy * dy) + 2 * k[5] * dx * dy};
}

double Rectilinear2Instruction::maximumDeviationFromIdentity() const {
  // Each plane takes 19 values, but only 17 are measured: the last two are the valid range, which
  // says nothing about the strength of the warp.
  return planeDeviation(coefficients, mapPlanes, 19, 17);
}

double VignetteRadialInstruction::maximumCoefficientMagnitude() const {
  double largest = 0;
  for (double k : coefficients) largest = std::max(largest, std::abs(k));
  return largest;
}

// Computes 1 + k0 r^2 + k1 r^4 + k2 r^6 + k3 r^8 + k4 r^10. Missing coefficients count as 0 and
// those after the fifth are ignored. With k0 = 0.5 alone, radius 1 gives 1.5 and radius 2 gives 3.
double VignetteRadialInstruction::gain(double radius) const {
  const double r2 = radius * radius;
  double sum = 0;
  // Runs from i = 4 down to 0, innermost term first. The test compares before it decrements, so
  // the unsigned index never wraps inside the body.
  for (std::size_t i = 5; i-- > 0;) sum = r2 * (coefficientOr(coefficients, i, 0) + sum);
  return 1 + sum;
}

std::string UnknownOpcodeInstruction::description() const { return "UnknownOpcodeInstruction id: " + std::to_string(id); }

std::string UnsupportedOpcodeInstruction::description() const {
  return "UnsupportedOpcodeInstruction " + name + " (id: " + std::to_string(id) + ") ";
}

std::string UnparsableOpcodeInstruction::description() const {
  return "UnparsableOpcodeInstruction " + name + " (id: " + std::to_string(id) + ") \n  " +
         (error ? *error : std::string("(no error details))"));
}

// The last branch takes every payload type not named before it, so a type added to the variant
// needs either a description() of its own or a branch here, or this will not compile.
std::string DNGOpcodeInstruction::description() const {
  return std::visit(
      [](const auto& payload) -> std::string {
        using T = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<T, FisheyeInstruction>) {
          std::string sets = "[";
          for (std::size_t i = 0; i < payload.coefficientSets.size(); ++i) {
            if (i) sets += ", ";
            sets += formatArray(payload.coefficientSets[i]);
          }
          sets += "]";
          return "WarpFisheye Parameters:\n  Coefficient Sets: " + std::to_string(payload.coefficientSets.size()) +
                 "\n  Image DNGInstructionPoint: " + formatPoint(payload.imageCenter) + "\n  Coefficients: " + sets;
        } else if constexpr (std::is_same_v<T, Rectilinear1Instruction>) {
          return "WarpRectilinear Parameters:\n  Planes: " + std::to_string(payload.mapPlanes) +
                 "\n  Coefficients: " + formatArray(payload.coefficients) +
                 "\n  Image DNGInstructionPoint: " + formatPoint(payload.imageCenter);
        } else if constexpr (std::is_same_v<T, Rectilinear2Instruction>) {
          std::string out = "WarpRectilinear2 Parameters:\n  Planes: " + std::to_string(payload.mapPlanes) +
                            "\n  Image DNGInstructionPoint: " + formatPoint(payload.imageCenter) +
                            "\n  Use Reciprocal: " + (payload.useReciprocal ? "true" : "false");
          // Only planes whose nineteen values exist are printed: a decoded
          // value may claim more planes than it holds.
          const std::uint64_t planes =
              std::min<std::uint64_t>(payload.mapPlanes, payload.coefficients.size() / 19);
          for (std::uint64_t p = 0; p < planes; ++p) {
            const double* c = payload.coefficients.data() + 19 * p;
            out += "\n  Plane " + std::to_string(p) + ":\n    Radial coefficients (r0-r14): " + formatArray(c, 15) +
                   "\n    Tangential coefficients (t0-t1): " + formatArray(c + 15, 2) +
                   "\n    Valid range (min, max): " + formatArray(c + 17, 2);
          }
          return out;
        } else if constexpr (std::is_same_v<T, VignetteRadialInstruction>) {
          return "FixVignetteRadial Parameters:\n  DNGInstructionPoint: " + formatPoint(payload.center) +
                 "\n  Coefficients: " + formatArray(payload.coefficients);
        } else if constexpr (std::is_same_v<T, GainMapInstruction>) {
          // Plane 1 with 3 planes ends at 3; plane 0 with 0 planes gives 4294967295.
          const std::uint32_t last = payload.plane + payload.planes - 1u;  // wraps, as an unsigned 32-bit value
          return "GainMap Parameters:\n  Area: (" + std::to_string(payload.left) + ", " + std::to_string(payload.top) +
                 ") to (" + std::to_string(payload.right) + ", " + std::to_string(payload.bottom) +
                 ")\n  Plane Range: " + std::to_string(payload.plane) + " to " + std::to_string(last) +
                 "\n  Pitch: Row=" + std::to_string(payload.rowPitch) + ", Col=" + std::to_string(payload.colPitch) +
                 "\n  Grid: " + std::to_string(payload.mapPointsH) + " \u00d7 " + std::to_string(payload.mapPointsV) +
                 " points\n  Spacing: (" + formatDNGDouble(payload.mapSpacingH) + ", " +
                 formatDNGDouble(payload.mapSpacingV) + ")\n  Origin: (" + formatDNGDouble(payload.mapOriginH) + ", " +
                 formatDNGDouble(payload.mapOriginV) + ")\n  Map Planes: " + std::to_string(payload.mapPlanes) +
                 "\n  Gain Values: " + std::to_string(payload.gainValues.size()) + " entries";
        } else {
          return payload.description();
        }
      },
      value);
}

std::string DNGVignetteRectilinearParams::description() const {
  return "FixVignetteRectilinear Parameters:\n  DNGInstructionPoint: " + formatPoint(center) +
         "\n  Coefficients: " + formatArray(coefficients);
}

std::string DNGTrimBoundsParams::description() const {
  return "TrimBounds Parameters:\n  Top-Left: " + formatPoint(topLeft) + "\n  Bottom-Right: " + formatPoint(bottomRight);
}

// Prints how many deltas there are, not their values, so instructions that differ only in the
// deltas read the same.
std::string DNGDeltaPerRowParams::description() const {
  return areaHead("DeltaPerRow Parameters:", topLeft, bottomRight, mapPlanes) +
         "\n  Delta Values: " + std::to_string(deltaValues.size()) + " entries";
}

std::string DNGDeltaPerColumnParams::description() const {
  return areaHead("DeltaPerColumn Parameters:", topLeft, bottomRight, mapPlanes) +
         "\n  Delta Values: " + std::to_string(deltaValues.size()) + " entries";
}

std::string DNGMapTableParams::description() const {
  // The 65536 is fixed text; only the number of entries comes from the data.
  return areaHead("MapTable Parameters:", topLeft, bottomRight, mapPlanes) +
         "\n  Table Values: " + std::to_string(tableValues.size()) + " entries (65536 per plane)";
}

std::string DNGMapPolynomialParams::description() const {
  return areaHead("MapPolynomial Parameters:", topLeft, bottomRight, mapPlanes) + "\n  Degree: " +
         std::to_string(degree) + "\n  Coefficients: " + std::to_string(coefficients.size()) + " entries";
}

// Writes the variant directly, with no layer for the instruction around it. decode reads the same
// form, so the two must change together.
void Codable<DNGOpcodeInstruction>::encode(Encoder& e, const DNGOpcodeInstruction& v) { encodeValue(e, v.value); }
DNGOpcodeInstruction Codable<DNGOpcodeInstruction>::decode(const Decoder& d) {
  DNGOpcodeInstruction out;
  out.value = decodeValue<DNGOpcodeInstruction::Value>(d);
  return out;
}

}  // namespace pelora
