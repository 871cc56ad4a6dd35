#include "SettingsFeature/Export/FormatSettingsFeature.h"

#include "SettingsFeature/SettingsPreferenceKeys.h"

namespace pelora {

FormatSettingsFeature::State::State(Shared<ExportFormat> format)
    : format(std::move(format)),
      formatPixels(SettingsPreferenceKey::exportFormatPixels()),
      formatQuality(SettingsPreferenceKey::exportFormatQuality()),
      sizeEdgePixels(SettingsPreferenceKey::exportSizeEdgePixels()),
      pngCompressionFilter(SettingsPreferenceKey::exportPNGCompressionFilter()),
      tiffCompressionMethod(SettingsPreferenceKey::exportTIFFCompressionMethod()) {}

namespace {

ExportPixelFormat pixelFormat(FormatSettingsFeature::FormatPixels pixels) {
  return pixels == FormatSettingsFeature::FormatPixels::rgba16 ? ExportPixelFormat::rgba16 : ExportPixelFormat::rgba8;
}

}  // namespace

Effect<FormatSettingsFeature::Action> FormatSettingsFeature::reduce(State& state, const Action& action) const {
  if (const auto* b = std::get_if<binding>(&action)) {
    b->action.apply(state);
    return Effect<Action>::none();
  }
  // Each option is remembered, then carried into the format where the
  // format has it, within this action and under the format's lock.
  std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, formatPixelsChanged>) {
          state.formatPixels.set(a.value);
          state.format.withLock([&](ExportFormat& format) {
            std::visit(
                [&](auto& data) {
                  using D = std::decay_t<decltype(data)>;
                  if constexpr (std::is_same_v<D, ExportFormat::TIFFFormat> || std::is_same_v<D, ExportFormat::PNGFormat>)
                    data.pixelFormat = pixelFormat(a.value);
                },
                format.dataFormat);
          });
        } else if constexpr (std::is_same_v<A, formatQualityNumberChanged>) {
          state.formatQuality.set(a.value);
          state.format.withLock([&](ExportFormat& format) {
            std::visit(
                [&](auto& data) {
                  if constexpr (requires { data.quality; }) data.quality = a.value;
                },
                format.dataFormat);
          });
        } else if constexpr (std::is_same_v<A, sizeEdgePixelsChanged>) {
          state.sizeEdgePixels.set(a.value);
          state.format.withLock([&](ExportFormat& format) {
            std::visit(
                [&](auto& size) {
                  if constexpr (requires { size.pixels; }) size.pixels = a.value;
                },
                format.size);
          });
        } else if constexpr (std::is_same_v<A, pngCompressionOptionChanged>) {
          state.pngCompressionFilter.set(a.value);
          state.format.withLock([&](ExportFormat& format) {
            if (auto* png = std::get_if<ExportFormat::PNGFormat>(&format.dataFormat)) png->compressionFilter = a.value;
          });
        } else if constexpr (std::is_same_v<A, tiffCompressionOptionChanged>) {
          state.tiffCompressionMethod.set(a.value);
          state.format.withLock([&](ExportFormat& format) {
            if (auto* tiff = std::get_if<ExportFormat::TIFFFormat>(&format.dataFormat)) tiff->compressionMethod = a.value;
          });
        }
      },
      action);
  return Effect<Action>::none();
}

}  // namespace pelora
