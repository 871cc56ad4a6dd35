// The invitation to add images to an empty project: "Add images to your
// project", then either the configured sources (scrolling above a line when
// taller than the room, never taller than 400) or a box explaining sources
// with "Add Sources", then "Add from Files…" and, while a card or camera is
// there, "Transfer from Card". At most 220 wide; no button takes keyboard
// focus; drawn at half opacity while its window is inactive.
#pragma once

#include <QAbstractButton>
#include <QWidget>

#include "EmptyStateFeature/EmptyStateFeature.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"

class QLabel;
class QScrollArea;
class QStackedLayout;

namespace pelora {

class NoContentView;
class SourceListPlainView;
class KeyboardShortcutView;

using EmptyStateStore = StoreView<EmptyStateFeature::State, EmptyStateFeature::Action>;

// A large button of the empty views: its title at the leading edge (centred
// when `centred`), an optional key hint at the trailing edge; filled with
// the tint when prominent, else with a faint plate of the foreground.
class EmptyStateButton final : public QAbstractButton {
 public:
  EmptyStateButton(QString title, bool isProminent, bool centred, QWidget* parent = nullptr);
  // Shows the shortcut only; nothing is registered.
  void setKeyHint(const QString& key, unsigned modifiers);
  KeyboardShortcutView* keyHint() const { return keyHint_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool isProminent_;
  bool centred_;
  KeyboardShortcutView* keyHint_ = nullptr;
};

// The sources, whole when they fit, else scrolling with a 1-high line under
// them; at most 400 high.
class ImportingSourcesView final : public QWidget {
 public:
  static constexpr int kMaximumHeight = 400;
  ImportingSourcesView(EmptyStateStore store, QWidget* parent = nullptr);

  SourceListPlainView* list() const { return list_; }
  QScrollArea* scroll() const { return scroll_; }
  QWidget* separator() const { return separator_; }
  // Whether the scrolling alternative is shown.
  bool isScrolling() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void choose();

  SourceListPlainView* list_;
  QScrollArea* scroll_;
  QWidget* separator_;
  bool scrolling_ = false;
};

class ImportingView final : public QWidget {
 public:
  static constexpr int kMaximumWidth = 220;
  explicit ImportingView(EmptyStateStore store, QWidget* parent = nullptr);

  NoContentView* title() const { return title_; }
  // The outlined box with the text and "Add Sources": shown without sources.
  QWidget* box() const { return box_; }
  QLabel* boxText() const { return boxText_; }
  EmptyStateButton* addSourcesButton() const { return addSources_; }
  ImportingSourcesView* sources() const { return sources_; }
  EmptyStateButton* importFilesButton() const { return importFiles_; }
  EmptyStateButton* transferButton() const { return transfer_; }

  // Its width, and the height its wrapped text needs there.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  EmptyStateStore store_;
  NoContentView* title_;
  QWidget* box_;
  QLabel* boxText_;
  EmptyStateButton* addSources_;
  ImportingSourcesView* sources_;
  EmptyStateButton* importFiles_;
  EmptyStateButton* transfer_;
  WidgetBindings bindings_;
};

}  // namespace pelora
