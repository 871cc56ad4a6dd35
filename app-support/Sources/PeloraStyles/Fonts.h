// The fonts the style kit asks for by family, so that a view looks the same
// whatever else a machine has installed.
#pragma once

#include <QFont>

namespace pelora {

// The family of monospaced text: DejaVu Sans Mono, which every installation
// has (fonts-dejavu-core).
inline constexpr const char* kMonospacedFamily = "DejaVu Sans Mono";

// Monospaced text at a pixel size and weight: the kit's monospaced family,
// then the system's fixed font, with the monospace style hint for a machine
// that has neither. The system's fixed font alone is whatever fontconfig
// ranks first ("Noto Sans Mono" where ImageMagick brought it), and Qt may
// not even report that one as fixed pitch.
QFont monospacedFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);

}  // namespace pelora
