/*
 * Turns fixture names into checked paths under the resource folder and decodes some of them. The
 * named path functions all go through one lookup that aborts when the file is absent, and the
 * image and profile loaders also abort on a decoding failure. Callers therefore have no error to
 * handle.
 */
#include "PhotographyPreviewing/PreviewFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "ImageEngine/ImageFile.h"
#include <string>

namespace pelora::previewFixtures {

namespace fs = std::filesystem;

fs::path resourceDirectory() {
  // An empty variable counts as unset. The environment is read on each call, so a change applies
  // from the next lookup.
  if (const char* dir = std::getenv("PELORA_PREVIEW_RESOURCES"); dir && *dir) return dir;
  return PELORA_PREVIEW_RESOURCES_DIR;
}

fs::path url(std::string_view name, std::string_view extension, std::string_view subfolder) {
  // The extension is appended as text, so spaces or dots in the name are harmless: "25 Neutral"
  // and "cube" in "LUTs" give "LUTs/25 Neutral.cube".
  fs::path file = resourceDirectory() / subfolder / (std::string(name) + "." + std::string(extension));
  std::error_code error;
  // The error_code overload does not throw: a failed status query answers false and ends in the
  // same message as an absent file. A directory of that name is refused too.
  if (!fs::is_regular_file(file, error)) {
    std::fprintf(stderr, "Fatal error: preview fixture %s is missing from %s\n", file.filename().c_str(),
                 resourceDirectory().c_str());
    std::abort();
  }
  return file;
}

fs::path circle_exr() { return url("circle", "exr", "Images"); }
fs::path circle_red_srgb_png() { return url("circle_red_srgb", "png", "Images"); }
fs::path gradient_srgb_png() { return url("gradient_srgb", "png", "Images"); }
fs::path gradient_color_srgb_png() { return url("gradient_color_srgb", "png", "Images"); }
fs::path ggbridge_jpg() { return url("ggbridge", "jpg", "Images"); }
fs::path car_and_house_jpg() { return url("car_and_house", "jpg", "Images"); }
fs::path capture_dawn_tokyo_jpg() { return url("capture_dawn_tokyo", "jpg", "Images"); }
fs::path capture_dusk_pacific_jpg() { return url("capture_dusk_pacific", "jpg", "Images"); }
fs::path capture_undated_jpg() { return url("capture_undated", "jpg", "Images"); }
fs::path macbeth_chart_srgb() { return url("macbeth_chart", "png", "Images"); }
// The case of the extension must match the stored file, since "DNG" and "dng" are different names
// on a case-sensitive file system.
fs::path desert_leicaM10_DNG() { return url("L1005495", "DNG", "Images"); }
fs::path portrait_proraw_dng() { return url("IMG_9245", "DNG", "Images"); }
fs::path macbeth_chart_raw() { return url("macbeth_chart", "dng", "Images"); }
fs::path CMSUnity16i_DNG() { return url("CMSUnity16i", "dng", "Images"); }
fs::path linearRamp16i_DNG() { return url("linearRamp16i", "dng", "Images"); }
fs::path blue_widegamut_proraw_DNG() { return url("blue_widegamut_proraw", "dng", "Images"); }
fs::path SonyZoom16to50Sample() { return url("DSC02383", "dng", "Images"); }
fs::path Radial_Rectilinear_GainMap() { return url("Radial_Rectilinear_GainMap", "DNG", "Images"); }
fs::path opcodes_rectilinear1() { return url("opcodes_rectilinear1", "dng", "Images"); }
fs::path lut_25_neutral() { return url("25 Neutral", "cube", "LUTs"); }
fs::path lut_25_levels_in_127() { return url("25 Levels In 127", "cube", "LUTs"); }
fs::path lut_25_levels_out_127() { return url("25 Levels Out 127", "cube", "LUTs"); }
fs::path hfaPhotoRagProfile() { return url("HFA_CanPro1000_MK_PhotoRag", "icc", "ColorProfiles"); }

namespace {
// Being noreturn lets callers end a failing branch here without returning a value, as the catch
// block in hfaPhotoRag does.
[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "Fatal error: %s\n", message.c_str());
  std::abort();
}

ImagePtr decoded(const fs::path& file) {
  ImagePtr image = readImageFile(file);
  if (!image) fatal("preview fixture " + file.string() + " cannot be decoded");
  return image;
}
}  // namespace

const ColorProfileRef& hfaPhotoRag() {
  // The static local is initialised once, even with concurrent first callers, so the returned
  // reference stays valid and later changes to the resource folder have no effect on it.
  static const ColorProfileRef profile = [] {
    const fs::path file = hfaPhotoRagProfile();
    std::ifstream in(file, std::ios::binary);
    // Stream buffer iterators copy the bytes unchanged, where formatted extraction would skip
    // whitespace values.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    try {
      return ColorProfile::fromICCData(bytes);
    } catch (const std::exception& error) {
      fatal("colour profile " + file.string() + ": " + error.what());
    }
  }();
  return profile;
}

// Neither this nor jpg checks the extension; both hand the file to the same decoder.
ImagePtr png(const fs::path& file) { return decoded(file); }
ImagePtr jpg(const fs::path& file) { return decoded(file); }
ImagePtr gradientSRGBImage() { return png(gradient_srgb_png()); }

}  // namespace pelora::previewFixtures
