// Sheets the user can resize: the content proposes an ideal size for the
// sheet's window, can be made larger without limit, and not smaller than a
// minimum, which the window's minimum size enforces. Nothing is saved: each
// sheet opens at the ideal size.
#pragma once

#include <QSize>

class QWidget;

namespace pelora {

// The picker sheets' sizes.
inline constexpr QSize kPickerSheetMinimumSize{800, 600};
inline constexpr QSize kPickerSheetIdealSize{1100, 800};

// Places an invisible view in `content` that, once the content is in a
// window, makes that window resizable with `minSize` as its minimum, opens
// it at `idealSize`, and puts the minimum back whenever the window is
// resized after something else changed it. A later call on the same content
// changes nothing that is already shown.
void resizableSheet(QWidget* content, QSize minSize, QSize idealSize);

}  // namespace pelora
