// What the default looks do to a picture: a generated colour chart rendered
// through the render service with each look as a new project's rows hold it,
// compared in CIELAB; and the two shipped lookup tables, held to their
// generator and to the encodings their looks declare.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ColorCubeClient/AdobeLutParser.h"
#include "DRT2499/LUTColorSpaceMaths.h"
#include "DefaultLookDesignPaths.h"
#include "ImageRendering/TransformerSettings.h"
#include "LookDocument/LookDocument.h"
#include "LookRendering/LookRendering.h"
#include "LookTables/LookTables.h"
#include "ProjectStorageFeature/DefaultLooks.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// The shipped resources as the checkout holds them.
const fs::path& shippedResources() {
  // Built once, so the reference handed out stays valid for the whole run. The path leads into the
  // source tree, not to an installed copy.
  static const fs::path folder = fs::path(PELORA_SOURCE_ROOT) / "app/Sources/ProjectStorageFeature/Resources";
  return folder;
}

// Binary mode keeps line endings as they are, which the byte comparisons need. A file that cannot
// be opened reads as an empty string.
std::string fileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Goes through the same builder that makes a project's row, so the renders use the row's fields
// and not the look document directly. A field the row leaves empty falls back to its default
// value.
ResolvedLook rowLook(const DefaultLookEntry& entry) {
  const LookComponentFields fields = makeDefaultLook(entry.name, entry.lookupTable, 1).lookComponentFields;
  return {fields.formationType, fields.formations.value_or(EditFormations::defaultValue()),
          fields.graph.value_or(IntermediateGraph::defaultValue())};
}

// ------------------------------------------------------------ colour science

struct Lab {
  double L, a, b;
  // The distance from the neutral axis: 0 for a pure grey, whatever its lightness.
  double chroma() const { return std::hypot(a, b); }
};

// The sRGB decoding, with a straight piece near black and a power curve above it: 0.5 comes out at
// about 0.214.
double linearFromSRGB(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

// Linear sRGB (D65) to CIELAB with the D65 white.
Lab labFromLinear(const std::array<double, 3>& c) {
  // Each row of the matrix sums to that component of the white point, for example 0.4124564 +
  // 0.3575761 + 0.1804375 = 0.95047. Equal channels therefore give equal ratios below, and so a
  // and b of practically 0.
  const double X = 0.4124564 * c[0] + 0.3575761 * c[1] + 0.1804375 * c[2];
  const double Y = 0.2126729 * c[0] + 0.7151522 * c[1] + 0.0721750 * c[2];
  const double Z = 0.0193339 * c[0] + 0.1191920 * c[1] + 0.9503041 * c[2];
  // The cube root is too steep near black, so a line takes over below 216/24389. The two pieces
  // meet there: both give 24/116, about 0.207.
  const auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
  const double fx = f(X / 0.95047), fy = f(Y), fz = f(Z / 1.08883);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// CIEDE2000 (Sharma, Wu and Dalal, 2005), kL = kC = kH = 1.
double deltaE2000(const Lab& p, const Lab& q) {
  constexpr double pi = 3.14159265358979323846;
  const auto rad = [](double d) { return d * pi / 180; };
  const auto deg = [](double r) { return r * 180 / pi; };
  const double cBar = (p.chroma() + q.chroma()) / 2;
  // Stretches the a axis for colours close to grey. At a mean chroma of 0 the factor 1 + g is 1.5,
  // at 25 it is about 1.146, and for strong colours it goes to 1.
  const double g = 0.5 * (1 - std::sqrt(std::pow(cBar, 7) / (std::pow(cBar, 7) + std::pow(25.0, 7))));
  const double a1 = (1 + g) * p.a, a2 = (1 + g) * q.a;
  const double c1 = std::hypot(a1, p.b), c2 = std::hypot(a2, q.b);
  const auto hue = [&](double b, double a) {
    // A grey has no hue; 0 is used so that it adds nothing to the hue sum below.
    if (a == 0 && b == 0) return 0.0;
    const double h = deg(std::atan2(b, a));
    return h < 0 ? h + 360 : h;
  };
  const double h1 = hue(p.b, a1), h2 = hue(q.b, a2);
  const double dL = q.L - p.L, dC = c2 - c1;
  double dh = 0;
  if (c1 * c2 != 0) {
    dh = h2 - h1;
    // Takes the short way round the circle: from 350 to 10 the raw difference is -340, which
    // becomes 20.
    if (dh > 180) dh -= 360;
    if (dh < -180) dh += 360;
  }
  const double dH = 2 * std::sqrt(c1 * c2) * std::sin(rad(dh / 2));
  const double lBar = (p.L + q.L) / 2, cBarPrime = (c1 + c2) / 2;
  double hBar = h1 + h2;
  // With a grey on either side the sum is already the other colour's hue, since the grey's is 0,
  // so it must not be halved.
  if (c1 * c2 != 0) {
    // The mean also has to lie on the short arc. Hues 350 and 10 differ by more than 180 and sum
    // to 360, which gives 0 and not 180; 30 and 300 sum to 330, which gives 345.
    if (std::fabs(h1 - h2) <= 180)
      hBar /= 2;
    else
      hBar = h1 + h2 < 360 ? (hBar + 360) / 2 : (hBar - 360) / 2;
  }
  const double t = 1 - 0.17 * std::cos(rad(hBar - 30)) + 0.24 * std::cos(rad(2 * hBar)) +
                   0.32 * std::cos(rad(3 * hBar + 6)) - 0.20 * std::cos(rad(4 * hBar - 63));
  const double sL = 1 + 0.015 * (lBar - 50) * (lBar - 50) / std::sqrt(20 + (lBar - 50) * (lBar - 50));
  const double sC = 1 + 0.045 * cBarPrime, sH = 1 + 0.015 * cBarPrime * t;
  const double dTheta = 30 * std::exp(-std::pow((hBar - 275) / 25, 2));
  const double rC = 2 * std::sqrt(std::pow(cBarPrime, 7) / (std::pow(cBarPrime, 7) + std::pow(25.0, 7)));
  // Couples chroma and hue differences for blues. The angle is largest at a mean hue of 275, where
  // rT is -sin(60°) times rC, and fades quickly on both sides; for low chroma rC is close to 0.
  const double rT = -std::sin(rad(2 * dTheta)) * rC;
  return std::sqrt(std::pow(dL / sL, 2) + std::pow(dC / sC, 2) + std::pow(dH / sH, 2) +
                   rT * (dC / sC) * (dH / sH));
}

TEST(DeltaE2000, MatchesThePublishedPairs) {
  // Pairs 1, 7 and 17 of Sharma, Wu and Dalal's test data.
  EXPECT_NEAR(deltaE2000({50, 2.6772, -79.7751}, {50, 0, -82.7485}), 2.0425, 1e-4);
  // The first colour is a pure grey, so this pair runs through the branches for a missing hue.
  EXPECT_NEAR(deltaE2000({50, 0, 0}, {50, -1, 2}), 2.3669, 1e-4);
  // A large difference, and the one pair here whose lightness differs, so the lightness term is
  // tested too.
  EXPECT_NEAR(deltaE2000({50, 2.5, 0}, {73, 25, -18}), 27.1492, 1e-4);
}

// ------------------------------------------------------------ the chart

// One look's rendering of the chart: per patch the mean of its inner half,
// encoded and in CIELAB.
struct ChartReading {
  Bitmap pixels;
  // Mean of the values as rendered, from 0 to 1, which the clipping test reads. The Lab values do
  // not come from these but from a separate mean in linear light.
  std::array<std::array<double, 3>, 24> encoded{};
  std::array<Lab, 24> lab{};
};

// The pixels are moved into the reading first, so everything after goes through the reading. They
// must be rows of four floats per pixel at the size the layout describes.
ChartReading readChart(Bitmap pixels, const testing::ColourChartLayout& layout) {
  ChartReading reading{std::move(pixels), {}, {}};
  for (int i = 0; i < 24; ++i) {
    std::array<double, 3> linear{}, encoded{};
    int count = 0;
    // Leaves out a quarter of the patch on each side, so that edges blurred by rendering do not
    // count. A patch of 40 has an inset of 10, and 20 by 20 pixels are averaged.
    const int inset = layout.patch / 4;
    for (int y = layout.top(i) + inset; y < layout.top(i) + layout.patch - inset; ++y) {
      const auto* row = reinterpret_cast<const float*>(reading.pixels.view().row(y));
      for (int x = layout.left(i) + inset; x < layout.left(i) + layout.patch - inset; ++x, ++count)
        for (int c = 0; c < 3; ++c) {
          // Values beyond the display range count as its ends. The fourth channel of the pixel is
          // not read.
          const double v = std::clamp(static_cast<double>(row[4 * x + c]), 0.0, 1.0);
          encoded[c] += v;
          // Light adds up linearly, so the mean is taken after decoding: encoded 0 and 1 average
          // to 0.5 in light, while their encoded mean of 0.5 would decode to only 0.214.
          linear[c] += linearFromSRGB(v);
        }
    }
    for (int c = 0; c < 3; ++c) {
      reading.encoded[i][c] = encoded[c] / count;
      linear[c] /= count;
    }
    reading.lab[i] = labFromLinear(linear);
  }
  return reading;
}

class DefaultLookDesigns : public ::testing::Test {
 protected:
  // The chart is rendered once with each look and shared by the tests of this suite, which only
  // read the results. The chart file has to be written before the first render, and the render
  // without a look is the reference the others are held against.
  static void SetUpTestSuite() {
    folder_ = new ::pelora::testing::TemporaryDirectory();
    const fs::path chart = folder_->path() / "Chart.dng";
    testing::writeColourChartDNG(chart, layout());
    const testing::LookRenderer renderer;
    standard_ = new ChartReading(readChart(renderer.render(chart, std::nullopt), layout()));
    looks_ = new std::map<std::string, ChartReading>();
    for (const auto& entry : defaultLookEntries())
      looks_->emplace(std::string(entry.name), readChart(renderer.render(chart, rowLook(entry)), layout()));
  }
  // Deleting is harmless for whatever the setup did not get to, since the pointers start as null.
  static void TearDownTestSuite() {
    delete looks_;
    delete standard_;
    delete folder_;
  }
  // The chart is written and read back with this one layout; two different ones would make the
  // reader sample the wrong places.
  static const testing::ColourChartLayout& layout() {
    static const testing::ColourChartLayout value{.patch = 40, .gap = 8};
    return value;
  }

  static inline ::pelora::testing::TemporaryDirectory* folder_ = nullptr;
  static inline ChartReading* standard_ = nullptr;
  static inline std::map<std::string, ChartReading>* looks_ = nullptr;
};

TEST_F(DefaultLookDesigns, PeloraStandardIsTheDefaultFormationExactly) {
  const ChartReading& look = looks_->at("Pelora Standard");
  ASSERT_EQ(look.pixels.width(), standard_->pixels.width());
  ASSERT_EQ(look.pixels.height(), standard_->pixels.height());
  // Compared row by row, because rows may be padded in memory. A pixel is four 4-byte floats,
  // hence the 16, and a single differing bit in any channel fails. The size checks above keep the
  // comparison inside both bitmaps.
  for (int y = 0; y < look.pixels.height(); ++y)
    ASSERT_EQ(std::memcmp(look.pixels.view().row(y), standard_->pixels.view().row(y),
                          static_cast<std::size_t>(look.pixels.width()) * 16),
              0)
        << "row " << y;
}

TEST_F(DefaultLookDesigns, EveryTwoLooksDifferByAMeanDeltaE2000OfThreeAtLeast) {
  std::string table;
  for (const auto& [name, reading] : *looks_) {
    for (const auto& [other, otherReading] : *looks_) {
      // Skips a look paired with itself and the mirrored pair, so each pair is measured once:
      // fourteen looks make 91 pairs.
      if (other <= name) continue;
      double sum = 0;
      for (int i = 0; i < 24; ++i) sum += deltaE2000(reading.lab[i], otherReading.lab[i]);
      // The mean runs over all 24 patches, so two looks may agree on some patches as long as
      // others make up for it.
      const double mean = sum / 24;
      EXPECT_GE(mean, 3.0) << name << " and " << other;
      char line[96];
      std::snprintf(line, sizeof line, "%-16s %-16s %6.2f\n", name.c_str(), other.c_str(), mean);
      table += line;
    }
  }
  // The full list of distances is printed only after a failure, when the neighbouring values help
  // to see how a look has to move.
  if (::testing::Test::HasFailure()) std::fputs(table.c_str(), stdout);
}

TEST_F(DefaultLookDesigns, TheMonochromeLooksHoldNoColour) {
  // Equal channels give a chroma of practically 0; the allowance of 1 covers small deviations in
  // the render.
  for (const char* name : {"Theia", "Forma"})
    for (int i = 0; i < 24; ++i) EXPECT_LE(looks_->at(name).lab[i].chroma(), 1.0) << name << ", patch " << i + 1;
}

TEST_F(DefaultLookDesigns, NoLookClipsMuchMoreOfTheChartThanPeloraStandard) {
  // A patch's channel is clipped when its mean sits at the end of the
  // 8-bit scale; 2 % of the chart's 72 channels is one.
  const auto clipped = [](const ChartReading& reading, std::string* which) {
    int count = 0;
    for (int i = 0; i < 24; ++i)
      for (int c = 0; c < 3; ++c) {
        const double v = reading.encoded[i][c];
        // Inside these bounds a value would round to one of the codes 1 to 254, so it is not at
        // either end.
        if (v > 0.5 / 255 && v < 254.5 / 255) continue;
        ++count;
        // Names the patch from 1 and the channel by letter, such as " 7G", for the failure
        // message.
        if (which) *which += " " + std::to_string(i + 1) + "RGB"[c];
      }
    return count;
  };
  const int standard = clipped(*standard_, nullptr);
  for (const auto& [name, reading] : *looks_) {
    std::string which;
    // 0.02 * 72 is 1.44 and is cut to 1, so a look may clip one channel more than the reference. A
    // look that clips fewer gives a negative difference and passes.
    EXPECT_LE(clipped(reading, &which) - standard, static_cast<int>(0.02 * 72)) << name << ":" << which;
  }
}

// ------------------------------------------------------------ documents and tables

TEST(DefaultLookDocuments, EachIsWhatTheLookWriterWritesForIt) {
  for (const auto& entry : defaultLookEntries()) {
    SCOPED_TRACE(std::string(entry.name));
    const std::string bytes = fileBytes(shippedResources() / (std::string(entry.name) + ".peloralook"));
    const LookDocument document = LookDocument::decode(bytes);
    // Decoding and encoding again has to give back the same bytes. A document edited by hand
    // therefore fails even on a change of spacing that leaves its meaning alone.
    EXPECT_EQ(document.encode(), bytes);
    // The name inside the document has to agree with the file name it is found by.
    EXPECT_EQ(document.name, std::string(entry.name));
  }
}

TEST(DefaultLookTables, AreTheGeneratorsOutputByteForByte) {
  const auto tables = testing::lookTables();
  ASSERT_EQ(tables.size(), 2u);
  for (const auto& table : tables) {
    SCOPED_TRACE(table.fileName);
    // Compared inside EXPECT_TRUE so that a mismatch prints the hint below and not two whole
    // tables.
    EXPECT_TRUE(fileBytes(shippedResources() / table.fileName) == table.text)
        << "regenerate with generate-look-tables " << shippedResources().string();
  }
}

TEST(DefaultLookTables, TheGeneratorEncodesAsTheFormationsShaper) {
  // Runs from black and a value close to it, through mid grey and 1, to a highlight well above 1,
  // so both the foot and the upper part of the curves are compared.
  for (double x : {0.0, 0.005, 0.18, 1.0, 9.0}) {
    // The generator works in double and the shaper is fed a float, so the two agree only to within
    // rounding.
    EXPECT_NEAR(testing::arriLogC3Encode(x), lut::shape(LUTInputShaper::arriLogC3, static_cast<float>(x)), 2e-6) << x;
    EXPECT_NEAR(testing::davinciIntermediateEncode(x),
                lut::shape(LUTInputShaper::davinciIntermediate, static_cast<float>(x)), 2e-6)
        << x;
  }
}

// The table at a code triple, trilinear as the colour-cube filter samples it.
std::array<double, 3> lookUp(const AdobeLutParser::LUT& lut, const std::array<double, 3>& code) {
  const int n = static_cast<int>(lut.size);
  std::array<int, 3> i0{};
  std::array<double, 3> f{};
  for (int c = 0; c < 3; ++c) {
    const double p = std::clamp(code[c], 0.0, 1.0) * (n - 1);
    // The lower corner stops at n - 2 so that its upper neighbour exists. For code 1 in a table of
    // 33, p is 32, the corner is 31 and the fraction is 1, which puts the full weight on the last
    // entry.
    i0[c] = std::min(static_cast<int>(p), n - 2);
    f[c] = p - i0[c];
  }
  std::array<double, 3> out{};
  // The three bits of the corner number choose the lower or upper neighbour per channel. The eight
  // weights sum to 1.
  for (int corner = 0; corner < 8; ++corner) {
    double w = 1;
    std::array<int, 3> at{};
    for (int c = 0; c < 3; ++c) {
      const int bit = (corner >> c) & 1;
      at[c] = i0[c] + bit;
      w *= bit ? f[c] : 1 - f[c];
    }
    // Red runs fastest, then green, then blue, the entry order of a .cube file.
    const auto& v = lut.values[static_cast<std::size_t>(at[0] + n * (at[1] + n * at[2]))];
    out[0] += w * v.r;
    out[1] += w * v.g;
    out[2] += w * v.b;
  }
  return out;
}

TEST(DefaultLookTables, EachIsAThirtyThreeCubeRisingAlongGreyThatKeepsMidGrey) {
  for (const auto& entry : defaultLookEntries()) {
    // Looks that do not use a lookup table have nothing to check here.
    if (!entry.lookupTable) continue;
    SCOPED_TRACE(std::string(*entry.lookupTable));
    const AdobeLutParser::LUT lut =
        AdobeLutParser::parse(URL::fileURL((shippedResources() / std::string(*entry.lookupTable)).string()));
    ASSERT_EQ(lut.size, 33);
    ASSERT_EQ(lut.values.size(), 33u * 33 * 33);
    for (int i = 1; i < 33; ++i) {
      // One step along the grey diagonal moves all three channels at once, by 1 + 33 + 33 * 33 =
      // 1123 entries. The last, 32 * 1123 = 35936, is the final entry of the cube.
      const auto& below = lut.values[static_cast<std::size_t>((i - 1) * (1 + 33 + 33 * 33))];
      const auto& at = lut.values[static_cast<std::size_t>(i * (1 + 33 + 33 * 33))];
      EXPECT_GE(at.r, below.r) << i;
      EXPECT_GE(at.g, below.g) << i;
      EXPECT_GE(at.b, below.b) << i;
    }
    // An 18 % grey, brought to the table as the look's own formation
    // settings bring it, comes out at display mid grey: 0.18 in display
    // light after the look's output decoding.
    const FormationUsingLUT formation = bundledLookDocument(entry.name).formations->usingLUT;
    const auto shaper = lutInputShaper(formation.inputShaper.value.selection);
    const auto output = lutOutputColorSpace(formation.outputColorSpace.value.selection);
    // Each option has to map to something the renderer knows before the values are dereferenced.
    // The input colour space is only checked to exist; the grey below is given as equal channels
    // and not converted.
    ASSERT_TRUE(shaper && output && lutInputColorSpace(formation.inputColorSpace.value.selection));
    const double code = lut::shape(*shaper, 0.18f);
    const auto display = lookUp(lut, {code, code, code});
    const auto light = lut::outputColorSpace(
        *output, {static_cast<float>(display[0]), static_cast<float>(display[1]), static_cast<float>(display[2])});
    // The power part of the sRGB encoding is enough, as mid grey lies far above the straight piece
    // near black. 0.18 encodes to about 0.461, so results from roughly 0.431 to 0.491 pass.
    const auto encode = [](double y) { return 1.055 * std::pow(y, 1 / 2.4) - 0.055; };
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(encode(light[c]), encode(0.18), 0.03) << c;
  }
}

// A table cannot tell how its input was encoded. A look that declares another shaper or colour
// space would still render, only with the wrong colours, so the declarations are pinned here.
TEST(DefaultLookTables, TheirLooksDeclareTheEncodingsTheTablesExpect) {
  const FormationUsingLUT vududoz = bundledLookDocument("Vududoz").formations->usingLUT;
  EXPECT_EQ(vududoz.inputShaper.value.selection, FormationUsingLUT::InputShaperOption::arriLogC3);
  EXPECT_EQ(vududoz.inputColorSpace.value.selection, FormationUsingLUT::InputColorSpaceOption::arriWideGamut3);
  EXPECT_EQ(vududoz.outputColorSpace.value.selection, FormationUsingLUT::OutputColorSpaceOption::picewiseSRGB);
  const FormationUsingLUT vivu = bundledLookDocument("Vivu").formations->usingLUT;
  EXPECT_EQ(vivu.inputShaper.value.selection, FormationUsingLUT::InputShaperOption::davinciIntermediate);
  EXPECT_EQ(vivu.inputColorSpace.value.selection, FormationUsingLUT::InputColorSpaceOption::davinciWideGamut);
  EXPECT_EQ(vivu.outputColorSpace.value.selection, FormationUsingLUT::OutputColorSpaceOption::picewiseSRGB);
  // The settings above belong to the lookup table formation, so the look has to select that
  // formation as well.
  for (const char* name : {"Vududoz", "Vivu"})
    EXPECT_EQ(bundledLookDocument(name).formationType, PipelineFormationType::usingLUT()) << name;
}

}  // namespace
}  // namespace pelora
