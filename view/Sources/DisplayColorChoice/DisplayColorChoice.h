// The display profile the photo views match their pixels to, as the
// preference "displayColorProfile" holds it: absent or empty for the
// monitor's own profile, "sRGB" for no management, else the path of an ICC
// profile file.
#pragma once

namespace pelora {

inline constexpr const char* kDisplayColorProfilePreferenceKey = "displayColorProfile";
// The monitor's own profile (colord's, or X11's _ICC_PROFILE).
inline constexpr const char* kDisplayColorProfileMonitor = "";
// The choice that turns matching off.
inline constexpr const char* kDisplayColorProfileNone = "sRGB";

}  // namespace pelora
