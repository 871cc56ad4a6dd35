// The looks column: the look shortcuts above the organised list, in one
// chicklet stack, and the export of a look. While the state holds a look to
// export, a window-modal save dialog asks where ("*.peloralook", proposing
// the look's name when it has one); the chosen file receives the look's
// document, and the dialog's closing ends the export. A file that could not
// be written is shown in an alert.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "Concurrency/ObservationToken.h"
#include "DetailEditorFeature/LookList/LookRow.h"
#include "FeatureStoreQt/PresentationHost.h"

class QFileDialog;

namespace pelora {

class LookShortcutsListView;
class LooksOrganizerListView;

// Writes the document's file form to `file`; the result names the file and,
// when it failed, why.
LookExportResult writeLookExport(const LookDocument& document, const URL& file);

class LooksListView : public QWidget {
 public:
  explicit LooksListView(LooksListStore store, QWidget* parent = nullptr);
  ~LooksListView() override;

  LookShortcutsListView* shortcutsList() const { return shortcuts_; }
  LooksOrganizerListView* organizerList() const { return organizer_; }
  // The save dialog while an export is under way.
  QFileDialog* exportDialog() const;
  // The alert of a failed export while it shows.
  QWidget* alert() const { return alertHost_ ? alertHost_->widget() : nullptr; }

 private:
  void presentExport(bool isPresented);

  LooksListStore store_;
  LookShortcutsListView* shortcuts_;
  LooksOrganizerListView* organizer_;
  QPointer<QFileDialog> dialog_;
  ObservationToken exporting_;
  std::unique_ptr<PresentationHost<LooksListFeature::State, LooksListFeature::Action,
                                   AlertState<LooksListFeature::AlertAction>, LooksListFeature::alert,
                                   LooksListFeature::AlertAction>>
      alertHost_;
};

}  // namespace pelora
