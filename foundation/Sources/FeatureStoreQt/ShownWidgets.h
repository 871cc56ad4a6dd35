// Widgets made for a store's state, added to a layout on screen.
#pragma once

class QBoxLayout;
class QWidget;

namespace pelora {

// Inserts `widget` into `layout` at `index` (-1: at the end) and, when the
// layout's widget is on screen, shows it now, unless it was hidden on
// purpose. The toolkit would show it later, from an event it posts: a view
// made for a store's state reads that state as it shows, and an action
// handled before that event (another photo stepped to) may have taken the
// state away meanwhile, while the view stays on screen a moment longer.
void insertShown(QBoxLayout& layout, QWidget* widget, int index = -1);

}  // namespace pelora
