// The square thumbnail of one transfer file (a file reachable by URL, or a
// file on a camera): a faint placeholder until the picture arrives, then the
// picture fitted into the square with rounded corners. Pictures load only
// while a view is on screen, through a loader that keeps the latest finished
// ones, so scrolling back shows them without fetching again; a view leaving
// the screen cancels its request (a camera request still waiting is
// withdrawn from the camera queue).
#pragma once

#include <QHash>
#include <QObject>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <variant>

#include "Concurrency/Task.h"
#include "TransferCore/SourceFile.h"
#include "TransferFeature/Clients/ThumbnailClient.h"
#include "URL/URL.h"

class QImage;

namespace pelora {

// What to picture: a file by URL, or a file on a camera.
struct ThumbnailSource {
  // A file's size and modification date as a survey listed it.
  struct Listed {
    std::int64_t byteCount = 0;
    std::optional<Date> modificationDate;
    bool operator==(const Listed&) const = default;
  };
  std::variant<URL, SourceFile> value;
  // For a file by URL, what it was when listed, when known: a card swapped
  // for another in the same reader holds other photos at the same places,
  // which must not be shown with the first card's pictures.
  std::optional<Listed> listed;
  static ThumbnailSource file(URL url, std::optional<Listed> listed = std::nullopt) {
    return {std::move(url), std::move(listed)};
  }
  static ThumbnailSource camera(SourceFile file) { return {std::move(file), std::nullopt}; }
  // A folder file by its URL (the root's text followed by the path's) as it
  // was listed; a camera file as itself.
  static ThumbnailSource of(const SourceFile& file);
  bool operator==(const ThumbnailSource&) const = default;
};

// The picture as Qt draws it (shares nothing with the thumbnail's bitmap).
QImage imageOf(const Thumbnail& thumbnail);

// Loads pictures through a thumbnail client and keeps the last `capacity`
// finished ones (a file that has no picture too). Lives on the GUI thread.
class ThumbnailLoader final : public QObject {
 public:
  using Ticket = std::uint64_t;
  explicit ThumbnailLoader(ThumbnailClient client, std::size_t capacity = 512, QObject* parent = nullptr);
  ~ThumbnailLoader() override;
  // The application's loader, over the `thumbnails` dependency.
  static ThumbnailLoader& shared();

  // A finished picture of `source`, if the loader keeps one (the inner
  // optional is none for a file that has none).
  std::optional<std::optional<Thumbnail>> cached(const ThumbnailSource& source);
  // Starts loading `source` (`size` points for a file) and calls `done`
  // on the GUI thread with the result, unless the ticket is cancelled first.
  Ticket load(const ThumbnailSource& source, double size, std::function<void(std::optional<Thumbnail>)> done);
  // Cancels the request: its task is cancelled and `done` is not called.
  void cancel(Ticket ticket);
  std::size_t runningCount() const { return running_.size(); }

 private:
  struct Running {
    Task<std::optional<Thumbnail>> task;
    std::function<void(std::optional<Thumbnail>)> done;
  };
  void finish(Ticket ticket, ThumbnailSource source, std::optional<Thumbnail> result);
  void remember(const ThumbnailSource& source, std::optional<Thumbnail> result);

  ThumbnailClient client_;
  std::size_t capacity_;
  Ticket next_ = 1;
  std::map<Ticket, Running> running_;
  // Most recently used first.
  std::list<std::pair<ThumbnailSource, std::optional<Thumbnail>>> finished_;
};

class ThumbnailView final : public QWidget {
 public:
  // `size`: the side to ask for, in points (it does not size the view).
  ThumbnailView(ThumbnailSource source, double size, double cornerRadius, ThumbnailLoader* loader = nullptr,
                QWidget* parent = nullptr);
  ~ThumbnailView() override;

  const std::optional<Thumbnail>& thumbnail() const { return thumbnail_; }
  bool isLoading() const { return ticket_ != 0; }
  QSize sizeHint() const override;

  // The square the view draws in, and the picture's rectangle in it: the
  // picture fitted whole, centred.
  QRectF square() const;
  static QRectF fitted(const QSizeF& image, const QRectF& square);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  ThumbnailSource source_;
  double size_;
  double cornerRadius_;
  ThumbnailLoader* loader_;
  std::optional<Thumbnail> thumbnail_;
  ThumbnailLoader::Ticket ticket_ = 0;
};

}  // namespace pelora
