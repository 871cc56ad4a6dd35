// The views of the source list: one button per configured source, the bare
// list the empty project shows, and the sheet the import dialog shows.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QWidget>
#include <map>
#include <optional>
#include <vector>

#include "CatalogPicker/SourceListFeature.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"

class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace pelora {

using SourceListStore = StoreView<SourceListFeature::State, SourceListFeature::Action>;

// A button that sends `sourceTapped` with its source: the symbol of the
// source's kind (20 wide, bold 13, in the secondary foreground), 5 apart
// from its name (14). Its context menu offers "Edit…" for folder and
// Lightroom Classic sources while the list can edit sources. It takes the
// whole width offered, its content at the leading edge.
class SourceButton final : public QAbstractButton {
 public:
  SourceButton(SourceListStore store, CatalogPickerSource source, QWidget* parent = nullptr);

  const CatalogPickerSource& source() const { return source_; }
  void setSource(CatalogPickerSource source);
  // The prominent fill the host chooses (none: a plain button).
  void setProminentFill(std::optional<QColor> fill);
  // The entries of the context menu; empty when it offers nothing.
  std::vector<MenuItem<SourceListFeature::Action>> contextMenuItems() const;
  // The context menu as shown, or null when it offers nothing.
  QMenu* makeContextMenu(QWidget* parent);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  SourceListStore store_;
  CatalogPickerSource source_;
  std::optional<QColor> fill_;
};

// The sources as a vertical stack, 10 apart, one button each in list
// order, following the shared list. It sets no button style of its own.
class SourceListPlainView final : public QWidget {
 public:
  explicit SourceListPlainView(SourceListStore store, QWidget* parent = nullptr);
  // The buttons in their order.
  std::vector<SourceButton*> buttons() const;
  // Every button present and to come gets this fill.
  void setProminentFill(std::optional<QColor> fill);

 private:
  void show(const std::vector<CatalogPickerSource>& sources);

  SourceListStore store_;
  QVBoxLayout* layout_;
  std::map<UUID, SourceButton*> buttons_;
  std::vector<SourceButton*> order_;
  std::optional<QColor> fill_;
  WidgetBindings bindings_;
};

// Draws `content` at half opacity while its window is not active; inside,
// everything keeps the look of an active window.
void drawActiveWhileInactive(QWidget* content);

// The sheet: "Add Images" with a close symbol (Escape), the sources as
// full-width prominent buttons or, without sources, the text and "Add
// Sources", and the "Manage Sources" bar below while there are sources.
// Dark, 270 × 370, fixed. The close symbol and Escape only send
// `cancelButtonTapped`: the parent takes the sheet away.
class SourceListSheetView final : public QWidget {
 public:
  static constexpr QSize kSize{270, 370};
  explicit SourceListSheetView(SourceListStore store, QWidget* parent = nullptr);

  QAbstractButton* closeButton() const { return closeButton_; }
  QPushButton* addSourcesButton() const { return addSourcesButton_; }
  QPushButton* manageSourcesButton() const { return manageSourcesButton_; }
  QWidget* bottomBar() const { return bottomBar_; }
  QLabel* emptyText() const { return emptyText_; }
  SourceListPlainView* list() const { return list_; }
  // Whether the list (not the empty text) is shown.
  bool showsList() const;

 private:
  SourceListStore store_;
  QAbstractButton* closeButton_;
  QStackedWidget* content_;
  QLabel* emptyText_;
  QPushButton* addSourcesButton_;
  QScrollArea* scroll_;
  SourceListPlainView* list_;
  QWidget* bottomBar_;
  QPushButton* manageSourcesButton_;
  WidgetBindings bindings_;
};

}  // namespace pelora
