// The format section of the export preset editor: size, file format with
// its bit depth and its quality or compression, and colour profile, over the
// editor's shared export format (the editor and this feature hold the same
// box, so every change here is the editor's change).
//
// Each section holds its own five values (bit depth, quality, edge length,
// PNG filter, TIFF compression), taken from its preset's format and, where
// that format has none, from the value last chosen in any section, which is
// remembered in the user preferences. Building a section writes nothing; a
// user's choice of one of the five is the section's and the remembered one,
// so a later switch of format or a new preset starts from it. A section
// therefore never rebuilds its preset's format from another preset's values.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "ExportSettingsModel/ExportFormat.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Binding.h"
#include "FeatureStore/Reducer.h"
#include "SharedState/Shared.h"

namespace pelora {

struct FormatSettingsFeature {
  enum class ColorSpaceOption { adobeRGB, displayP3, itur2020, proPhotoRGB, sRGB };
  enum class DataFormatOption { heif, jpg, png, tiff };
  // The bit depth chosen for the formats that have one; stored as its title.
  enum class FormatPixels { rgba8, rgba10, rgba16 };
  enum class SizeOption { fullSize, longEdge, shortEdge };

  static constexpr std::array<ColorSpaceOption, 5> allColorSpaces = {
      ColorSpaceOption::adobeRGB, ColorSpaceOption::displayP3, ColorSpaceOption::itur2020,
      ColorSpaceOption::proPhotoRGB, ColorSpaceOption::sRGB};
  static constexpr std::array<DataFormatOption, 4> allDataFormats = {DataFormatOption::heif, DataFormatOption::jpg,
                                                                     DataFormatOption::png, DataFormatOption::tiff};
  static constexpr std::array<SizeOption, 3> allSizes = {SizeOption::fullSize, SizeOption::longEdge,
                                                         SizeOption::shortEdge};
  // The bit depths a file format offers: HEIC 8 and 10, PNG and TIFF 8 and
  // 16, JPG none.
  static std::vector<FormatPixels> availablePixels(DataFormatOption format);

  // The edge lengths an entry may give: 1 to 65,535, the largest side a
  // JPEG can store.
  static constexpr int minimumEdgePixels = 1;
  static constexpr int maximumEdgePixels = 65535;

  struct State {
    // The editor's own box.
    Shared<ExportFormat> format;
    ColorSpaceOption colorSpace = ColorSpaceOption::sRGB;
    DataFormatOption dataFormat = DataFormatOption::jpg;
    SizeOption size = SizeOption::fullSize;
    FormatPixels formatPixels = FormatPixels::rgba8;
    // A fraction, 1 the best.
    double formatQuality = 1;
    int sizeEdgePixels = 4096;
    PNGCompressionFilter pngCompressionFilter = PNGCompressionFilter::adaptive;
    TIFFCompressionMethod tiffCompressionMethod = TIFFCompressionMethod::lzw;

    // Over `format` itself: its values, and the remembered ones for what it
    // lacks. Writes no preference.
    explicit State(Shared<ExportFormat> format);

    // The quality as the slider's number: ×100 rounded up (0.851 gives 86).
    int formatQualityNumber() const;

    PELORA_STATE(State, format, colorSpace, dataFormat, size, formatPixels, formatQuality, sizeEdgePixels,
                 pngCompressionFilter, tiffCompressionMethod)
  };

  struct binding {
    BindingAction<State> action;
    bool operator==(const binding&) const = default;
  };
  struct formatPixelsChanged {
    FormatPixels value = FormatPixels::rgba8;
    PELORA_CASE(formatPixelsChanged, "formatPixelsChanged", value)
  };
  // The slider's number, 60 to 100.
  struct formatQualityNumberChanged {
    double value = 100;
    PELORA_CASE(formatQualityNumberChanged, "formatQualityNumberChanged", value)
  };
  // Outside 1 to 65,535 nothing changes.
  struct sizeEdgePixelsChanged {
    int value = 0;
    PELORA_CASE(sizeEdgePixelsChanged, "sizeEdgePixelsChanged", value)
  };
  struct pngCompressionOptionChanged {
    PNGCompressionFilter value = PNGCompressionFilter::adaptive;
    PELORA_CASE(pngCompressionOptionChanged, "pngCompressionOptionChanged", value)
  };
  struct tiffCompressionOptionChanged {
    TIFFCompressionMethod value = TIFFCompressionMethod::lzw;
    PELORA_CASE(tiffCompressionOptionChanged, "tiffCompressionOptionChanged", value)
  };
  struct Action : std::variant<binding, formatPixelsChanged, formatQualityNumberChanged, sizeEdgePixelsChanged,
                               pngCompressionOptionChanged, tiffCompressionOptionChanged> {
    PELORA_ACTION(Action)
  };

  // The whole format the state describes. A bit depth the file format
  // cannot store is brought to one it can (HEIC: 10; PNG and TIFF: 16) and
  // reported in `adjustedPixels`.
  static ExportFormat makeExportFormat(const State& state, std::optional<FormatPixels>* adjustedPixels = nullptr);

  Effect<Action> reduce(State& state, const Action& action) const;
};

// The titles, which are also the stored texts; a text naming no case
// converts to nothing.
PELORA_ENUM_TEXTS(FormatSettingsFeature::FormatPixels, {rgba8, "8 Bit"}, {rgba10, "10 Bit"}, {rgba16, "16 Bit"})
PELORA_ENUM_TEXTS(FormatSettingsFeature::ColorSpaceOption, {adobeRGB, "Adobe RGB"}, {displayP3, "Display P3"},
                  {itur2020, "ITU-R BT.2020"}, {proPhotoRGB, "ProPhoto RGB"}, {sRGB, "sRGB"})
PELORA_ENUM_TEXTS(FormatSettingsFeature::DataFormatOption, {heif, "HEIC"}, {jpg, "JPG"}, {png, "PNG"},
                  {tiff, "TIFF"})
PELORA_ENUM_TEXTS(FormatSettingsFeature::SizeOption, {fullSize, "Original Size"}, {longEdge, "Long Side"},
                  {shortEdge, "Short Side"})

template <>
struct Dumper<FormatSettingsFeature::binding> {
  static void dump(std::string& out, const FormatSettingsFeature::binding& a) {
    out += ".binding(";
    dumpInto(out, a.action);
    out += ')';
  }
};

}  // namespace pelora
