// Sample files for previews and tests: photographs in display formats,
// lookup tables and a printer colour profile, kept in the module's resource
// folder ("Images", "LUTs", "ColorProfiles"). The build generates them
// (synthetic, deterministic content). A fixture missing from the folder is a
// packaging defect: asking for it stops the program with a message naming it.
//
// The resource folder is $PELORA_PREVIEW_RESOURCES when set, else the one the
// build wrote.
#pragma once

#include <filesystem>
#include <string_view>

#include "ImageEngine/ColorProfile.h"
#include "ImageEngine/Image.h"

namespace pelora::previewFixtures {

std::filesystem::path resourceDirectory();
// The file `name.extension` in `subfolder` of the resource folder; stops the
// program when it is absent.
std::filesystem::path url(std::string_view name, std::string_view extension, std::string_view subfolder);

// Images.
std::filesystem::path circle_exr();
std::filesystem::path circle_red_srgb_png();
std::filesystem::path gradient_srgb_png();
std::filesystem::path gradient_color_srgb_png();
std::filesystem::path ggbridge_jpg();
std::filesystem::path car_and_house_jpg();
std::filesystem::path capture_dawn_tokyo_jpg();
std::filesystem::path capture_dusk_pacific_jpg();
std::filesystem::path capture_undated_jpg();
std::filesystem::path macbeth_chart_srgb();

// RAW photographs (DNG; synthetic Bayer files).
std::filesystem::path desert_leicaM10_DNG();
std::filesystem::path portrait_proraw_dng();
std::filesystem::path macbeth_chart_raw();
std::filesystem::path CMSUnity16i_DNG();
std::filesystem::path linearRamp16i_DNG();
std::filesystem::path blue_widegamut_proraw_DNG();
std::filesystem::path SonyZoom16to50Sample();
std::filesystem::path Radial_Rectilinear_GainMap();
std::filesystem::path opcodes_rectilinear1();

// Lookup tables (.cube).
std::filesystem::path lut_25_neutral();
std::filesystem::path lut_25_levels_in_127();
std::filesystem::path lut_25_levels_out_127();

// The printer profile's ICC file, and its colour space (made once on first
// use; a profile that cannot be read stops the program).
std::filesystem::path hfaPhotoRagProfile();
const ColorProfileRef& hfaPhotoRag();

// A PNG or JPEG file decoded as an image with its embedded colour space; a
// file that cannot be read or decoded stops the program.
ImagePtr png(const std::filesystem::path& file);
ImagePtr jpg(const std::filesystem::path& file);
// The grey gradient fixture as an image.
ImagePtr gradientSRGBImage();

}  // namespace pelora::previewFixtures
