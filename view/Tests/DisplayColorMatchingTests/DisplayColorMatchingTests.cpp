#include <gtest/gtest.h>

#include <lcms2.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "DisplayColorMatching/DisplayColorMatch.h"
#include "DisplayColorMatching/DisplayMatchRows.h"
#include "DisplayColorMatching/MonitorProfiles.h"
#include "ImageEngine/ImageContext.h"
#include "SharedState/Shared.h"
#include "TestSupport/AnnouncingServer.h"
#include "TestSupport/SpecialFiles.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// An RGB display profile of D65 white with the sRGB curve (as Display P3
// has), or a pure gamma (as Adobe RGB has), whose black is `black` (of
// white's luminance) rather than none.
std::vector<std::uint8_t> profileBytes(const cmsCIExyYTRIPLE& primaries, const char* description,
                                       double gamma = 0, double black = 0) {
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  const cmsFloat64Number srgbCurve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  // A table of black + (1 − black)·x^gamma, as calibrations measure.
  float raised[256];
  for (int i = 0; i < 256; ++i) raised[i] = static_cast<float>(black + (1 - black) * std::pow(i / 255.0, gamma));
  cmsToneCurve* curve = black > 0   ? cmsBuildTabulatedToneCurveFloat(nullptr, 256, raised)
                        : gamma > 0 ? cmsBuildGamma(nullptr, gamma)
                                    : cmsBuildParametricToneCurve(nullptr, 4, srgbCurve);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsMLU* text = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(text, "en", "US", description);
  cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
  cmsMLUfree(text);
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<std::uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  cmsFreeToneCurve(curve);
  return bytes;
}

const cmsCIExyYTRIPLE kDisplayP3{{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}};
const cmsCIExyYTRIPLE kAdobeRGB{{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};

TEST(DisplayColorMatch, SRGBProfilesAreNoMatchingAndOtherDataIsRefused) {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(srgb, nullptr, &size);
  std::vector<std::uint8_t> bytes(size);
  cmsSaveProfileToMem(srgb, bytes.data(), &size);
  cmsCloseProfile(srgb);
  EXPECT_EQ(DisplayColorMatch::make(bytes), nullptr);
  EXPECT_THROW(DisplayColorMatch::make(std::vector<std::uint8_t>(300, 1)), std::invalid_argument);
  cmsHPROFILE grey = cmsCreateGrayProfile(cmsD50_xyY(), cmsBuildGamma(nullptr, 2.2));
  cmsSaveProfileToMem(grey, nullptr, &size);
  bytes.resize(size);
  cmsSaveProfileToMem(grey, bytes.data(), &size);
  cmsCloseProfile(grey);
  EXPECT_THROW(DisplayColorMatch::make(bytes), std::invalid_argument);
  const auto p3 = DisplayColorMatch::make(profileBytes(kDisplayP3, "Wide Test"));
  ASSERT_TRUE(p3);
  EXPECT_EQ(p3->name(), "Wide Test");
}

// What lcms2 makes of opaque `pixels` for `icc`, evaluated in floats without
// its optimisations (its 8-bit transforms part from that by up to 3 code
// values at the black of the raised-black profile below), rounded.
std::vector<std::uint8_t> lcmsTransformed(const std::vector<std::uint8_t>& pixels, const std::vector<std::uint8_t>& icc) {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE monitor = cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
  cmsHTRANSFORM transform = cmsCreateTransform(srgb, TYPE_RGB_FLT, monitor, TYPE_RGB_FLT, INTENT_PERCEPTUAL,
                                               cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOOPTIMIZE);
  const std::size_t count = pixels.size() / 4;
  std::vector<float> in(3 * count), out(3 * count);
  for (std::size_t i = 0; i < count; ++i)
    for (int k = 0; k < 3; ++k) in[3 * i + k] = pixels[4 * i + k] / 255.0f;
  cmsDoTransform(transform, in.data(), out.data(), static_cast<cmsUInt32Number>(count));
  cmsDeleteTransform(transform);
  cmsCloseProfile(monitor);
  cmsCloseProfile(srgb);
  std::vector<std::uint8_t> expected(pixels.size());
  for (std::size_t i = 0; i < count; ++i) {
    for (int k = 0; k < 3; ++k) {
      expected[4 * i + k] = static_cast<std::uint8_t>(std::lround(std::clamp(out[3 * i + k], 0.0f, 1.0f) * 255));
    }
    expected[4 * i + 3] = pixels[4 * i + 3];
  }
  return expected;
}

// Matching agrees with lcms2 within a code value, on every third code value
// of the cube, matched after the render (as pictures are) and in the
// render's last step (as frames are); a monitor with a raised black takes
// the grid. The matrix's table for pictures steps through linear values of
// 1/16384, 3 code values at the black of a pure gamma, so it parts from
// lcms2 by 2 code values for the darkest colours, which are left out for it;
// everything else is compared everywhere.
TEST(DisplayColorMatch, PixelsAgreeWithLcms2) {
  constexpr int kSide = 86;  // 0, 3, …, 255
  std::vector<std::uint8_t> pixels;
  for (int r = 0; r < 256; r += 3)
    for (int g = 0; g < 256; g += 3)
      for (int b = 0; b < 256; b += 3)
        pixels.insert(pixels.end(), {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), 255});
  // The same pixels as an image, kSide rows of kSide² pixels.
  Bitmap source(PixelFormat::rgba8, kSide * kSide, kSide);
  for (int y = 0; y < kSide; ++y) {
    std::memcpy(source.mutableView().row(y), pixels.data() + std::size_t(y) * kSide * kSide * 4, kSide * kSide * 4);
  }
  const ColorProfileRef& srgb = ColorProfile::named(NamedColorSpace::sRGB);
  const ImagePtr image = Image::make(source, srgb);
  const ImageContext context;
  struct ProfileCase {
    const char* name;
    std::vector<std::uint8_t> icc;
    // Pixels with a channel below are left out, after the render and in it.
    int darkestApplied, darkestRendered;
  };
  const std::vector<ProfileCase> cases{{"Display P3", profileBytes(kDisplayP3, "P3"), 0, 0},
                                       {"Adobe RGB", profileBytes(kAdobeRGB, "Adobe", 2.2), 24, 0},
                                       {"raised black", profileBytes(kDisplayP3, "Grey black", 2.2, 0.01), 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto match = DisplayColorMatch::make(c.icc);
    ASSERT_TRUE(match);
    const auto expected = lcmsTransformed(pixels, c.icc);
    auto applied = pixels;
    match->apply(applied.data(), static_cast<int>(applied.size() / 4), 1, applied.size());
    Bitmap frame(PixelFormat::rgba8, kSide * kSide, kSide);
    match->render(context, image, {0, 0, kSide * kSide, kSide}, frame.mutableView(), srgb);
    std::vector<std::uint8_t> rendered;
    for (int y = 0; y < kSide; ++y) {
      const auto* row = reinterpret_cast<const std::uint8_t*>(frame.data() + y * frame.rowBytes());
      rendered.insert(rendered.end(), row, row + kSide * kSide * 4);
    }
    ASSERT_EQ(rendered.size(), expected.size());
    int largestApplied = 0, largestRendered = 0, compared = 0;
    for (std::size_t i = 0; i < applied.size(); i += 4) {
      const int darkest = std::min({pixels[i], pixels[i + 1], pixels[i + 2]});
      compared += darkest >= c.darkestApplied;
      for (std::size_t k = 0; k < 4; ++k) {
        const int appliedOff = std::abs(applied[i + k] - expected[i + k]);
        const int renderedOff = std::abs(rendered[i + k] - expected[i + k]);
        if (darkest >= c.darkestApplied) largestApplied = std::max(largestApplied, appliedOff);
        if (darkest >= c.darkestRendered) largestRendered = std::max(largestRendered, renderedOff);
      }
    }
    EXPECT_LE(largestApplied, 1);
    EXPECT_LE(largestRendered, 1);
    EXPECT_GT(compared, 300000);
  }
}

// The rows of the render's last step give the same values in their vector
// body and in their scalar tail (a row shorter than a vector), clamping
// values out of 0…1 and NaN alike.
TEST(DisplayMatchRows, TailsGiveTheVectorBodysValues) {
  constexpr std::size_t kCount = 16;
  const std::vector<float> reds{0.2f, -0.5f, 1.7f,  NAN,  0.0f, 1.0f,  0.33f, 0.9f,
                                0.01f, 0.5f, 0.75f, 0.25f, 0.6f, 0.05f, 0.95f, 0.4f};
  std::vector<float> greens(kCount), blues(kCount);
  for (std::size_t i = 0; i < kCount; ++i) {
    greens[i] = reds[(i + 5) % kCount];
    blues[i] = reds[(i + 11) % kCount];
  }
  const float matrix[9] = {0.82f, 0.18f, 0, 0.03f, 0.96f, 0.01f, 0.02f, 0.07f, 0.91f};
  constexpr int kSteps = 64;
  std::vector<float> encode(3 * (kSteps + 1));
  for (std::size_t i = 0; i < encode.size(); ++i) {
    encode[i] = std::pow((i % (kSteps + 1)) / float(kSteps), 0.8f + 0.1f * (i / (kSteps + 1)));
  }
  constexpr int kPoints = 3;
  std::vector<float> grid(kPoints * kPoints * kPoints * 4);
  for (std::size_t i = 0; i < grid.size(); ++i) grid[i] = static_cast<float>((i * 37) % 101) / 100.0f;
  using Row = std::function<void(float*, float*, float*, std::size_t)>;
  const std::vector<std::pair<const char*, Row>> rows{
      {"matrix",
       [&](float* r, float* g, float* b, std::size_t n) {
         encodeDisplayRow(r, g, b, n, matrix, encode.data(), kSteps);
       }},
      {"grid",
       [&](float* r, float* g, float* b, std::size_t n) { encodeDisplayRowByGrid(r, g, b, n, grid.data(), kPoints); }}};
  for (const auto& [name, row] : rows) {
    SCOPED_TRACE(name);
    auto r = reds, g = greens, b = blues;
    row(r.data(), g.data(), b.data(), kCount);
    for (std::size_t i = 0; i < kCount; ++i) {
      float one[3] = {reds[i], greens[i], blues[i]};
      row(one, one + 1, one + 2, 1);
      EXPECT_NEAR(one[0], r[i], 1e-5) << i;
      EXPECT_NEAR(one[1], g[i], 1e-5) << i;
      EXPECT_NEAR(one[2], b[i], 1e-5) << i;
      EXPECT_TRUE(r[i] >= 0 && r[i] <= 1) << i;
    }
  }
}

// Opaque pixels matched through the matrix give the same codes in the
// vector body and in the scalar tail: a run whose length is no multiple of
// the vector's lanes ends in the tail.
TEST(DisplayMatchRows, OpaqueRunsGiveTheSameCodesInTheirTail) {
  constexpr std::size_t kCount = 67;
  std::vector<std::uint8_t> pixels(4 * kCount);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>((i * 53) % 256);
  float decode[256];
  for (int v = 0; v < 256; ++v) decode[v] = std::pow(v / 255.0f, 2.2f);
  const float matrix[9] = {0.82f, 0.18f, 0, 0.03f, 0.96f, 0.01f, 0.02f, 0.07f, 0.91f};
  constexpr int kSteps = 1024;
  std::vector<std::int32_t> encode(3 * (kSteps + 1));
  for (std::size_t i = 0; i < encode.size(); ++i) {
    encode[i] = static_cast<std::int32_t>(
        std::lround(255 * std::pow((i % (kSteps + 1)) / float(kSteps), 1 / (2.0f + 0.2f * (i / (kSteps + 1))))));
  }
  auto whole = pixels;
  matchOpaqueRGBA8(whole.data(), kCount, decode, matrix, encode.data(), kSteps);
  for (std::size_t i = 0; i < kCount; ++i) {
    std::uint8_t one[4] = {pixels[4 * i], pixels[4 * i + 1], pixels[4 * i + 2], 255};
    matchOpaqueRGBA8(one, 1, decode, matrix, encode.data(), kSteps);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(int(one[k]), int(whole[4 * i + k])) << "pixel " << i << " channel " << k;
  }
}

// The profile file chosen in settings is read when it is a regular file of
// a profile's size; a FIFO (which would hold the window that asks), a link
// to /dev/zero, a folder or a file of gigabytes in its place is refused at
// once and the photos are shown unmatched.
TEST(MonitorProfiles, AChosenProfileFileIsReadOnlyWhenItIsARegularFileOfAProfilesSize) {
  testing::TemporaryDirectory folder;
  const fs::path file = folder.path() / "Studio.icc";
  {
    const auto icc = profileBytes(kDisplayP3, "Studio Wide Gamut");
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(icc.data()), std::streamsize(icc.size()));
  }
  Shared<std::string> choice(SharedKey::preference(kDisplayColorProfilePreferenceKey), "");
  choice.set(file.string());
  const auto match = displayColorMatch(nullptr);
  ASSERT_TRUE(match);
  EXPECT_EQ(match->name(), "Studio Wide Gamut");
  for (testing::SpecialFile kind : testing::specialFiles()) {
    testing::placeSpecialFile(file, kind);
    EXPECT_EQ(displayColorMatch(nullptr), nullptr) << describe(kind);
  }
  choice.set("");
}

// The settings say why a chosen profile file is not in use: what the file
// is, or what its contents are; a profile that can be used has no problem.
TEST(MonitorProfiles, AChosenProfileFileThatCannotBeUsedSaysWhy) {
  testing::TemporaryDirectory folder;
  const auto write = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
    const fs::path file = folder.path() / name;
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return file.string();
  };
  const auto placed = [&](const char* name, testing::SpecialFile kind) {
    testing::placeSpecialFile(folder.path() / name, kind);
    return (folder.path() / name).string();
  };
  cmsHPROFILE grey = cmsCreateGrayProfile(cmsD50_xyY(), cmsBuildGamma(nullptr, 2.2));
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(grey, nullptr, &size);
  std::vector<std::uint8_t> greyBytes(size);
  cmsSaveProfileToMem(grey, greyBytes.data(), &size);
  cmsCloseProfile(grey);
  const std::string text = "a note, not a profile";
  struct Case {
    std::string path;
    std::optional<std::string> problem;
  };
  const Case cases[] = {
      {write("Studio.icc", profileBytes(kDisplayP3, "Studio")), std::nullopt},
      {placed("Pipe.icc", testing::SpecialFile::fifo), "It is a named pipe (FIFO), not a file."},
      {placed("Zero.icc", testing::SpecialFile::linkToDevZero), "It is a device, not a file."},
      {placed("Folder.icc", testing::SpecialFile::folder), "It is a folder, not a file."},
      {placed("Huge.icc", testing::SpecialFile::huge), "It is 8 GB, more than the 64 MB a file of its kind may be."},
      {write("Empty.icc", {}), "It is empty."},
      {write("Note.icc", std::vector<std::uint8_t>(text.begin(), text.end())), "It is not an ICC profile."},
      {write("Grey.icc", greyBytes), "It is not an RGB display profile."},
      {(folder.path() / "Missing.icc").string(), "It doesn\u2019t exist."},
  };
  for (const Case& c : cases) EXPECT_EQ(displayProfileFileProblem(c.path), c.problem) << c.path;
}

// A running X server's _ICC_PROFILE atom on the root window is the
// monitor's profile (Xvfb on the first free display).
TEST(MonitorProfiles, TheX11RootWindowAtomGivesTheMonitorProfile) {
  if (!fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed (xvfb)";
  testing::AnnouncingServer server({"/usr/bin/Xvfb", "-displayfd", "{fd}", "-nolisten", "tcp", "-screen", "0", "320x240x24"});
  ASSERT_FALSE(server.announced.empty()) << "Xvfb did not start";
  const std::string display = ":" + server.announced;
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  ASSERT_FALSE(xcb_connection_has_error(connection)) << "Xvfb " << display << " cannot be reached";
  const auto run = [&] {
    std::string output;
    const std::string command =
        "DISPLAY=" + display + " QT_QPA_PLATFORM=xcb '" PELORA_DISPLAY_PROFILE_PROBE "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[256];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    if (pipe) ::pclose(pipe);
    return output;
  };
  EXPECT_EQ(run(), "none\n");

  const auto icc = profileBytes(kDisplayP3, "Studio Wide Gamut");
  const char name[] = "_ICC_PROFILE";
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
  ASSERT_NE(atom, nullptr);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_CARDINAL, 8,
                      static_cast<std::uint32_t>(icc.size()), icc.data());
  xcb_flush(connection);
  xcb_get_input_focus_reply_t* sync = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
  std::free(sync);
  EXPECT_EQ(run(), "matched Studio Wide Gamut\n");

  xcb_delete_property(connection, root, atom->atom);
  xcb_flush(connection);
  sync = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
  std::free(sync);
  std::free(atom);
  xcb_disconnect(connection);
  EXPECT_EQ(run(), "none\n");
}

}  // namespace
}  // namespace pelora
