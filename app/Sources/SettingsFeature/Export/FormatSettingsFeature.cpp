/*
 * Translates between an `ExportFormat`, which holds only what its file type needs, and a flat set
 * of values that keeps a choice for every file type at once. The constructor spreads the format
 * over those values, and `makeExportFormat` gathers them into a format again. `reduce` first
 * applies the action, then rebuilds the whole format and puts it into the shared box, so the box
 * follows the section's values after each action. User choices also go to the preferences, which
 * the next section built reads first.
 */
#include "SettingsFeature/Export/FormatSettingsFeature.h"

#include <cmath>

#include "SettingsFeature/SettingsPreferenceKeys.h"

namespace pelora {

using FormatSettingsAction = FormatSettingsFeature::Action;
using FormatSettingsState = FormatSettingsFeature::State;

// `makeExportFormat` must agree with these lists: the depth it falls back to, 10 for HEIC and 16
// for PNG and TIFF, has to be one offered here.
std::vector<FormatSettingsFeature::FormatPixels> FormatSettingsFeature::availablePixels(DataFormatOption format) {
  switch (format) {
    case DataFormatOption::heif: return {FormatPixels::rgba8, FormatPixels::rgba10};
    case DataFormatOption::jpg: return {};
    case DataFormatOption::png:
    case DataFormatOption::tiff: return {FormatPixels::rgba8, FormatPixels::rgba16};
  }
  // Reached only by a value outside the enum. With no default case above, compilers can warn when
  // a new format is not handled.
  return {};
}

namespace {

// Anything but `rgba16` reads as 8 bit. The 10-bit depth does not pass through here, as HEIC has a
// separate type for it.
FormatSettingsFeature::FormatPixels pixelsOf(ExportPixelFormat pixelFormat) {
  return pixelFormat == ExportPixelFormat::rgba16 ? FormatSettingsFeature::FormatPixels::rgba16
                                                  : FormatSettingsFeature::FormatPixels::rgba8;
}

// The two lists name the same five cases in the same order.
FormatSettingsFeature::ColorSpaceOption optionOf(ExportColorSpace space) {
  // The cast goes by position, so a case added to or moved in one list alone would turn later
  // colour spaces into their neighbours.
  return FormatSettingsFeature::ColorSpaceOption(int(space));
}
ExportColorSpace colorSpaceOf(FormatSettingsFeature::ColorSpaceOption option) { return ExportColorSpace(int(option)); }

}  // namespace

FormatSettingsFeature::State::State(Shared<ExportFormat> shared) : format(std::move(shared)) {
  // What the format does not carry starts as last chosen in any section.
  formatPixels = SettingsPreferenceKey::exportFormatPixels().get();
  formatQuality = SettingsPreferenceKey::exportFormatQuality().get();
  sizeEdgePixels = SettingsPreferenceKey::exportSizeEdgePixels().get();
  pngCompressionFilter = SettingsPreferenceKey::exportPNGCompressionFilter().get();
  tiffCompressionMethod = SettingsPreferenceKey::exportTIFFCompressionMethod().get();

  // The format is read after the preferences so that its own values win. A PNG preset, for
  // example, replaces the remembered depth and filter but keeps the remembered quality and TIFF
  // compression. The read goes through the member, since `shared` has been moved from.
  const ExportFormat value = format.get();
  colorSpace = optionOf(value.colorSpace);
  std::visit(
      [this](const auto& data) {
        using D = std::decay_t<decltype(data)>;
        if constexpr (std::is_same_v<D, ExportFormat::HEIFFormat>) {
          dataFormat = DataFormatOption::heif;
          formatPixels = FormatPixels::rgba8;
          formatQuality = data.quality;
        } else if constexpr (std::is_same_v<D, ExportFormat::HEIF10Format>) {
          dataFormat = DataFormatOption::heif;
          formatPixels = FormatPixels::rgba10;
          formatQuality = data.quality;
        } else if constexpr (std::is_same_v<D, ExportFormat::JPGFormat>) {
          dataFormat = DataFormatOption::jpg;
          // JPEG carries no depth, yet the remembered one is replaced by 8 bit. With 16 bit
          // remembered, a JPEG preset later switched to PNG therefore starts at 8 bit.
          formatPixels = FormatPixels::rgba8;
          formatQuality = data.quality;
        } else if constexpr (std::is_same_v<D, ExportFormat::PNGFormat>) {
          dataFormat = DataFormatOption::png;
          formatPixels = pixelsOf(data.pixelFormat);
          pngCompressionFilter = data.compressionFilter;
        } else {
          dataFormat = DataFormatOption::tiff;
          formatPixels = pixelsOf(data.pixelFormat);
          tiffCompressionMethod = data.compressionMethod;
        }
      },
      value.dataFormat);
  std::visit(
      [this](const auto& size) {
        using Z = std::decay_t<decltype(size)>;
        if constexpr (std::is_same_v<Z, ExportFormat::LongEdge>) {
          // `this->` is needed because the lambda's parameter `size` hides the member.
          this->size = SizeOption::longEdge;
          sizeEdgePixels = int(size.pixels);
        } else if constexpr (std::is_same_v<Z, ExportFormat::ShortEdge>) {
          this->size = SizeOption::shortEdge;
          sizeEdgePixels = int(size.pixels);
        } else {
          // The edge length keeps its remembered value, ready for a later switch to a long or
          // short side.
          this->size = SizeOption::fullSize;
        }
      },
      value.size);
}

// Without the tolerance, 86.00000000000001 would round up to 87, and the number would differ from
// the one the user set: 86 is stored as 0.86 and has to come back as 86.
int FormatSettingsFeature::State::formatQualityNumber() const {
  // A hair of tolerance, so that 0.86 (86.00000000000001 once scaled) stays 86.
  return int(std::ceil(formatQuality * 100 - 1e-9));
}

// Changes neither the state nor the preferences; the caller decides what to do with an adjusted
// depth.
ExportFormat FormatSettingsFeature::makeExportFormat(const FormatSettingsState& state,
                                                     std::optional<FormatPixels>* adjustedPixels) {
  ExportFormat result;
  result.colorSpace = colorSpaceOf(state.colorSpace);
  std::optional<FormatPixels> adjusted;
  // Only 8 bit or deeper matters below; each format then picks its own deeper depth. A state at
  // `rgba10` gives a 16-bit PNG, and one at `rgba16` gives a 10-bit HEIC.
  const bool eightBit = state.formatPixels == FormatPixels::rgba8;
  switch (state.dataFormat) {
    case DataFormatOption::heif:
      if (eightBit) {
        result.dataFormat = ExportFormat::HEIFFormat{state.formatQuality};
      } else {
        result.dataFormat = ExportFormat::HEIF10Format{state.formatQuality};
        // Set even when the state already says 10 bit, so the caller has to compare before
        // treating it as a change.
        adjusted = FormatPixels::rgba10;
      }
      break;
    // No adjustment is reported for JPEG, so a depth of 16 bit survives a switch to JPG and is
    // still there on the switch to PNG.
    case DataFormatOption::jpg: result.dataFormat = ExportFormat::JPGFormat{state.formatQuality}; break;
    case DataFormatOption::png:
      result.dataFormat = ExportFormat::PNGFormat{eightBit ? ExportPixelFormat::rgba8 : ExportPixelFormat::rgba16,
                                                  state.pngCompressionFilter};
      if (!eightBit) adjusted = FormatPixels::rgba16;
      break;
    case DataFormatOption::tiff:
      result.dataFormat = ExportFormat::TIFFFormat{eightBit ? ExportPixelFormat::rgba8 : ExportPixelFormat::rgba16,
                                                   state.tiffCompressionMethod};
      if (!eightBit) adjusted = FormatPixels::rgba16;
      break;
  }
  switch (state.size) {
    case SizeOption::fullSize: result.size = ExportFormat::FullSize{}; break;
    case SizeOption::longEdge: result.size = ExportFormat::LongEdge{state.sizeEdgePixels}; break;
    case SizeOption::shortEdge: result.size = ExportFormat::ShortEdge{state.sizeEdgePixels}; break;
  }
  // Written on every call, with nothing for 8 bit and JPEG, so no earlier value stays in the
  // caller's variable.
  if (adjustedPixels) *adjustedPixels = adjusted;
  return result;
}

Effect<FormatSettingsAction> FormatSettingsFeature::reduce(FormatSettingsState& state,
                                                           const FormatSettingsAction& action) const {
  // A user's choice of one of the five is this section's and the remembered one.
  std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, binding>) {
          // Changes the state alone; the preferences are written by the named actions below and by
          // the depth adjustment at the end.
          a.action.apply(state);
        } else if constexpr (std::is_same_v<A, formatPixelsChanged>) {
          state.formatPixels = a.value;
          SettingsPreferenceKey::exportFormatPixels().set(a.value);
        } else if constexpr (std::is_same_v<A, formatQualityNumberChanged>) {
          state.formatQuality = a.value / 100;
          SettingsPreferenceKey::exportFormatQuality().set(state.formatQuality);
        } else if constexpr (std::is_same_v<A, sizeEdgePixelsChanged>) {
          // This leaves only the visitor: the rebuild below still runs, with the old length. An
          // entry of 70000 over 4096 keeps 4096 in the state, the format and the preference.
          if (a.value < minimumEdgePixels || a.value > maximumEdgePixels) return;
          state.sizeEdgePixels = a.value;
          SettingsPreferenceKey::exportSizeEdgePixels().set(a.value);
        } else if constexpr (std::is_same_v<A, pngCompressionOptionChanged>) {
          state.pngCompressionFilter = a.value;
          SettingsPreferenceKey::exportPNGCompressionFilter().set(a.value);
        } else if constexpr (std::is_same_v<A, tiffCompressionOptionChanged>) {
          state.tiffCompressionMethod = a.value;
          SettingsPreferenceKey::exportTIFFCompressionMethod().set(a.value);
        }
      },
      action);
  // Then the whole format, from this section's values alone.
  std::optional<FormatPixels> adjusted;
  const ExportFormat rebuilt = makeExportFormat(state, &adjusted);
  // The box is shared with the editor, so the new value is put into it and the box itself is kept.
  state.format.withLock([&](ExportFormat& format) { format = rebuilt; });
  if (adjusted && *adjusted != state.formatPixels) {
    // The bit depth the file format can store is what is now chosen.
    state.formatPixels = *adjusted;
    // The adjusted depth is remembered like a direct choice. Going from a 16-bit PNG to HEIC
    // stores 10 bit here, and a section built later starts from that where its format has no
    // depth.
    SettingsPreferenceKey::exportFormatPixels().set(*adjusted);
  }
  return Effect<FormatSettingsAction>::none();
}

PELORA_ACTION_DEFINITION(FormatSettingsFeature)
PELORA_STATE_DEFINITION(FormatSettingsFeature)

}  // namespace pelora
