// The looks of the empty-state views on the project's canvas, whichever of
// its four colours the user chose, following that colour as it changes.
//
// The foreground: on a white canvas dark on light (tint and text gray32,
// secondary text gray55, background gray90, the light scheme); on black,
// dark gray and middle gray light on dark (tint warm white, text gray90,
// secondary gray55, background gray13, the dark scheme).
//
// The background: the content centred in all the room offered over the
// photograph "EmptyProjectPhoto", which fills the area at its own aspect
// (cropped, never squeezed) at 20 % opacity on white and 30 % otherwise. The
// photograph takes no clicks: outside the content they reach what lies
// below.
#pragma once

#include <filesystem>
#include <optional>

#include <QImage>
#include <QWidget>

#include "CanvasColor/CanvasColor.h"

namespace pelora {

// Sets the foreground look on `content` and its subtree; it follows the
// canvas colour of `content`'s surroundings.
void applyEmptyViewForeground(QWidget* content);

// The foreground settings of one canvas colour.
struct EmptyViewForeground {
  QColor tint, primary, secondary, background;
  bool isLight = false;
  static EmptyViewForeground of(CanvasColor canvasColor);
  bool operator==(const EmptyViewForeground&) const = default;
};

// The photograph's opacity on a canvas colour.
double emptyProjectPhotoOpacity(CanvasColor canvasColor);

// The photograph of the empty views, read once from the module's resources.
// A missing or unreadable file is reported once as a runtime issue and gives
// a null image: the views are drawn without it.
const QImage& emptyProjectPhoto();
// The photograph in `resources` (the module's resource folder, when found).
QImage readEmptyProjectPhoto(const std::optional<std::filesystem::path>& resources);

// Holds `content` centred over the photograph.
class EmptyViewBackground final : public QWidget {
 public:
  EmptyViewBackground(QWidget* content, QWidget* parent = nullptr, const QImage& photo = emptyProjectPhoto());

  QWidget* content() const { return content_; }
  // The photograph's rectangle, in this widget's coordinates: the area
  // filled at the photo's aspect, centred (it may exceed the widget).
  QRectF photoRect() const;
  double photoOpacity() const;
  bool hasPhoto() const { return !photo_.isNull(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* content_;
  QImage photo_;
};

}  // namespace pelora
