// The views of a project window's primary area: the content pane between
// sidebar and inspector, the inspector, the stage the window frame draws
// above the panes, and the lightbox window's content. They decide only what
// is shown where; every change goes through the primary area's actions.
#pragma once

#include <memory>
#include <optional>

#include <QWidget>

#include "AppWindowFeature/AppWindowFeature.h"
#include "CanvasColor/CanvasColor.h"
#include "Concurrency/ObservationToken.h"
#include "FeatureStore/Store.h"
#include "PhotoRenderingClient/RenderConfig.h"
#include "ProjectFeature/Primary/PrimaryFeature.h"

class QDialog;
class QScrollArea;

namespace pelora {

class AppWindowContentView;
class EmptyStateCatalogPickerModifier;
class ExportSelectorView;
class LightboxEditorsTaskView;
class LightboxEditorsView;
class ManyPhotoView;
class PhotoEditorPanelView;
class PhotoEditorsContentView;
class PhotoEditorsStageView;
class PhotoEditorsTaskView;
class ViewTask;

using PrimaryStoreView = StoreView<PrimaryFeature::State, PrimaryFeature::Action>;
using AppWindowStoreView = StoreView<AppWindowFeature::State, AppWindowFeature::Action>;

// Lays the canvas colour behind `content`, which it holds filling its area,
// and gives the content the canvas colour's scheme. Next to the window's
// edge (`offsetWindowEdge`) the fill sits 1 px higher than the view, so the
// bottom row stays free for the frame's edge.
class BackgroundColorViewModifier : public QWidget {
 public:
  BackgroundColorViewModifier(PrimaryStoreView store, bool offsetWindowEdge, QWidget* content,
                              QWidget* parent = nullptr);

  QWidget* content() const { return content_; }
  // The layer the colour is painted in, under the content.
  QWidget* fillView() const { return fill_; }
  bool offsetWindowEdge() const { return offsetWindowEdge_; }
  CanvasColor fillColor() const { return color_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Fill;

  PrimaryStoreView store_;
  bool offsetWindowEdge_;
  QWidget* content_;
  QWidget* fill_;
  CanvasColor color_ = CanvasColor::middleGray;
  ObservationToken observation_;
};

// Keeps the area's scopes model asked for the request whose scopes show:
// the photo editor's live request while there is one, the last live one
// while its edit is still to be committed, else the primary photo's. Draws
// nothing and takes no room. Its held live request lives from the view's
// show to its hide.
class ScopesRenderView : public QWidget {
 public:
  explicit ScopesRenderView(PrimaryStoreView store, QWidget* parent = nullptr);

  // The primary photo's request, auditioned while an audition runs; none
  // without a primary photo or a renderable one.
  static std::optional<RenderConfig> primaryRenderConfig(const PrimaryFeature::State& state);

  const std::optional<RenderConfig>& heldLive() const { return heldLive_; }
  bool isFollowing() const { return following_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  struct Requests {
    std::optional<RenderConfig> primary;
    std::optional<RenderConfig> live;
    bool operator==(const Requests&) const = default;
  };
  void follow();
  void stop();
  void changed(const Requests& now);
  void ask(const std::optional<RenderConfig>& request) const;

  PrimaryStoreView store_;
  std::optional<RenderConfig> heldLive_;
  std::optional<Requests> last_;
  bool following_ = false;
  ObservationToken observation_;
};

// The content of the paste-configuration sheet, by the destination's case.
class DestinationSheetView : public QWidget {
 public:
  using Store = StoreView<PrimaryFeature::Destination::State, PrimaryFeature::Destination::Action>;
  explicit DestinationSheetView(Store store, QWidget* parent = nullptr);
  QWidget* content() const { return content_; }

 private:
  Store store_;
  QWidget* content_ = nullptr;
};

// The content pane: the grid and the photo editors' content in one layer
// stack (the mode picks which is opaque; neither is ever rebuilt), on the
// canvas colour, with the invisible task views, inside the window frame's
// content view. Sends `task` while shown and presents the destination as a
// window-modal sheet.
class PrimaryContentView : public QWidget {
 public:
  PrimaryContentView(PrimaryStoreView store, AppWindowStoreView windowStore, QWidget* parent = nullptr);
  ~PrimaryContentView() override;

  // Whether `mode` shows the grid layer and the photo editors' layer.
  static bool showsManyPhoto(ProjectMode mode);
  static bool showsPhotoEditors(ProjectMode mode);

  AppWindowContentView* frame() const { return frame_; }
  BackgroundColorViewModifier* background() const { return background_; }
  ManyPhotoView* manyPhotoView() const { return manyPhoto_; }
  PhotoEditorsContentView* photoEditorsView() const { return photoEditors_; }
  PhotoEditorsTaskView* photoEditorsTaskView() const { return photoEditorsTask_; }
  ScopesRenderView* scopesRenderView() const { return scopes_; }
  ViewTask* task() const { return task_; }
  // The sheet shown for the destination, if any.
  QDialog* sheet() const;

 private:
  class SheetHost;

  PrimaryStoreView store_;
  AppWindowStoreView windowStore_;
  AppWindowContentView* frame_;
  BackgroundColorViewModifier* background_;
  ManyPhotoView* manyPhoto_;
  PhotoEditorsContentView* photoEditors_;
  PhotoEditorsTaskView* photoEditorsTask_;
  ScopesRenderView* scopes_;
  EmptyStateCatalogPickerModifier* catalogPicker_;
  ViewTask* task_;
  std::unique_ptr<SheetHost> sheetHost_;
  ObservationToken modeObservation_;
};

// The inspector: the photo editor panel scrolling above the export selector,
// which stays at the bottom; both in the darkest editor scheme.
class PrimaryInspectorView : public QWidget {
 public:
  explicit PrimaryInspectorView(PrimaryStoreView store, QWidget* parent = nullptr);

  QScrollArea* scrollArea() const { return scroll_; }
  PhotoEditorPanelView* panelView() const { return panel_; }
  ExportSelectorView* exportSelectorView() const { return exports_; }

 private:
  PrimaryStoreView store_;
  QScrollArea* scroll_;
  PhotoEditorPanelView* panel_;
  ExportSelectorView* exports_;
};

// The stage's content: the photo editors' stage view on the canvas colour.
// The window frame wraps it in its stage view, which shows and hides it.
class PrimaryStageView : public QWidget {
 public:
  PrimaryStageView(PrimaryStoreView store, AppWindowStoreView windowStore, QWidget* parent = nullptr);

  BackgroundColorViewModifier* background() const { return background_; }
  PhotoEditorsStageView* photoEditorsView() const { return photoEditors_; }

 private:
  PrimaryStoreView store_;
  AppWindowStoreView windowStore_;
  BackgroundColorViewModifier* background_;
  PhotoEditorsStageView* photoEditors_;
};

// The lightbox window's content: the lightbox editors on the canvas colour,
// with their invisible task view.
class PrimaryLightboxView : public QWidget {
 public:
  PrimaryLightboxView(PrimaryStoreView store, AppWindowStoreView appWindowStore, QWidget* parent = nullptr);

  const PrimaryStoreView& store() const { return store_; }
  const AppWindowStoreView& appWindowStore() const { return appWindowStore_; }
  BackgroundColorViewModifier* background() const { return background_; }
  LightboxEditorsView* editorsView() const { return editors_; }
  LightboxEditorsTaskView* taskView() const { return task_; }

 private:
  PrimaryStoreView store_;
  AppWindowStoreView appWindowStore_;
  BackgroundColorViewModifier* background_;
  LightboxEditorsView* editors_;
  LightboxEditorsTaskView* task_;
};

}  // namespace pelora
