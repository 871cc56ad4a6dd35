// Makes a widget a drop target: drags that carry one of a delegate's content
// types reach the delegate's operations. Drag enter asks `validateDrop` and
// then tells `dropEntered`; moves ask `dropUpdated`; leaving tells
// `dropExited`; a drop asks `performDrop` with the drop's items read out of
// the drag data at that moment.
#pragma once

#include <memory>

#include "TypedDrop/TypedDrop.h"

class QObject;
class QWidget;

namespace pelora {

// Installs the target on `widget` (which it lives and dies with) and answers
// it; a second call on one widget adds a second target.
QObject* onTypedDrop(QWidget* widget, std::shared_ptr<TypedDropDelegate> delegate);

}  // namespace pelora
