// The grid of square project cells: the new-project cell, one cell per
// project, then dim placeholders up to t = max(n + 4, 12) rounded down to a
// multiple of 4 cells. Columns are at least 180 px wide with 2 px gaps, as
// many as fit; the scroll area is clipped to corners of radius 5. Only the
// cells in view are painted, and only their covers are read, off the GUI
// thread; a cover is read again only when its ImageHash changes.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractScrollArea>
#include <QImage>

#include "CatalogDatabase/Schema.h"

namespace pelora {

// What identifies one loaded cover: a new recorded modification time of the
// cover file, or a change of the folder's availability, loads it again.
struct ImageHash {
  std::optional<Date> mtime;
  bool isAvailable = false;
  bool operator==(const ImageHash&) const = default;
};

// "1 photo", "2 photos".
std::string photoCountText(std::int64_t count);

class ProjectsGrid : public QAbstractScrollArea {
 public:
  enum class CellKind { newProject, project, empty };
  struct Handlers {
    std::function<void()> newProject;
    std::function<void(const CatalogProject::ID&)> open;
    std::function<void(const CatalogProject::ID&)> revealInFileManager;
    std::function<void(const CatalogProject::ID&)> rename;
    std::function<void(const CatalogProject::ID&)> moveToTrash;
  };

  explicit ProjectsGrid(Handlers handlers, QWidget* parent = nullptr);

  void setRows(std::vector<CatalogProject> rows);
  void setAvailable(bool isAvailable);

  // Layout, for the view and its tests.
  static int totalCells(int projectCount);
  int cellCount() const { return totalCells(int(rows_.size())); }
  CellKind kind(int index) const;
  int columns() const;
  QRect cellRect(int index) const;  // in viewport coordinates
  int hoveredCell() const { return hovered_; }
  bool isAvailable() const { return isAvailable_; }
  // The opacity of the dark layer over a project cell: 0.4, 0.1 hovered.
  double dimming(int index) const { return index == hovered_ ? 0.1 : 0.4; }
  // How many times covers were read (each read is one background load).
  int coverLoads() const { return coverLoads_; }
  // Whether the cover of the project is loaded.
  bool hasCover(const CatalogProject::ID& id) const;
  // The menu of a project cell, built on demand.
  QMenu* makeContextMenu(const CatalogProject::ID& id, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void leaveEvent(QEvent*) override;
  void contextMenuEvent(QContextMenuEvent*) override;
  bool viewportEvent(QEvent*) override;

 private:
  struct Cover {
    ImageHash hash;
    QImage image;
    bool loading = false;
    bool requested = false;
  };
  int cellSize() const;
  int cellAt(QPoint point) const;
  void updateScrollRange();
  void requestCover(const CatalogProject& row);
  void setHovered(int index);

  Handlers handlers_;
  std::vector<CatalogProject> rows_;
  bool isAvailable_ = false;
  int hovered_ = -1;
  int pressed_ = -1;  // the cell a left press began on, until its release
  int coverLoads_ = 0;
  std::map<std::string, Cover> covers_;  // by project id text
};

}  // namespace pelora
