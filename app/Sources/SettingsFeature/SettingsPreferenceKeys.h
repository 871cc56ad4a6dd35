// The user preferences the settings panes keep outside the settings
// database, each declared once with its value type and default. Every
// holder of a key sees one value; a stored value that does not read as the
// type reads as the default. The performance keys are the cache budget
// client's own (CacheBudgets.h); the keyboard and transfer keys are in
// SettingsModel/PreferenceKeys.h.
#pragma once

#include "ExportSettingsModel/ExportFormat.h"
#include "SettingsFeature/Export/FormatSettingsFeature.h"
#include "SharedState/Shared.h"

namespace pelora::SettingsPreferenceKey {

// "exportFormatPixels", default 8 bit.
Shared<FormatSettingsFeature::FormatPixels> exportFormatPixels();
// "exportFormatQuality", default 1.0.
Shared<double> exportFormatQuality();
// "exportSizeEdgePixels", default 4096.
Shared<int> exportSizeEdgePixels();
// "exportPNGCompressionFilter", default adaptive.
Shared<PNGCompressionFilter> exportPNGCompressionFilter();
// "exportTIFFCompressionMethod", default LZW.
Shared<TIFFCompressionMethod> exportTIFFCompressionMethod();

}  // namespace pelora::SettingsPreferenceKey
