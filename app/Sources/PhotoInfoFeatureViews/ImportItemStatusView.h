// The badge laid over a photo that cannot be shown as it should: its import
// is queued, running or failed, its file is offline or missing, or its
// latest render could not read the file as an image. One paint function
// draws it, so the grid's painted cells draw the same badge as the widget
// over the single-photo displays.
#pragma once

#include <optional>
#include <string>

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "ProjectModel/ImportItem.h"

class QPainter;
class QTimer;

namespace pelora {

// The badge's caption: none for a processed photo whose file is reachable
// and `unreadable` false. Unreachable files win over any import status, and
// a status other than processed over `unreadable` ("Unreadable", under the
// symbol of a failure: the file was found but could not be read as an
// image).
std::optional<QString> importItemStatusText(ImportItemStatus status,
                                            const std::optional<ItemUnavailability>& unavailability,
                                            bool unreadable = false);

// One step of the processing ring, every 0.1 s: it fills by a tenth and,
// once past full, starts again at a tenth, so it never rests empty. Ten
// steps of double arithmetic leave it just below 1, drawn full.
double nextRingProgress(double progress);

// What the badge shows besides its inputs: how far the processing ring is
// and where the queued spinner's leading spoke stands (0 to 7).
struct ImportItemStatusAnimation {
  double progress = 0;
  int spinnerPhase = 0;
};

// The size of the badge, hugging its content; empty when there is none.
QSizeF importItemStatusBadgeSize(ImportItemStatus status, const std::optional<ItemUnavailability>& unavailability,
                                 bool unreadable = false);
// Draws the badge centred in `rect`, captions and ring in `foreground`;
// draws nothing when there is no badge.
void paintImportItemStatus(QPainter& painter, const QRectF& rect, ImportItemStatus status,
                           const std::optional<ItemUnavailability>& unavailability,
                           ImportItemStatusAnimation animation = {}, const QColor& foreground = Qt::white,
                           bool unreadable = false);

// The badge as a widget, painted centred in its rectangle in the palette's
// window text colour. While it shows the processing ring or the queued
// spinner and is visible, a 100 ms timer moves them. For a photo whose file
// could not be read, or whose import failed, the sentence that says why is
// written under the badge, wrapped to at most 360 wide.
class ImportItemStatusView : public QWidget {
 public:
  explicit ImportItemStatusView(QWidget* parent = nullptr);
  // `unreadable`: the sentence of the photo's latest render, when it could
  // not read the file as an image. `failure`: why the photo's import failed,
  // as it was stored (written for a failed status only).
  void setStatus(ImportItemStatus status, const std::optional<ItemUnavailability>& unavailability,
                 const std::optional<std::string>& unreadable = std::nullopt,
                 const std::optional<std::string>& failure = std::nullopt);
  std::optional<QString> text() const { return importItemStatusText(status_, unavailability_, showsUnreadable()); }
  // The sentence written under the badge, when one is.
  std::optional<QString> sentence() const;
  double progress() const { return animation_.progress; }
  bool isAnimating() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void step();
  void updateTimer();
  bool showsStatus() const;
  bool showsUnreadable() const;

  ImportItemStatus status_ = ImportItemStatus::processed;
  std::optional<ItemUnavailability> unavailability_;
  std::optional<std::string> unreadable_;
  std::optional<std::string> failure_;
  ImportItemStatusAnimation animation_;
  QTimer* timer_;
};

}  // namespace pelora
