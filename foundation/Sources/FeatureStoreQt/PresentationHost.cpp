#include "FeatureStoreQt/PresentationHost.h"

#include <QEvent>
#include <QTimer>

namespace pelora::detail {
namespace {

// Sees a window's close event before the window handles it.
class CloseWatcher final : public QObject {
 public:
  CloseWatcher(QWidget* widget, std::function<void()> onClose) : QObject(widget), onClose_(std::move(onClose)) {
    widget->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close && watched == parent()) onClose_();
    return false;
  }

 private:
  std::function<void()> onClose_;
};

}  // namespace

void watchUserClose(QWidget* widget, std::function<void()> onUserClose) {
  if (auto* dialog = qobject_cast<QDialog*>(widget)) {
    QObject::connect(dialog, &QDialog::finished, dialog, [onUserClose](int) { onUserClose(); });
    return;
  }
  if (auto* menu = qobject_cast<QMenu*>(widget)) {
    // A menu hides before its chosen entry triggers: look once that is done.
    QObject::connect(menu, &QMenu::aboutToHide, menu, [menu, onUserClose] {
      QTimer::singleShot(0, menu, [onUserClose] { onUserClose(); });
    });
    return;
  }
  new CloseWatcher(widget, std::move(onUserClose));
}

}  // namespace pelora::detail
