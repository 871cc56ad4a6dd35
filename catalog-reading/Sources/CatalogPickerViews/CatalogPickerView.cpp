/*
 * Turns picker state into windows and the closing of those windows back into actions. In a
 * picker's view, two sheet presenters and one observation each follow a part of the same store. An
 * attachment on the host follows the identity of the presented picker and replaces the view when
 * it changes. The callbacks that send actions hold their own copy of the store and ask whether it
 * is still available first. Dismantling is separate from deletion, so windows can close at once
 * while the view object waits for the event loop.
 */
#include "CatalogPickerViews/CatalogPickerView.h"

#include <QDialog>
#include <QVBoxLayout>

#include "CatalogPickerViews/Folder/FolderPickerSheetView.h"
#include "CatalogPickerViews/Lightroom/LightroomPickerSheetView.h"
#include "CatalogPickerViews/PhotosPickerDialog.h"
#include "CatalogPickerViews/SourceListViews.h"
#include "PhotosLibraryClient/PhotosLibraryClient.h"

namespace pelora {

namespace {

using D = CatalogPickerFeature::Destination;

// A dialog holding `content` edge to edge.
QDialog* sheetHolding(QWidget* content, QWidget* parentWindow, const char* name) {
  auto* dialog = new QDialog(parentWindow);
  dialog->setObjectName(name);
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(0, 0, 0, 0);
  content->setParent(dialog);
  layout->addWidget(content);
  return dialog;
}

}  // namespace

// Keeps the dependencies that are current now, because the photo picker is built later, from an
// observation that may fire when others are current.
CatalogPickerView::CatalogPickerView(CatalogPickerStore store, QWidget* host)
    : QWidget(host), store_(std::move(store)), dependencies_(DependencyValues::current()) {
  setObjectName("CatalogPickerView");
  // Clear and without room of its own: it only carries presentations.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFixedSize(0, 0);
  // Shared by both sheets. It captures a store copy and not the view, and sends nothing once the
  // store is gone.
  auto dismissed = [store = store_] {
    if (store.isAvailable()) store.send(CatalogPickerFeature::destinationDismissed{});
  };
  lightroom_ = std::make_unique<SheetPresenter<LightroomPickerFeature::State, LightroomPickerFeature::Action>>(
      this,
      presentedCase<LightroomPickerFeature::State>(store_, &CatalogPickerFeature::State::destination, &CatalogPickerFeature::destination::action,
                                                   &D::lightroom::action),
      [](LightroomPickerSheetView::Store child, QWidget* parentWindow) {
        return sheetHolding(new LightroomPickerSheetView(std::move(child)), parentWindow, "LightroomPickerSheet");
      },
      dismissed);
  folder_ = std::make_unique<SheetPresenter<FolderPickerFeature::State, FolderPickerFeature::Action>>(
      this,
      presentedCase<FolderPickerFeature::State>(store_, &CatalogPickerFeature::State::destination, &CatalogPickerFeature::destination::action,
                                                &D::folder::action),
      [](FolderPickerSheetView::Store child, QWidget* parentWindow) {
        return sheetHolding(new FolderPickerSheetView(std::move(child)), parentWindow, "FolderPickerSheet");
      },
      dismissed);
  photosToken_ = store_.observe([](const CatalogPickerFeature::State& s) { return s.isPhotosLibraryPresented; },
                                [this](bool isPresented) { showPhotosPicker(isPresented); });
}

// The sheets close with the view, before the store view they read.
CatalogPickerView::~CatalogPickerView() { dismantle(); }

// Cancels the observation first, so that no state change can open a photo picker while the rest
// closes. A second run finds nothing left to close, which the destructor relies on when the
// attachment has already dismantled the view.
void CatalogPickerView::dismantle() {
  photosToken_.cancel();
  if (PhotosPickerDialog* dialog = photos_.data()) {
    photos_.clear();
    dialog->hide();
    dialog->deleteLater();
  }
  lightroom_.reset();
  folder_.reset();
}

QDialog* CatalogPickerView::lightroomSheet() const { return lightroom_ ? lightroom_->sheet() : nullptr; }
QDialog* CatalogPickerView::folderSheet() const { return folder_ ? folder_->sheet() : nullptr; }
PhotosPickerDialog* CatalogPickerView::photosPicker() const { return photos_.data(); }

void CatalogPickerView::showPhotosPicker(bool isPresented) {
  if (!isPresented) {
    // Taken away by the state: hidden without reporting a close.
    if (PhotosPickerDialog* dialog = photos_.data()) {
      // Forgotten before it is hidden, so the view counts as showing no picker from here on.
      // Deletion waits for the event loop, since the state change may come from one of the
      // dialog's own callbacks.
      photos_.clear();
      dialog->hide();
      dialog->deleteLater();
    }
    return;
  }
  // One dialog at a time: a repeated true leaves the open one as it is.
  if (photos_) return;
  const auto library = withDependencies(dependencies_, [] { return dependency<PhotosLibraryClient>(); });
  auto store = store_;
  QPointer<CatalogPickerView> self(this);
  // The dialog is also constructed under the kept dependencies, so whatever it looks up while
  // being built comes from the same set as the library client.
  auto* dialog = withDependencies(dependencies_, [&] {
    return new PhotosPickerDialog(
        library,
        [store](const std::vector<PhotosAssetLocalIdentifier>& selection) {
          if (store.isAvailable()) store.send(CatalogPickerFeature::photosSelectionChanged{selection});
        },
        [store, self] {
          // Cleared before the action goes out: if the new state leads to showPhotosPicker(false),
          // that call finds no dialog to close again. The view may be gone by now, hence the
          // guarded pointer.
          if (self) self->photos_.clear();
          if (store.isAvailable()) store.send(CatalogPickerFeature::photosLibraryPresentationChanged{false});
        },
        window());
  });
  photos_ = dialog;
  dialog->show();
}

// --- attachment

CatalogPickerAttachment::CatalogPickerAttachment(
    QWidget* host, PresentedStore<CatalogPickerFeature::State, CatalogPickerFeature::Action> store)
    : QObject(host), host_(host), store_(std::move(store)) {
  setObjectName("CatalogPickerAttachment");
  token_ = store_.observe([this](std::uint64_t identity) { show(identity); });
}

CatalogPickerAttachment::~CatalogPickerAttachment() {
  // Cancelled first, so that no identity change reaches show() while the view is being deleted. If
  // the host has already deleted the view, the pointer is null and the delete does nothing.
  token_.cancel();
  delete view_.data();
}

void CatalogPickerAttachment::show(std::uint64_t identity) {
  // Going from 3 to 3 with a live view changes nothing; from 3 to 5 replaces the view; from 5 to 0
  // only removes it. If the view is missing, the same identity goes on and builds one.
  if (identity == identity_ && view_) return;
  identity_ = identity;
  if (CatalogPickerView* old = view_.data()) {
    view_.clear();
    // Its presentations close now; the view itself goes once control is
    // back in the event loop (this may run inside one of its callbacks).
    old->dismantle();
    old->deleteLater();
  }
  if (identity == 0) return;
  auto picker = store_.get();
  if (!picker) return;
  // The host is the parent and so owns the view; the tracked pointer turns null by itself if the
  // host deletes it first.
  view_ = new CatalogPickerView(std::move(*picker), host_);
}

CatalogPickerAttachment* catalogPicker(
    QWidget* host, PresentedStore<CatalogPickerFeature::State, CatalogPickerFeature::Action> store) {
  return new CatalogPickerAttachment(host, std::move(store));
}

SheetPresenter<SourceListFeature::State, SourceListFeature::Action>* sourceListSheet(
    QWidget* host, PresentedStore<SourceListFeature::State, SourceListFeature::Action> store,
    std::function<void()> onDismiss) {
  return new SheetPresenter<SourceListFeature::State, SourceListFeature::Action>(
      host, std::move(store),
      [](SourceListStore child, QWidget* parentWindow) {
        auto* dialog = sheetHolding(new SourceListSheetView(std::move(child)), parentWindow, "SourceListSheet");
        // Fixing the size on the dialog, whose layout has no margins, gives the list exactly that
        // area.
        dialog->setFixedSize(SourceListSheetView::kSize);
        return dialog;
      },
      std::move(onDismiss));
}

}  // namespace pelora
