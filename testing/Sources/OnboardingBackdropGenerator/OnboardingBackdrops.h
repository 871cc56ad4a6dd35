// The two backgrounds of the first-run screens, painted rather than
// photographed: "tree", a lone tree on a hill against a dusk sky, and
// "moab", a sandstone arch before desert mesas at sundown. Each is the same
// picture on every run (a fixed seed drives its irregular shapes).
#pragma once

#include <QImage>
#include <QSize>

namespace pelora::testing {

QImage paintTreeBackdrop(QSize size);
QImage paintMoabBackdrop(QSize size);

// The size both are generated at.
inline QSize onboardingBackdropSize() { return {1600, 1000}; }

}  // namespace pelora::testing
