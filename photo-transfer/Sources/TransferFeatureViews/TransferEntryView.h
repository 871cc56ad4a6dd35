// One finished file of a transfer's log, as its row draws it: the thumbnail
// of its first copy in a 40 × 40 square (empty without copies), a status
// symbol by verdict, the file name, the first 12 hex digits of its content
// hash, a line per destination (the folder and path of the copy, and for a
// failed or different file a warning and the outcome's text), and for a
// failed file the reason, or that the source was removed. Rows are painted
// by the log's delegate, never made as a widget per file.
#pragma once

#include <QColor>
#include <QRectF>
#include <optional>
#include <string>
#include <vector>

#include "TransferCore/FileDelivery.h"
#include "TransferFeatureViews/TransferStyles.h"
#include "URL/URL.h"

class QImage;
class QPainter;

namespace pelora {

class TransferEntryView {
 public:
  enum class Status { copied, skipped, incomplete, failed };
  struct DestinationLine {
    // The destination folder's name, "/", and the copy's path below it.
    std::string location;
    // A failed copy or a different file already there.
    bool isProblem = false;
    // The outcome's text, for problems only.
    std::string outcomeText;
    bool operator==(const DestinationLine&) const = default;
  };

  static constexpr qreal thumbnailSide = 40;
  static constexpr qreal spacing = 10;
  static constexpr qreal inset = 2;

  TransferEntryView(const FileDelivery& entry, bool isSourceRemoved);

  Status status() const { return status_; }
  const std::string& fileName() const { return fileName_; }
  const std::optional<std::string>& hashText() const { return hash_; }
  const std::vector<DestinationLine>& destinationLines() const { return lines_; }
  // For a failed file: why, or "The source was removed"; none otherwise.
  const std::optional<std::string>& failureText() const { return failure_; }
  // The copy the thumbnail shows: the first in place, else the first
  // destination's; none without.
  const std::optional<URL>& thumbnailURL() const { return thumbnail_; }

  // The row's height; it does not depend on the width.
  qreal height() const;
  // The thumbnail's square within a row drawn in `rect`.
  static QRectF thumbnailRect(const QRectF& rect);
  // Draws the row; `thumbnail` is the picture of the first copy, or none
  // (the square then shows the placeholder while there are copies).
  void paint(QPainter& painter, const QRectF& rect, const TransferStyles& styles, const QColor& secondary,
             const QImage* thumbnail) const;

 private:
  Status status_;
  std::string fileName_;
  std::optional<std::string> hash_;
  std::vector<DestinationLine> lines_;
  std::optional<std::string> failure_;
  std::optional<URL> thumbnail_;
};

// The copy that "Show in File Manager" reveals for a delivery: the first
// destination that was created, already there or there unconfirmed, as the
// root's text followed by the relative path's; none when every copy failed
// or met another file, or there are none.
std::optional<URL> revealedCopy(const FileDelivery& delivery);

}  // namespace pelora
