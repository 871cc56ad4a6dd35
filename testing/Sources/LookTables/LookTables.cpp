#include "LookTables/LookTables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace pelora::testing {

namespace {

using RGB = std::array<double, 3>;
using Matrix = std::array<RGB, 3>;  // rows

// ------------------------------------------------------------ published encodings

// ARRI LogC3 at exposure index 800, from ARRI's "ALEXA Log C Curve: Usage in
// VFX" (the EI 800 row of its table of parameters):
//   code = c·log10(a·x + b) + d   for x > cut
//        = e·x + f                otherwise
constexpr double kLogC3Cut = 0.010591, kLogC3A = 5.555556, kLogC3B = 0.052272, kLogC3C = 0.247190,
                 kLogC3D = 0.385537, kLogC3E = 5.367655, kLogC3F = 0.092809;

double arriLogC3Decode(double t) {
  return t > kLogC3E * kLogC3Cut + kLogC3F ? (std::pow(10.0, (t - kLogC3D) / kLogC3C) - kLogC3B) / kLogC3A
                                           : (t - kLogC3F) / kLogC3E;
}

// DaVinci Intermediate, from Blackmagic Design's "DaVinci Resolve 17: Wide
// Gamut Intermediate" white paper:
//   code = (log2(x + A) + B)·C   for x > LIN_CUT
//        = x·M                   otherwise
constexpr double kDIA = 0.0075, kDIB = 7.0, kDIC = 0.07329248, kDIM = 10.44426855, kDILinCut = 0.00262409,
                 kDILogCut = 0.02740668;

double davinciIntermediateDecode(double t) {
  return t <= kDILogCut ? t / kDIM : std::exp2(t / kDIC - kDIB) - kDIA;
}

// ARRI Wide Gamut 3 to CIE XYZ, white D65, as ARRI publishes it in "ALEXA
// Log C Curve: Usage in VFX" (primaries x, y: R 0.6840, 0.3130; G 0.2210, 0.8480; B 0.0861,
// −0.1020; white 0.3127, 0.3290).
constexpr Matrix kArriWideGamut3ToXYZ{{{0.638008, 0.214704, 0.097744},
                                       {0.291954, 0.823841, -0.115795},
                                       {0.002798, -0.067034, 1.153294}}};
// DaVinci Wide Gamut to CIE XYZ, white D65, from the Blackmagic Design white
// paper above (primaries: R 0.8000, 0.3130; G 0.1682, 0.9877; B 0.0790,
// −0.1155; white 0.3127, 0.3290).
constexpr Matrix kDaVinciWideGamutToXYZ{{{0.70062239, 0.14877482, 0.10105872},
                                         {0.27411851, 0.87363190, -0.14775041},
                                         {-0.09896291, -0.13789533, 1.32591599}}};
// CIE XYZ to linear sRGB (ITU-R BT.709 primaries, white D65), from IEC
// 61966-2-1.
constexpr Matrix kXYZToRec709{{{3.2406, -1.5372, -0.4986}, {-0.9689, 1.8758, 0.0415}, {0.0557, -0.2040, 1.0570}}};

// The piecewise sRGB encoding of IEC 61966-2-1.
double srgbEncode(double y) { return y <= 0.0031308 ? 12.92 * y : 1.055 * std::pow(y, 1 / 2.4) - 0.055; }

RGB times(const Matrix& m, const RGB& c) {
  return {m[0][0] * c[0] + m[0][1] * c[1] + m[0][2] * c[2], m[1][0] * c[0] + m[1][1] * c[1] + m[1][2] * c[2],
          m[2][0] * c[0] + m[2][1] * c[1] + m[2][2] * c[2]};
}

// Camera RGB to linear Rec. 709 through XYZ, each row then scaled to sum to
// 1: the gamuts share the D65 white, so camera white lands on Rec. 709
// white, and the scaling takes out the published figures' rounding (parts
// in 10⁴) that would tint greys.
Matrix cameraToRec709(const Matrix& cameraToXYZ) {
  Matrix m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) m[i][j] += kXYZToRec709[i][k] * cameraToXYZ[k][j];
  for (RGB& row : m) {
    const double sum = row[0] + row[1] + row[2];
    for (double& v : row) v /= sum;
  }
  return m;
}

// ------------------------------------------------------------ the rendering

double luminance(const RGB& c) { return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]; }

double smoothstep(double edge0, double edge1, double x) {
  const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// A smooth periodic curve through values at the hues red 0°, skin 30°,
// yellow 60°, green 120°, cyan 180°, blue 240° and magenta 300°, eased
// between neighbours by t²(3 − 2t).
using HueCurve = std::array<double, 7>;
double atHue(const HueCurve& values, double degrees) {
  static constexpr std::array<double, 8> centres{0, 30, 60, 120, 180, 240, 300, 360};
  std::size_t i = 0;
  while (i + 1 < 7 && degrees >= centres[i + 1]) ++i;
  const double t = (degrees - centres[i]) / (centres[i + 1] - centres[i]);
  const double s = t * t * (3 - 2 * t);
  return values[i] + (values[(i + 1) % 7] - values[i]) * s;
}

struct Rendering {
  double (*decode)(double);
  Matrix toRec709;
  HueCurve hueShift;       // degrees, toward higher hues when positive
  HueCurve hueSaturation;  // factor
  double saturation;       // about luminance
  double density;
  double highlightDesaturation;  // at its strongest, 4 stops over mid grey
  double contrast, peak;
  RGB shadowTint, highlightTint;  // code shifts at their strongest
};

RGB hueGrade(const Rendering& look, const RGB& c) {
  const double m = (c[0] + c[1] + c[2]) / 3;
  double a = c[0] - (c[1] + c[2]) / 2, b = std::numbers::sqrt3 / 2 * (c[1] - c[2]);
  const double chroma = std::hypot(a, b);
  if (!(chroma > 0)) return c;
  double hue = std::atan2(b, a) * 180 / std::numbers::pi;
  if (hue < 0) hue += 360;
  const double angle = atHue(look.hueShift, hue) * std::numbers::pi / 180;
  const double factor = atHue(look.hueSaturation, hue);
  const double ra = (a * std::cos(angle) - b * std::sin(angle)) * factor;
  const double rb = (a * std::sin(angle) + b * std::cos(angle)) * factor;
  a = ra;
  b = rb;
  return {m + 2 * a / 3, m - a / 3 + b / std::numbers::sqrt3, m - a / 3 - b / std::numbers::sqrt3};
}

RGB towardLargest(const RGB& c) {
  const double largest = std::max({c[0], c[1], c[2]});
  if (!(largest > 0)) return {0, 0, 0};
  RGB out;
  for (int i = 0; i < 3; ++i) {
    double d = (largest - c[i]) / largest;
    if (d > 0.8) {
      const double x = d - 0.8;
      d = 0.8 + 0.2 * x / (x + 0.2);
    }
    out[i] = largest * (1 - d);
  }
  return out;
}

double toneScale(double x, double contrast, double peak) {
  if (!(x > 0)) return 0;
  const double s = 0.18 * std::pow(peak / 0.18 - 1, 1 / contrast);
  const double xc = std::pow(x, contrast);
  return peak * xc / (xc + std::pow(s, contrast));
}

RGB render(const Rendering& look, const RGB& code, double exposure) {
  RGB c = times(look.toRec709, {look.decode(code[0]), look.decode(code[1]), look.decode(code[2])});
  for (double& v : c) v *= exposure;
  c = hueGrade(look, c);
  const double y = luminance(c);
  for (double& v : c) v = y + (v - y) * look.saturation;
  const double largest = std::max({c[0], c[1], c[2]});
  if (largest > 0) {
    const double spread = std::clamp((largest - std::min({c[0], c[1], c[2]})) / largest, 0.0, 1.0);
    for (double& v : c) v *= std::exp2(-look.density * spread * spread);
  }
  // Bright colours head for white: above 1 stop over mid grey they give
  // up more and more of their colour, so the lights' glows do not band.
  const double bright = luminance(c);
  const double fade = look.highlightDesaturation * smoothstep(1.0, 4.0, std::log2(std::max(bright, 1e-9) / 0.18));
  for (double& v : c) v = bright + (v - bright) * (1 - fade);
  c = towardLargest(c);
  const double grey = srgbEncode(0.18);
  RGB out;
  for (int i = 0; i < 3; ++i) {
    double v = srgbEncode(std::min(toneScale(c[i], look.contrast, look.peak), 1.0));
    if (v < grey) {
      const double t = v / grey;
      v += look.shadowTint[i] * 4 * t * (1 - t);
    } else {
      const double u = (v - grey) / (1 - grey);
      v += look.highlightTint[i] * 4 * u * (1 - u);
    }
    out[i] = v;
  }
  return out;
}

// Teal and orange cinema: dense contrast, teal shadows and backgrounds,
// warm highlights, skin kept warm and full, greens pulled toward teal and
// muted, a print's whites a little below full.
const Rendering& vududoz() {
  static const Rendering look{
      arriLogC3Decode,
      cameraToRec709(kArriWideGamut3ToXYZ),
      //  red  skin yellow green cyan  blue magenta
      {6, 3, -12, 30, 0, -16, -10},
      {1.0, 1.1, 0.9, 0.5, 0.9, 0.8, 0.6},
      0.9,
      0.35,
      0.6,
      1.6,
      0.97,
      {-0.06, 0.0, 0.04},
      {0.035, 0.012, -0.035},
  };
  return look;
}

// A vivid reversal film: rich, saturated colour with deep blue skies and
// lush greens, slide-film contrast, clean neutral greys and whites.
const Rendering& vivu() {
  static const Rendering look{
      davinciIntermediateDecode,
      cameraToRec709(kDaVinciWideGamutToXYZ),
      //  red  skin yellow green cyan  blue magenta
      {0, 2, -6, -6, 4, -15, -10},
      {1.15, 1.0, 1.1, 1.2, 1.2, 1.15, 1.0},
      1.3,
      0.45,
      0.8,
      1.55,
      1.0,
      {0.0, 0.0, 0.012},
      {0.0, 0.0, 0.0},
  };
  return look;
}

constexpr int kSize = 33;

// The exposure that puts a scene grey, as the table is read (trilinear, from
// the corners of the cell its code falls in), on display mid grey: a
// rendering that bends colours near grey (saturation, density) moves the
// grey the cell's corners average to, and this takes the move back. Found by
// the secant method on the codes' mean, which falls with the exposure.
double midGreyExposure(const Rendering& look, double greyCode) {
  const double p = greyCode * (kSize - 1);
  const int i0 = std::min(static_cast<int>(p), kSize - 2);
  const double f = p - i0;
  const auto readGrey = [&](double exposure) {
    double sum = 0;
    for (int corner = 0; corner < 8; ++corner) {
      RGB code;
      double weight = 1;
      for (int c = 0; c < 3; ++c) {
        const int bit = (corner >> c) & 1;
        code[c] = (i0 + bit) / (kSize - 1.0);
        weight *= bit ? f : 1 - f;
      }
      const RGB out = render(look, code, exposure);
      sum += weight * (out[0] + out[1] + out[2]) / 3;
    }
    return sum - srgbEncode(0.18);
  };
  double a = 1, b = 1.05, fa = readGrey(a), fb = readGrey(b);
  for (int step = 0; step < 30 && std::fabs(fb) > 1e-9 && fb != fa; ++step) {
    const double next = b - fb * (b - a) / (fb - fa);
    a = b;
    fa = fb;
    b = next;
    fb = readGrey(b);
  }
  return b;
}

std::string cubeText(const char* title, const char* input, const Rendering& look, double greyCode) {
  const double exposure = midGreyExposure(look, greyCode);
  std::string text;
  char line[160];
  text += "# Generated by generate-look-tables (testing/Sources/LookTables); do not edit.\n";
  std::snprintf(line, sizeof line, "# Input: %s. Output: piecewise sRGB, Rec. 709 primaries, D65.\n", input);
  text += line;
  std::snprintf(line, sizeof line, "TITLE \"%s\"\n", title);
  text += line;
  std::snprintf(line, sizeof line, "LUT_3D_SIZE %d\n", kSize);
  text += line;
  text += "DOMAIN_MIN 0.0 0.0 0.0\nDOMAIN_MAX 1.0 1.0 1.0\n";
  const auto printable = [](double v) { return v > 0 ? std::min(v, 1.0) : 0.0; };  // never "-0.000000"
  for (int b = 0; b < kSize; ++b)
    for (int g = 0; g < kSize; ++g)
      for (int r = 0; r < kSize; ++r) {
        const RGB out = render(look, {r / (kSize - 1.0), g / (kSize - 1.0), b / (kSize - 1.0)}, exposure);
        std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", printable(out[0]), printable(out[1]), printable(out[2]));
        text += line;
      }
  return text;
}

}  // namespace

double arriLogC3Encode(double x) {
  return x > kLogC3Cut ? kLogC3C * std::log10(kLogC3A * x + kLogC3B) + kLogC3D : kLogC3E * x + kLogC3F;
}

double davinciIntermediateEncode(double x) {
  return x > kDILinCut ? (std::log2(x + kDIA) + kDIB) * kDIC : x * kDIM;
}

std::vector<LookTable> lookTables() {
  return {{"Vududoz_LogC3.cube",
           cubeText("Vududoz", "ARRI LogC3 (EI 800), ARRI Wide Gamut 3", vududoz(), arriLogC3Encode(0.18))},
          {"Vivu_DWG.cube",
           cubeText("Vivu", "DaVinci Intermediate, DaVinci Wide Gamut", vivu(), davinciIntermediateEncode(0.18))}};
}

}  // namespace pelora::testing
