// Presenting the catalog picker and the source list from a host view.
//
// The picker has no window of its own: `catalogPicker` attaches to a host an
// invisible view that exists while the host holds a picker store and
// presents what the picker's state asks for, the folder or Lightroom
// Classic picker in a resizable sheet or the photo picker, each
// window-modally over the host's window. When a child's sheet has closed,
// by whatever means, the view sends `destinationDismissed`. When the host
// lets go of the picker, the view goes and whatever it showed closes.
//
//   catalogPicker(hostWidget, presented(view, &State::catalogPicker, &catalogPicker::action));
//   sourceListSheet(hostWidget, presentedCase<SourceListFeature::State>(view, &State::destination,
//                   &destination::action, &Destination::sourceList::action), [view] { ... });
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QWidget>

#include "CatalogPicker/CatalogPickerFeature.h"
#include "CatalogPicker/SourceListFeature.h"
#include "CatalogPickerViews/SheetPresentation.h"
#include "Dependencies/Dependencies.h"
#include "FeatureStore/Store.h"

class QDialog;

namespace pelora {

class PhotosPickerDialog;

using CatalogPickerStore = StoreView<CatalogPickerFeature::State, CatalogPickerFeature::Action>;
using SourceListStore = StoreView<SourceListFeature::State, SourceListFeature::Action>;

// The invisible view of one picker store.
class CatalogPickerView final : public QWidget {
 public:
  CatalogPickerView(CatalogPickerStore store, QWidget* host);
  ~CatalogPickerView() override;

  // The sheet or picker on screen, if any.
  QDialog* lightroomSheet() const;
  QDialog* folderSheet() const;
  PhotosPickerDialog* photosPicker() const;
  // Closes whatever it shows and stops following the store.
  void dismantle();

 private:
  void showPhotosPicker(bool isPresented);

  CatalogPickerStore store_;
  DependencyValues dependencies_;
  std::unique_ptr<SheetPresenter<LightroomPickerFeature::State, LightroomPickerFeature::Action>> lightroom_;
  std::unique_ptr<SheetPresenter<FolderPickerFeature::State, FolderPickerFeature::Action>> folder_;
  ObservationToken photosToken_;
  QPointer<PhotosPickerDialog> photos_;
};

// Keeps a `CatalogPickerView` on `host` exactly while `store` holds a
// picker (a new picker gets a new view). Owned by the host.
class CatalogPickerAttachment final : public QObject {
 public:
  CatalogPickerAttachment(QWidget* host, PresentedStore<CatalogPickerFeature::State, CatalogPickerFeature::Action> store);
  ~CatalogPickerAttachment() override;
  CatalogPickerView* view() const { return view_.data(); }

 private:
  void show(std::uint64_t identity);

  QWidget* host_;
  PresentedStore<CatalogPickerFeature::State, CatalogPickerFeature::Action> store_;
  ObservationToken token_;
  QPointer<CatalogPickerView> view_;
  std::uint64_t identity_ = 0;
};

// The host carries the picker of `store` while it holds one; the host's own
// look does not change.
CatalogPickerAttachment* catalogPicker(
    QWidget* host, PresentedStore<CatalogPickerFeature::State, CatalogPickerFeature::Action> store);

// The host shows the source list sheet (fixed 270 × 370, window-modal)
// while `store` holds a list; closing it by the window makes the store
// absent, and `onDismiss` runs once the sheet has closed.
SheetPresenter<SourceListFeature::State, SourceListFeature::Action>* sourceListSheet(
    QWidget* host, PresentedStore<SourceListFeature::State, SourceListFeature::Action> store,
    std::function<void()> onDismiss);

}  // namespace pelora
