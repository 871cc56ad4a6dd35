// The drawing parts of a grid cell's metadata band: one line of text (or a
// redaction block while its value loads), an outlined pill, the row of
// camera-setting pills, five clickable stars and the source-file picker.
// Every visible cell carries a band, so none of them is a widget: each is a
// plain object with a frame in its owner's coordinates (y grows down, a
// point is one pixel) that paints itself with QPainter. Text sizes, fonts
// and tinted symbol images come from process-wide caches, so many cells
// showing the same values measure each text once. Main thread only.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "ImageMetadata/ImageMetadata.h"
#include "PhotoInfoFeature/MetadataDetail.h"
#include "PhotoInfoFeature/SourceImages.h"
#include "ProjectModel/Browsing/Ratings.h"

class QMenu;
class QPainter;

namespace pelora {

// The height of every row of the band.
inline constexpr double metadataRowHeight = 14;

// An opaque sRGB gray, optionally with an alpha.
QColor metadataGray(double level, double alpha = 1);

// One line of metadata text, or a redaction block as wide as a placeholder.
class MetadataTextLayer {
 public:
  enum class Truncation { end, middle };

  MetadataTextLayer(bool monospaced, Truncation truncation);

  QRectF frame;
  bool hidden = false;

  // Shows `text` in `color`, hides the block, then measures.
  void setText(const QString& text);
  // Shows a block as wide as `placeholder` in the redaction font, no text.
  void setRedacted(const QString& placeholder);
  // Sizes `text` into textSize(); nothing when it is the last text measured.
  void measure(const QString& text);

  const QColor& color() const { return color_; }
  void setColor(const QColor& color) { color_ = color; }
  bool rightAligned() const { return rightAligned_; }
  void setRightAligned(bool rightAligned) { rightAligned_ = rightAligned; }

  // The shown text's size, or the block's while redacted.
  QSizeF textSize() const { return textSize_; }
  QSizeF redactedSize() const { return redactedSize_; }
  const std::optional<QString>& lastMeasuredText() const { return lastMeasuredText_; }
  bool isRedacted() const { return redacted_; }
  // What is drawn: the full text, or a shortened form the owner set.
  const QString& string() const { return string_; }
  void setString(const QString& string) { string_ = string; }
  const QFont& resolvedFont() const { return *resolvedFont_; }
  Truncation truncation() const { return truncation_; }

  // Where the block stands inside the frame: at most the frame's width and
  // 11 high, at the right edge when right-aligned, vertically centred.
  QRectF redactedRect() const;

  void paint(QPainter& painter) const;

  // The system font of `size`, with monospaced digits on request; cached.
  static const QFont& font(double size, bool monospaced);
  // The 11-pixel font the blocks are measured in.
  static const QFont& redactionFont();
  // The size of `text` in `font`, measured once per font and text.
  static QSizeF measuredSize(const QFont& font, const QString& text);
  // How many texts the size cache has measured (its misses), for tests.
  static int measurementCount();

 private:
  const QFont* resolvedFont_;
  Truncation truncation_;
  QString string_;
  QColor color_ = Qt::white;
  bool rightAligned_ = false;
  bool redacted_ = false;
  QSizeF textSize_;
  QSizeF redactedSize_;
  std::optional<QString> lastMeasuredText_;
};

// A text in an outlined box with corners of 3, in the fixed-width font.
class PillLayer {
 public:
  QRectF frame;
  bool hidden = false;
  QColor textColor = metadataGray(0.55);
  QColor pillStroke = metadataGray(0.18);

  // With a text: shown, sized to the text plus (4, 2). None: hidden, size 0.
  void setText(const std::optional<QString>& text);
  const QString& text() const { return text_; }
  QSizeF pillSize() const { return pillSize_; }
  void paint(QPainter& painter) const;

  // The 10-pixel fixed-width font of pills.
  static const QFont& pillFont();
  // A pill text's size, measured once per text.
  static QSizeF measuredSize(const QString& text);

 private:
  QString text_;
  QSizeF pillSize_;
};

// Aperture, shutter speed and ISO pills in a row with 2-pixel gaps, or three
// redaction blocks of the sizes of f∕1, 100" and ISO100 while loading.
class CameraSettingsLayer {
 public:
  CameraSettingsLayer();

  QRectF frame;
  bool hidden = false;

  void update(const RequiredMetadata<ImageMetadata>& imageMetadata);
  const QColor& foregroundColor() const { return foregroundColor_; }
  void setForegroundColor(const QColor& color);
  const QColor& pillStrokeColor() const { return pillStrokeColor_; }
  void setPillStrokeColor(const QColor& color);
  // The width of what is shown (0 for nothing) and the row height.
  QSizeF totalSize() const { return totalSize_; }
  bool isRedacted() const { return !redactedLayers_[0].hidden; }

  PillLayer& aperturePill() { return pills_[0]; }
  PillLayer& shutterSpeedPill() { return pills_[1]; }
  PillLayer& isoPill() { return pills_[2]; }
  const std::array<PillLayer, 3>& pills() const { return pills_; }
  struct Block {
    QRectF rect;
    bool hidden = true;
  };
  const std::array<Block, 3>& redactedLayers() const { return redactedLayers_; }

  void paint(QPainter& painter) const;

  // The three block sizes, measured on first use.
  static const std::array<QSizeF, 3>& redactionSizes();

 private:
  void layoutPills();
  void showRedacted();
  void layoutRedacted();
  void applyForegroundColor();

  std::array<PillLayer, 3> pills_;
  std::array<Block, 3> redactedLayers_;
  QColor foregroundColor_ = metadataGray(0.55);
  QColor pillStrokeColor_ = metadataGray(0.18);
  QSizeF totalSize_{0, metadataRowHeight};
};

// Five stars, 2 pixels apart; a click on star i rates i + 1, or clears the
// rating when that is the rating shown. While loading, a redaction bar.
class RatingStarsView {
 public:
  RatingStarsView();

  QRectF frame;
  bool hidden = false;
  std::function<void(std::optional<Rating>)> onRatingTapped;

  void update(const RequiredMetadata<XMPRating>& rating);
  const QColor& color() const { return color_; }
  void setColor(const QColor& color);
  // (5s + 8, t) for stars of s × t, else zero.
  QSizeF intrinsicContentSize() const;
  void layout();
  // `point` in the view's coordinates. Ignored while loading or outside the
  // five stars.
  void mousePress(QPointF point);

  struct Star {
    QRectF rect;
    bool hidden = false;
    bool filled = false;
    double opacity = 0.3;
  };
  const std::array<Star, 5>& starLayers() const { return starLayers_; }
  std::optional<Rating> currentRating() const { return currentRating_; }
  bool isLoading() const { return !redactedHidden_; }
  QRectF redactedRect() const { return redactedRect_; }

  void paint(QPainter& painter) const;

  // The drawn star's size (s × t): 12 × 12.
  static QSizeF starSize();
  // The empty and the filled star in `color`, made once per colour.
  static const std::pair<QImage, QImage>& tintedStars(const QColor& color);

 private:
  void applyStars();

  std::array<Star, 5> starLayers_;
  bool redactedHidden_ = true;
  QRectF redactedRect_;
  std::optional<Rating> currentRating_;
  QColor color_ = Qt::white;
  const std::pair<QImage, QImage>* stars_;
};

// The name of the photo's primary file, middle-truncated to fit, with a
// chevron that opens a menu of its files when there are several.
class SourceFilePickerView {
 public:
  SourceFilePickerView();

  QRectF frame;
  bool hidden = false;
  std::function<void(const SourceFileSelection&)> onSelectionChanged;

  void setImages(std::vector<SourceImage> images);
  const std::vector<SourceImage>& images() const { return images_; }
  const QColor& color() const { return color_; }
  void setColor(const QColor& color);
  bool isInteractive() const { return isInteractive_; }
  // The text's width plus the chevron's (and 2) when interactive; height 14.
  QSizeF contentSize() const { return contentSize_; }

  void layout();
  // The width the name takes in `width`, middle-truncating it (first and
  // last characters around "…") when it does not fit.
  double fitText(double width);
  // Whether a press at `point` (the picker's coordinates) is the picker's:
  // only while interactive, so a single file's name lets clicks through.
  bool hitTest(QPointF point) const;

  // One checkable item per image, the primary one checked; choosing one
  // calls imageSelected with its index.
  std::unique_ptr<QMenu> makeMenu();
  // Pops the menu up at `globalBottomLeft`, when interactive.
  void showMenu(QPoint globalBottomLeft);
  void imageSelected(int tag);

  MetadataTextLayer& textLayer() { return textLayer_; }
  const MetadataTextLayer& textLayer() const { return textLayer_; }
  bool chevronHidden() const { return chevronHidden_; }
  QRectF chevronRect() const { return chevronRect_; }

  void paint(QPainter& painter) const;

  // "chevron.down" at 8 pixels, medium weight.
  static QSizeF chevronSize();
  static const QImage& tintedChevron(const QColor& color);

 private:
  MetadataTextLayer textLayer_;
  std::vector<SourceImage> images_;
  bool isInteractive_ = false;
  QColor color_ = Qt::white;
  QSizeF contentSize_{0, metadataRowHeight};
  bool chevronHidden_ = true;
  QRectF chevronRect_;
  const QImage* chevron_ = nullptr;
};

// `image` with its alpha as a mask filled with `color`; a null image stays null.
QImage tintedImage(const QImage& image, const QColor& color);

}  // namespace pelora
