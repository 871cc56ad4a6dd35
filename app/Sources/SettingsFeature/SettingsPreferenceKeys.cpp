/*
 * Makes a shared handle on one stored preference at each call, naming its key and the default that
 * stands in when nothing is stored. The functions keep nothing themselves; two callers meet
 * through the key.
 */
#include "SettingsFeature/SettingsPreferenceKeys.h"

namespace pelora::SettingsPreferenceKey {

Shared<FormatSettingsFeature::FormatPixels> exportFormatPixels() {
  return Shared<FormatSettingsFeature::FormatPixels>(SharedKey::preference("exportFormatPixels"),
                                                     FormatSettingsFeature::FormatPixels::rgba8);
}
Shared<double> exportFormatQuality() { return Shared<double>(SharedKey::preference("exportFormatQuality"), 1.0); }
// With nothing stored this reads 4096. The key text is what finds the stored value, so renaming it
// would bring the default back.
Shared<int> exportSizeEdgePixels() { return Shared<int>(SharedKey::preference("exportSizeEdgePixels"), 4096); }
Shared<PNGCompressionFilter> exportPNGCompressionFilter() {
  return Shared<PNGCompressionFilter>(SharedKey::preference("exportPNGCompressionFilter"),
                                      PNGCompressionFilter::adaptive);
}
Shared<TIFFCompressionMethod> exportTIFFCompressionMethod() {
  return Shared<TIFFCompressionMethod>(SharedKey::preference("exportTIFFCompressionMethod"),
                                       TIFFCompressionMethod::lzw);
}

}  // namespace pelora::SettingsPreferenceKey
