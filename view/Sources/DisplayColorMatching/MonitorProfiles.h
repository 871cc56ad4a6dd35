// Which profile the display pixels of a screen are matched to: the choice
// in settings (preference "displayColorProfile": absent or empty for the
// monitor's own profile, "sRGB" for no management, else the path of an ICC
// profile file), and for the monitor's own profile colord's default profile
// of the screen's output (org.freedesktop.ColorManager over the system bus),
// else the X11 root window's _ICC_PROFILE atom of the screen (the ICC
// Profiles in X convention: _ICC_PROFILE for the first, _ICC_PROFILE_<n> for
// the others). Without any, sRGB: no matching.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DisplayColorChoice/DisplayColorChoice.h"
#include "DisplayColorMatching/DisplayColorMatch.h"

class QScreen;

namespace pelora {

// The profile bytes X11 gives the screen of `index` (in the root window's
// atoms); nothing without an X11 connection or an atom.
std::optional<std::vector<std::uint8_t>> x11MonitorProfile(int index);
// colord's default profile of the output named `output` ("DP-1"); nothing
// when colord does not answer within a moment or knows no profile.
std::optional<std::vector<std::uint8_t>> colordMonitorProfile(const std::string& output);

// Why the profile file at `path`, chosen in settings, is not in use, or
// nothing when it is: what is wrong with the file ("It is a named pipe
// (FIFO), not a file.", "It is empty.") or with its contents ("It is not an
// ICC profile."). Reads the file within a profile's bound, never waiting on
// it, and makes its matching as the photo views would (once per content).
std::optional<std::string> displayProfileFileProblem(const std::string& path);

// The matching for pixels shown on `screen` (null: the primary one), after
// the setting and the monitor. Nothing for sRGB, no management or a profile
// that cannot be used (logged). Transforms are made once per profile.
std::shared_ptr<const DisplayColorMatch> displayColorMatch(const QScreen* screen);
// The same, asked of the monitor once per screen and setting: for painting
// that happens too often to ask colord or X11 each time (main thread).
std::shared_ptr<const DisplayColorMatch> rememberedDisplayColorMatch(const QScreen* screen);

// Calls `changed` on the main thread each time a monitor's profile may
// have changed while the application runs: a change of the X11 root
// window's _ICC_PROFILE or _ICC_PROFILE_<n> properties, or colord saying a
// device or profile changed (changes close together make one call). The
// remembered matches are forgotten first, so `changed` finds the new ones.
// Following lasts while the returned handle lives; on a platform without
// monitors (offscreen) nothing is ever called. Main thread only.
[[nodiscard]] std::shared_ptr<void> followMonitorProfiles(std::function<void()> changed);

// For widgets that paint with the remembered matches (called as they
// paint, `Application` being QApplication): after each change every widget
// of the application is painted again, so each asks for the new matching.
// Set up once per process, by the first call.
template <class Application>
void repaintWidgetsWhenMonitorProfilesChange() {
  static const std::shared_ptr<void> following = followMonitorProfiles([] {
    for (auto* widget : Application::allWidgets()) widget->update();
  });
}

}  // namespace pelora
