// The small read-outs of one photo's metadata: source file, capture date,
// lens, pixel size, camera settings and star rating. Each shows its value,
// a redacted placeholder (a rounded bar where the sample text would be)
// while the value loads, and, when the value is known to be missing, either
// nothing (collapse: the read-out is hidden and takes no room) or an empty
// line that keeps its height.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QWidget>

#include "ImageMetadata/CaptureDateTime.h"
#include "ImageMetadata/ImageMetadata.h"
#include "ImageMetadata/PixelSize.h"
#include "PhotoInfoFeature/MetadataDetail.h"
#include "PhotoInfoFeature/SourceImages.h"
#include "ProjectModel/Browsing/Ratings.h"

class QMenu;

namespace pelora {

// The sample capture time whose text stands in for a loading date.
inline constexpr CaptureDateTime kPlaceholderCaptureDateTime{
    .year = 2004, .month = 11, .day = 29, .hour = 21, .minute = 33, .second = 9};

// "6000 × 4000": whole numbers, no grouping separators.
QString imageSizeText(const PixelSize& size);

// One line of read-out text, painted: the text, a redaction bar as wide as
// a placeholder text, or nothing.
class ReadoutText : public QWidget {
 public:
  explicit ReadoutText(QWidget* parent = nullptr);

  void setText(const QString& text);
  // A rounded bar in the foreground colour at 20 % where `placeholder`
  // would be drawn.
  void setRedacted(const QString& placeholder);
  // Hidden: with `collapse` taking no room, else keeping one line's height.
  void setUnavailable(bool collapse);
  void setElideMode(Qt::TextElideMode mode);

  QString text() const { return text_; }
  bool isRedacted() const { return redacted_; }
  // What the line stands for: its text, or the placeholder it redacts.
  QString shownText() const { return text_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QString text_;
  bool redacted_ = false;
  Qt::TextElideMode elide_ = Qt::ElideRight;
};

// Capture date: abbreviated date and short time in the user's locale, the
// camera's wall clock unchanged.
class MetadataDateView : public ReadoutText {
 public:
  explicit MetadataDateView(bool collapse, QWidget* parent = nullptr);
  void setDate(const OptionalMetadata<CaptureDateTime>& date);

 private:
  bool collapse_;
};

// The lens model, verbatim.
class MetadataLensView : public ReadoutText {
 public:
  explicit MetadataLensView(bool collapse, QWidget* parent = nullptr);
  void setLensModel(const OptionalMetadata<std::string>& lensModel);

 private:
  bool collapse_;
};

// The oriented native pixel size, "6000 × 4000".
class MetadataImageSizeView : public ReadoutText {
 public:
  explicit MetadataImageSizeView(bool collapse, QWidget* parent = nullptr);
  void setOrientedNativeSize(const OptionalMetadata<PixelSize>& size);

 private:
  bool collapse_;
};

// The capsule of one camera setting: its text in a small monospaced font
// inside a faint rounded outline. An empty capsule is drawn invisible but
// keeps its place; a fixed width makes a loading capsule.
class TechReadout : public QWidget {
 public:
  explicit TechReadout(QWidget* parent = nullptr);
  // `text` none: invisible. `loadingWidth`: an empty capsule of that width.
  void setValue(const std::optional<QString>& text, std::optional<int> loadingWidth = std::nullopt);
  QString text() const { return text_; }
  bool isInvisible() const { return invisible_; }
  bool isLoading() const { return loadingWidth_.has_value(); }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  bool invisible_ = false;
  std::optional<int> loadingWidth_;
};

// Aperture, shutter speed and ISO as three capsules in that order; a
// missing one stays invisible in its place. While loading: three faint
// empty capsules 20, 30 and 40 wide.
class MetadataCameraSettingsView : public QWidget {
 public:
  explicit MetadataCameraSettingsView(bool collapse, QWidget* parent = nullptr);
  void setImageMetadata(const RequiredMetadata<ImageMetadata>& metadata);
  const std::array<TechReadout*, 3>& capsules() const { return capsules_; }
  bool isLoading() const { return loading_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool collapse_;
  bool loading_ = false;
  std::array<TechReadout*, 3> capsules_{};
};

// One star of the rating read-out: lit up to the current rating, else a
// faint outline. Clicking the current rating's star clears it.
class MetadataRatingButton : public QAbstractButton {
 public:
  MetadataRatingButton(Rating rating, QWidget* parent = nullptr);
  Rating rating() const { return rating_; }
  bool isLit() const { return lit_; }
  void setLit(bool lit);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Rating rating_;
  bool lit_ = false;
};

// Five star buttons, one to five left to right; reports the clicked rating,
// or none when the clicked star is the current rating. While loading: a
// redacted sample text.
class MetadataRatingsView : public QWidget {
 public:
  using Action = std::function<void(std::optional<Rating>)>;
  explicit MetadataRatingsView(Action action, QWidget* parent = nullptr);
  void setValue(const RequiredMetadata<XMPRating>& value);
  std::optional<Rating> currentRating() const { return current_; }
  const std::array<MetadataRatingButton*, 5>& buttons() const { return buttons_; }
  ReadoutText* placeholder() const { return placeholder_; }

 private:
  Action action_;
  XMPRating stored_ = XMPRating::zero;
  std::optional<Rating> current_;
  ReadoutText* placeholder_;
  std::array<MetadataRatingButton*, 5> buttons_{};
};

// The file a photo is shown from. With two or more files and one of them
// primary it is a pull-down listing them all, the primary one checked;
// choosing one, checked or not, reports its image. One file: its name
// alone. None, or none primary among several: "Unknown File".
class MetadataSourceFilePicker : public QWidget {
 public:
  using OnSelectionChanged = std::function<void(const SourceFileSelection&)>;
  explicit MetadataSourceFilePicker(OnSelectionChanged onSelectionChanged, QWidget* parent = nullptr);
  void setImages(const RequiredMetadata<std::vector<SourceImage>>& images);

  ReadoutText* label() const { return label_; }
  bool hasChevron() const { return hasChevron_; }
  // The pull-down's menu; none when the read-out is not a pull-down.
  QMenu* menu() const { return menu_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutLabel();

  OnSelectionChanged onSelectionChanged_;
  ReadoutText* label_;
  QMenu* menu_ = nullptr;
  bool hasChevron_ = false;
};

}  // namespace pelora
