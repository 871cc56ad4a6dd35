// The system photo picker on this platform: a window-modal dialog listing
// the image assets of the photo library (PhotosLibraryClient), any number of
// which can be chosen. It reports the chosen assets in the order they were
// chosen after every change, and its closing after the last report; a
// cancelled pick reports an empty selection first.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

#include "ImageSource/PhotosAssetIdentifiers.h"
#include "PhotosLibraryClient/PhotosLibraryClient.h"

class QListView;
class QPushButton;
class QStandardItemModel;

namespace pelora {

class PhotosPickerDialog final : public QDialog {
 public:
  using SelectionChanged = std::function<void(const std::vector<PhotosAssetLocalIdentifier>&)>;
  // Lists the library's assets at once on a task; each change of the choice
  // goes to `selectionChanged`, the closing to `closed`.
  PhotosPickerDialog(PhotosLibraryClient library, SelectionChanged selectionChanged, std::function<void()> closed,
                     QWidget* parent);
  ~PhotosPickerDialog() override;

  // The assets listed, in the library's order, once they are loaded.
  std::vector<PhotosAssetLocalIdentifier> assets() const;
  bool isLoaded() const { return loaded_; }
  // Chooses or unchooses the asset listed at `row`, as a click does.
  void toggle(int row);
  QListView* list() const { return list_; }
  QPushButton* addButton() const { return addButton_; }
  QPushButton* cancelButton() const { return cancelButton_; }

  void done(int result) override;

 private:
  struct Listing;
  void showAssets(std::vector<PhotosAssetLocalIdentifier> assets, std::vector<std::string> names);
  void selectionDidChange();

  PhotosLibraryClient library_;
  SelectionChanged selectionChanged_;
  std::function<void()> closed_;
  QListView* list_;
  QStandardItemModel* model_;
  QPushButton* addButton_;
  QPushButton* cancelButton_;
  std::vector<PhotosAssetLocalIdentifier> assets_;
  std::vector<PhotosAssetLocalIdentifier> chosen_;
  std::vector<std::int32_t> imageRequests_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool loaded_ = false;
  bool finished_ = false;
};

}  // namespace pelora
