// Helpers of the editing controls' tests: the application, pointer events,
// grabbing and colour checks.
#pragma once

#include <QApplication>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWidget>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "Clocks/Clock.h"
#include "Clocks/Scheduler.h"
#include "Dependencies/BuiltinDependencies.h"

namespace pelora::testing {

inline QApplication& application() {
  static int argc = 1;
  static char name[] = "EditorControlsTests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Takes the small blocks that were freed and not yet reused, and fills
// them with a pattern, as later work would: something still reading an
// object freed before the call then reads garbage at once. The blocks stay
// taken for the rest of the process.
inline void overwriteFreedMemory() {
  for (std::size_t size = 16; size <= 1024; size += 16)
    for (int i = 0; i < 64; ++i)
      if (void* block = std::malloc(size)) std::memset(block, 0xA5, size);
}

// A first base of fixtures that hold widgets as members.
struct WithApplication {
  WithApplication() { application(); }
};

inline std::shared_ptr<TestClock> testClock() {
  return std::dynamic_pointer_cast<TestClock>(dependency<ContinuousClockKey>());
}
inline std::shared_ptr<TestScheduler> testMainQueue() {
  return std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>());
}

inline std::chrono::milliseconds doubleClickInterval() {
  application();
  return std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

// Pointer events with the left button, sent straight to the widget.
enum class Pointer { press, doubleClick, move, release };
inline void pointer(QWidget& widget, Pointer kind, QPointF position) {
  const QEvent::Type type = kind == Pointer::press         ? QEvent::MouseButtonPress
                            : kind == Pointer::doubleClick ? QEvent::MouseButtonDblClick
                            : kind == Pointer::move        ? QEvent::MouseMove
                                                           : QEvent::MouseButtonRelease;
  const Qt::MouseButton button = kind == Pointer::move ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButtons held = kind == Pointer::release ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, position, widget.mapToGlobal(position), button, held, Qt::NoModifier);
  QApplication::sendEvent(&widget, &event);
}

// Renders the widget and its children on a transparent image.
inline QImage grab(QWidget& widget) {
  application();
  widget.ensurePolished();
  if (widget.graphicsEffect())
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

inline std::string describe(QRgb p) {
  return "(" + std::to_string(qRed(p)) + ", " + std::to_string(qGreen(p)) + ", " + std::to_string(qBlue(p)) + ", " +
         std::to_string(qAlpha(p)) + ")";
}

// Whether a premultiplied pixel is the colour within `tolerance` per channel.
inline bool near(QRgb pixel, QColor expected, int tolerance = 2) {
  const QRgb e = expected.rgba();
  const QRgb p = qUnpremultiply(pixel);
  return std::abs(qRed(p) - qRed(e)) <= tolerance && std::abs(qGreen(p) - qGreen(e)) <= tolerance &&
         std::abs(qBlue(p) - qBlue(e)) <= tolerance && std::abs(qAlpha(p) - qAlpha(e)) <= tolerance;
}

inline QColor rgb(double r, double g, double b, double a = 1) {
  return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

}  // namespace pelora::testing
