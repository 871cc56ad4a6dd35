// The format settings of the export preset editor, over the editor's shared
// export format: the editor and this feature hold the same box, so a change
// here is the editor's change. The remembered control values are shared
// user preferences, one value for every preset. The format sections and
// their full recomposition complete with the export presets pane.
#pragma once

#include <variant>

#include "Coding/Coding.h"
#include "ExportSettingsModel/ExportFormat.h"
#include "FeatureStore/Binding.h"
#include "FeatureStore/Reducer.h"
#include "SharedState/Shared.h"

namespace pelora {

struct FormatSettingsFeature {
  // The bit depth chosen for the formats that have one; stored as its text.
  enum class FormatPixels { rgba8, rgba10, rgba16 };

  struct State {
    // The editor's own box.
    Shared<ExportFormat> format;
    Shared<FormatPixels> formatPixels;
    Shared<double> formatQuality;
    Shared<int> sizeEdgePixels;
    Shared<PNGCompressionFilter> pngCompressionFilter;
    Shared<TIFFCompressionMethod> tiffCompressionMethod;

    // Over `format` itself; the other fields bound to their preference keys.
    explicit State(Shared<ExportFormat> format);
    PELORA_RECORD(State, format, formatPixels, formatQuality, sizeEdgePixels, pngCompressionFilter,
                  tiffCompressionMethod)
  };

  struct binding {
    BindingAction<State> action;
    friend bool operator==(const binding&, const binding&) = default;
  };
  struct formatPixelsChanged {
    FormatPixels value = FormatPixels::rgba8;
    PELORA_CASE(formatPixelsChanged, "formatPixelsChanged", value)
  };
  struct formatQualityNumberChanged {
    double value = 1;
    PELORA_CASE(formatQualityNumberChanged, "formatQualityNumberChanged", value)
  };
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
  using Action = std::variant<binding, formatPixelsChanged, formatQualityNumberChanged, sizeEdgePixelsChanged,
                              pngCompressionOptionChanged, tiffCompressionOptionChanged>;

  Effect<Action> reduce(State& state, const Action& action) const;
};

// "8 Bit", "10 Bit", "16 Bit"; a text naming no case converts to nothing.
PELORA_ENUM_TEXTS(FormatSettingsFeature::FormatPixels, {rgba8, "8 Bit"}, {rgba10, "10 Bit"}, {rgba16, "16 Bit"})

template <>
struct Dumper<FormatSettingsFeature::binding> {
  static void dump(std::string& out, const FormatSettingsFeature::binding& a) {
    out += ".binding(";
    dumpInto(out, a.action);
    out += ')';
  }
};

}  // namespace pelora
