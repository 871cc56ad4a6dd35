// What the import dialog shows over a project window, each on a host of its
// own so that the window's content keeps its look and layout: the open
// panel, the alerts, the source-list sheet and the catalog picker of one
// source. At most one of them is up, as the dialog's destination says.
#pragma once

#include <memory>

#include <QObject>
#include <QPointer>

#include "FeatureStore/Store.h"
#include "ImportingFeature/ImportDialogFeature/ImportDialogFeature.h"

class QFileDialog;
class QWidget;

namespace pelora {

using ImportDialogStore = StoreView<ImportDialogFeature::State, ImportDialogFeature::Action>;

// The open panel: a window-modal, non-native panel shown while the dialog's
// file import is presented, with the settings of its configuration. When it
// closes it sends the flag's end, then the chosen locations or the
// cancellation.
class FilesPickerViewModifier final : public QObject {
 public:
  FilesPickerViewModifier(ImportDialogStore store, QWidget* host);
  ~FilesPickerViewModifier() override;
  // The panel on screen, if any.
  QFileDialog* panel() const;

 private:
  void present(bool isPresented);

  ImportDialogStore store_;
  QPointer<QWidget> host_;
  struct Shown;
  std::shared_ptr<Shown> shown_;
  ObservationToken token_;
};

class ImportDialogViewModifier final : public QObject {
 public:
  // Owned by `host`, over whose window everything shows.
  ImportDialogViewModifier(ImportDialogStore store, QWidget* host);
  ~ImportDialogViewModifier() override;

  FilesPickerViewModifier* filesPicker() const { return filesPicker_; }
  // The alert on screen, if any.
  QWidget* alert() const;
  // The source-list sheet on screen, if any.
  QWidget* sourceListSheet() const;
  // The catalog picker's host while a picker is presented.
  QWidget* catalogPickerHost() const;

 private:
  ImportDialogStore store_;
  FilesPickerViewModifier* filesPicker_;
  struct Hosts;
  std::unique_ptr<Hosts> hosts_;
};

}  // namespace pelora
