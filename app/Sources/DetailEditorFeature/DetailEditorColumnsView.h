// The develop side panel laid over the photo display: the looks column on
// the left, the edit-list column (with the scopes header) on the right, each
// with a drag handle on its inner edge, and an empty gap between them. The
// widget's mask covers only what the columns occupy (headers, rows and
// handles), so clicks in the gap, below a column's last row or outside a
// column reach the photo underneath.
#pragma once

#include <functional>
#include <memory>

#include <QWidget>

#include "Clocks/Clock.h"
#include "SharedState/Shared.h"

namespace pelora {

class ColumnResizeHandle;
class ColumnScrollView;

class DetailEditorColumnsView : public QWidget {
 public:
  struct Columns {
    QWidget* looksList = nullptr;
    QWidget* scopesHeader = nullptr;  // may be null
    QWidget* editList = nullptr;
  };
  static constexpr int columnInset = 12;

  // Takes ownership of the three views. `sidebarWidth` is the looks
  // column's width, `inspectorWidth` the edit-list column's; the handles
  // write them.
  DetailEditorColumnsView(Columns columns, Shared<double> sidebarWidth, Shared<double> inspectorWidth,
                          std::shared_ptr<Clock> clock, QWidget* parent = nullptr);

  ColumnScrollView* looksColumn() const { return looksColumn_; }
  ColumnScrollView* editListColumn() const { return editListColumn_; }
  ColumnResizeHandle* looksHandle() const { return looksHandle_; }
  ColumnResizeHandle* editListHandle() const { return editListHandle_; }

  // Applies the shared widths and recomputes the mask now.
  void updateColumns();
  // Called with the new mask after each recomputation, for a container
  // that must let the same clicks through.
  void setOnMaskChanged(std::function<void(const QRegion&)> onMaskChanged);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void updateMask();

  std::function<void(const QRegion&)> onMaskChanged_;
  Shared<double> sidebarWidth_;
  Shared<double> inspectorWidth_;
  SharedSubscription sidebarObservation_;
  SharedSubscription inspectorObservation_;
  QWidget* looksHolder_ = nullptr;
  QWidget* editListHolder_ = nullptr;
  ColumnScrollView* looksColumn_ = nullptr;
  ColumnScrollView* editListColumn_ = nullptr;
  ColumnResizeHandle* looksHandle_ = nullptr;
  ColumnResizeHandle* editListHandle_ = nullptr;
};

}  // namespace pelora
