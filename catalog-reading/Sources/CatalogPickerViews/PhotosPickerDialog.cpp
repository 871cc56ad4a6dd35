/*
 * Shows the library's image assets in an icon grid and reports the choice through callbacks. The
 * constructor builds the widgets and starts a listing task, whose result is posted to the GUI
 * thread, where showAssets fills the model and asks for thumbnails that replace the placeholders
 * as they arrive. Row i of the model is assets_[i], which the thumbnail callbacks rely on.
 * Selection signals lead to selectionDidChange, which keeps chosen_ in order of choosing, and both
 * buttons end in done, which sends the last reports.
 */
#include "CatalogPickerViews/PhotosPickerDialog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "CatalogPickerViews/EngineImages.h"
#include "CatalogReadingStyles/CatalogPickerStyling.h"
#include "Concurrency/Task.h"

namespace pelora {

namespace {

constexpr int kThumbnailSize = 120;
// Holds the asset identifier on each item, so that a selected index can be traced back to its
// asset.
constexpr int kIdentifierRole = Qt::UserRole + 1;

// Built on the first call, which showAssets makes on the GUI thread once the application exists;
// the rows then share this one icon.
QIcon placeholderIcon() {
  static const QIcon icon = catalogPickerSymbolIcon("photo", QColor(140, 140, 140), 48);
  return icon;
}

// Every image asset of the library, each once at its first place, with the
// file name of its first resource.
std::pair<std::vector<PhotosAssetLocalIdentifier>, std::vector<std::string>> listImageAssets(
    const PhotosLibraryClient& library) {
  std::vector<PhotosLibraryCollection> collections;
  if (library.collections) {
    auto stream = library.collections();
    // Takes just the first list the stream yields; later changes to the library do not reach the
    // dialog.
    if (auto first = stream.next()) collections = std::move(*first);
  }
  std::vector<PhotosAssetLocalIdentifier> assets;
  // The set answers whether an asset came before, while the vector keeps the order. Collections
  // holding a, b and b, c give a, b, c.
  std::set<PhotosAssetLocalIdentifier> seen;
  for (const auto& collection : collections)
    for (auto& asset : library.imageLocalIdentifiers(collection.localIdentifier))
      if (!asset.rawValue.empty() && seen.insert(asset).second) assets.push_back(std::move(asset));
  // Only images: the listing holds images already, the media types make sure.
  const auto types = library.mediaTypes ? library.mediaTypes(assets) : decltype(library.mediaTypes(assets)){};
  // Removes an asset only when its type is known and is not image. One missing from the map stays,
  // so a client without mediaTypes loses nothing.
  std::erase_if(assets, [&](const PhotosAssetLocalIdentifier& asset) {
    auto type = types.find(asset);
    return type != types.end() && type->second != PhotosAssetMediaType::image;
  });
  std::vector<std::string> names;
  names.reserve(assets.size());
  for (const auto& asset : assets) {
    std::string name;
    if (library.assetResources)
      if (auto resources = library.assetResources(asset); resources && !resources->empty())
        name = resources->front().originalFilename;
    // Pushed even when empty, so that names[i] keeps belonging to assets[i]; for the same reason
    // the names are gathered after the filtering above.
    names.push_back(std::move(name));
  }
  return {std::move(assets), std::move(names)};
}

}  // namespace

PhotosPickerDialog::PhotosPickerDialog(PhotosLibraryClient library, SelectionChanged selectionChanged,
                                       std::function<void()> closed, QWidget* parent)
    : QDialog(parent),
      library_(std::move(library)),
      selectionChanged_(std::move(selectionChanged)),
      closed_(std::move(closed)) {
  setObjectName("PhotosPickerDialog");
  setWindowTitle(QStringLiteral("Photos"));
  setWindowModality(Qt::WindowModal);
  resize(720, 520);

  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(QStringLiteral("Choose photos to add"), this);
  title->setFont(catalogPickerHeadlineFont());
  layout->addWidget(title);

  model_ = new QStandardItemModel(this);
  list_ = new QListView(this);
  list_->setObjectName("PhotosPickerList");
  list_->setViewMode(QListView::IconMode);
  list_->setResizeMode(QListView::Adjust);
  list_->setMovement(QListView::Static);
  list_->setUniformItemSizes(true);
  list_->setIconSize(QSize(kThumbnailSize, kThumbnailSize));
  // Cells are 144 by 154, which leaves room for the file name under a 120 pixel icon.
  list_->setGridSize(QSize(kThumbnailSize + 24, kThumbnailSize + 34));
  list_->setSelectionMode(QAbstractItemView::MultiSelection);
  list_->setModel(model_);
  layout->addWidget(list_, 1);
  // setModel gives the list a new selection model, so this connection has to follow it.
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection&, const QItemSelection&) { selectionDidChange(); });

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
  addButton_ = new QPushButton(QStringLiteral("Add"), this);
  addButton_->setDefault(true);
  addButton_->setEnabled(false);
  buttons->addWidget(cancelButton_);
  buttons->addWidget(addButton_);
  layout->addLayout(buttons);
  // accept and reject both go through the virtual done, so the closing is reported in one place.
  connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
  connect(addButton_, &QPushButton::clicked, this, &QDialog::accept);

  // The task can outlast the dialog. Its result is therefore posted to the application object, and
  // the pointer is tested on the GUI thread, where the dialog is destroyed, so it cannot vanish
  // between test and use.
  QPointer<PhotosPickerDialog> self(this);
  Task<void> listing([self, library = library_] {
    auto [assets, names] = listImageAssets(library);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [self, assets = std::move(assets), names = std::move(names)]() mutable {
          if (self) self->showAssets(std::move(assets), std::move(names));
        },
        Qt::QueuedConnection);
  });
}

PhotosPickerDialog::~PhotosPickerDialog() {
  *alive_ = false;
  // Finished requests are cancelled too, since their numbers are not removed from the list.
  if (library_.cancelImageRequest)
    for (auto request : imageRequests_) library_.cancelImageRequest(request);
}

std::vector<PhotosAssetLocalIdentifier> PhotosPickerDialog::assets() const { return assets_; }

// Needs a name for each asset, as both are read with the same index. Runs on the GUI thread.
void PhotosPickerDialog::showAssets(std::vector<PhotosAssetLocalIdentifier> assets, std::vector<std::string> names) {
  assets_ = std::move(assets);
  model_->clear();
  for (std::size_t i = 0; i < assets_.size(); ++i) {
    auto* item = new QStandardItem(placeholderIcon(), QString::fromStdString(names[i]));
    item->setData(QString::fromStdString(assets_[i].rawValue), kIdentifierRole);
    item->setEditable(false);
    model_->appendRow(item);
  }
  // Set before any thumbnail is requested: loaded means that the rows exist, not that their icons
  // have arrived.
  loaded_ = true;
  if (!library_.requestImage) return;
  for (std::size_t i = 0; i < assets_.size(); ++i) {
    QPointer<PhotosPickerDialog> self(this);
    const int row = int(i);
    // Asks for 240 pixels for a 120 point icon, which keeps it sharp on a display scaled by two.
    imageRequests_.push_back(library_.requestImage(
        assets_[i], kThumbnailSize * 2, false, [self, row](std::shared_ptr<const Image> image) {
          if (!image) return;
          QImage thumbnail = qImageFromEngineImage(image);
          if (thumbnail.isNull()) return;
          // The callback may run off the GUI thread, so it makes a QImage there and leaves the
          // QPixmap to the posted step. An image that is missing or null leaves the placeholder in
          // place.
          QMetaObject::invokeMethod(
              QCoreApplication::instance(), [self, row, thumbnail = std::move(thumbnail)] {
                if (!self || row >= self->model_->rowCount()) return;
                self->model_->item(row)->setIcon(QIcon(QPixmap::fromImage(thumbnail)));
              },
              Qt::QueuedConnection);
        }));
  }
}

// A row outside the model, or any row before the listing arrives, gives an invalid index and is
// ignored. Otherwise the change is reported through the selection signal, as for a click.
void PhotosPickerDialog::toggle(int row) {
  const QModelIndex index = model_->index(row, 0);
  if (!index.isValid()) return;
  list_->selectionModel()->select(index, QItemSelectionModel::Toggle);
}

void PhotosPickerDialog::selectionDidChange() {
  std::vector<PhotosAssetLocalIdentifier> now;
  // Used up by the two passes below: erase returns 1 the first time and 0 after, so an asset is
  // added once. With d, a chosen and a, b, d now selected, the first pass gives d, a and the
  // second appends b.
  std::set<std::string> selected;
  for (const QModelIndex& index : list_->selectionModel()->selectedIndexes())
    selected.insert(index.data(kIdentifierRole).toString().toStdString());
  // Kept in the order of choosing: what stays keeps its place, what is new
  // comes last, in list order.
  for (const auto& asset : chosen_)
    if (selected.erase(asset.rawValue)) now.push_back(asset);
  for (const auto& asset : assets_)
    if (selected.erase(asset.rawValue)) now.push_back(asset);
  // Items without an identifier are no assets.
  std::erase_if(now, [](const PhotosAssetLocalIdentifier& asset) { return asset.rawValue.empty(); });
  // Compares order as well as content, so a signal that leaves the choice as it was is not
  // reported.
  if (now == chosen_) return;
  chosen_ = std::move(now);
  addButton_->setEnabled(!chosen_.empty());
  if (selectionChanged_) selectionChanged_(chosen_);
}

void PhotosPickerDialog::done(int result) {
  if (!finished_) {
    // Set before the callbacks, so if one of them closes the dialog again, nothing is reported
    // twice.
    finished_ = true;
    if (result != QDialog::Accepted && !chosen_.empty()) {
      // A cancelled pick hands back nothing.
      chosen_.clear();
      if (selectionChanged_) selectionChanged_(chosen_);
    }
    if (closed_) closed_();
  }
  QDialog::done(result);
}

}  // namespace pelora
