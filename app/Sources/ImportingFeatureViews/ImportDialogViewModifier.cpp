/*
 * Turns the import dialog's state into widgets and their closing into actions. The open panel
 * follows a flag of the state: its rise builds a request from the dialog's configuration, its fall
 * closes the panel silently, and an answer from the user goes back as actions. The alert, the
 * source list and the catalog picker all watch the one destination, each reacting to its own case.
 * Panel bookkeeping is shared with the panel's callback, which can therefore outlive the modifier.
 */
#include "ImportingFeatureViews/ImportDialogViewModifier.h"

#include <algorithm>
#include <utility>

#include <QFileDialog>
#include <QMessageBox>
#include <QWidget>

#include "CatalogPickerViews/CatalogPickerView.h"
#include "CatalogPickerViews/SheetPresentation.h"
#include "DialogHelpers/FileOpenPanel.h"
#include "FeatureStoreQt/PresentationHost.h"

namespace pelora {

namespace {

FileOpenPanelRequest panelRequest(const FileImportDialogConfiguration& configuration) {
  FileOpenPanelRequest request;
  request.identifier = configuration.fileDialogCustomizationID;
  const auto& types = configuration.allowedContentTypes;
  // A folder among the types settles the mode: with folder and image types the request takes files
  // and directories, and no extension filter is built. With a look type alone, its extensions fill
  // the filter.
  request.choosesFilesAndDirectories = std::find(types.begin(), types.end(), UTType::folder()) != types.end();
  // Image files are many and the engine sorts out what it cannot read; look
  // documents are told by their extension.
  if (!request.choosesFilesAndDirectories)
    for (const auto& type : types)
      if (!type.conforms(UTType::image()))
        for (auto& extension : type.filenameExtensions()) request.allowedExtensions.push_back(std::move(extension));
  // Another kind of file chosen for looks gets the alert that says where it
  // belongs, rather than vanishing from the choice.
  request.offersOtherFiles = !request.allowedExtensions.empty();
  request.allowsMultipleSelection = configuration.allowsMultipleSelection;
  request.defaultDirectory = configuration.fileDialogDefaultDirectory;
  request.prompt = configuration.fileDialogConfirmationLabel;
  request.message = configuration.fileDialogMessage;
  return request;
}

// An alert of the dialog: its title and message and the platform's one
// button, which only closes it.
QWidget* makeAlert(const ImportDialogFeature::Alert& alert, QWidget* host) {
  auto* box = new QMessageBox(host->window());
  box->setObjectName("importDialogAlert");
  // The box frees itself on closing, so a pointer to it must not be kept past that without a
  // guard.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  box->setText(QString::fromStdString(alert.title));
  if (!alert.message.empty()) box->setInformativeText(QString::fromStdString(alert.message));
  // An alert that lists no buttons gets Ok, so there is something to close it with.
  if (alert.buttons.empty()) box->addButton(QMessageBox::Ok);
  for (const auto& button : alert.buttons)
    box->addButton(QString::fromStdString(button.label), detail::messageBoxRole(button.role));
  return box;
}

}  // namespace

// Held by shared_ptr from both the modifier and the panel's callback, so the callback can still
// read it after the modifier is destroyed.
struct FilesPickerViewModifier::Shown {
  QPointer<QFileDialog> panel;
  // Whether the panel's close is still to be reported.
  bool reports = false;
};

FilesPickerViewModifier::FilesPickerViewModifier(ImportDialogStore store, QWidget* host)
    : QObject(host), store_(std::move(store)), host_(host), shown_(std::make_shared<Shown>()) {
  setObjectName("FilesPickerViewModifier");
  // The observer captures this, so the token has to be cancelled before the object goes; the
  // destructor does that first.
  token_ = store_.observe([](const ImportDialogFeature::State& state) { return state.isFileImporterPresented(); },
                          [this](bool isPresented) { present(isPresented); });
}

// Order matters: observation ends, then reporting is switched off, and only then is the panel
// rejected, so a callback set off by the rejection sends nothing to the store.
FilesPickerViewModifier::~FilesPickerViewModifier() {
  token_.cancel();
  shown_->reports = false;
  if (QFileDialog* panel = shown_->panel.data()) panel->reject();
}

QFileDialog* FilesPickerViewModifier::panel() const { return shown_->panel.data(); }

void FilesPickerViewModifier::present(bool isPresented) {
  if (!isPresented) {
    // Taken away by the dialog: closed without an answer.
    shown_->reports = false;
    // Reporting is already off here, so rejecting the panel is not taken for a cancellation by the
    // user. Clearing the pointer afterwards lets the next presentation pass the check below.
    if (QFileDialog* panel = shown_->panel.data(); panel && panel->isVisible()) panel->reject();
    shown_->panel.clear();
    return;
  }
  // A panel still tracked is kept rather than doubled, and with the host gone there is no window
  // to show one over.
  if (!host_ || shown_->panel) return;
  shown_->reports = true;
  // The callback captures these copies instead of this, which may be gone when the panel answers.
  auto shown = shown_;
  auto store = store_;
  shown_->panel = presentFileOpenPanel(
      panelRequest(store_.state().fileImportDialogConfiguration()), host_->window(),
      [shown, store](std::optional<std::vector<URL>> urls) {
        // Cleared before anything is sent: the first action lowers the presented flag, and
        // present(false) must then find no panel to reject.
        shown->panel.clear();
        // The exchange reads and lowers the flag in one step, so one presentation gives at most
        // one answer. No value in urls means cancelled; a list, even an empty one, goes out as a
        // response.
        if (!std::exchange(shown->reports, false)) return;
        store.send(ImportDialogFeature::fileImporterIsPresented{false});
        if (urls)
          store.send(
              ImportDialogFeature::fileImporterResponse{ImportDialogFeature::FileImporterURLs{std::move(*urls)}});
        else
          store.send(ImportDialogFeature::fileImporterCancelled{});
      });
}

// Owns the alert host only; the other two are plain pointers, which destroying this struct leaves
// alone.
struct ImportDialogViewModifier::Hosts {
  using AlertHost =
      PresentationHost<ImportDialogFeature::State, ImportDialogFeature::Action, ImportDialogFeature::Destination::State,
                       ImportDialogFeature::destination, ImportDialogFeature::Destination::Action>;
  std::unique_ptr<AlertHost> alert;
  SheetPresenter<SourceListFeature::State, SourceListFeature::Action>* sourceList = nullptr;
  CatalogPickerAttachment* catalogPicker = nullptr;
};

ImportDialogViewModifier::ImportDialogViewModifier(ImportDialogStore store, QWidget* host)
    : QObject(host), store_(std::move(store)), hosts_(std::make_unique<Hosts>()) {
  setObjectName("ImportDialogViewModifier");
  filesPicker_ = new FilesPickerViewModifier(store_, host);
  hosts_->alert = std::make_unique<Hosts::AlertHost>(
      store_, &ImportDialogFeature::State::destination, &ImportDialogFeature::destination::action,
      [host](StoreView<ImportDialogFeature::Destination::State, ImportDialogFeature::Destination::Action> child)
          -> QWidget* {
        // The destination also holds the source list and the catalog picker; for those get_if
        // gives null and no box is made.
        const auto* alert = std::get_if<ImportDialogFeature::Alert>(&child.state());
        return alert ? makeAlert(*alert, host) : nullptr;
      });
  // The qualified name is needed because the member function sourceListSheet would otherwise hide
  // the free function.
  hosts_->sourceList = pelora::sourceListSheet(
      host,
      presentedCase<SourceListFeature::State>(store_, &ImportDialogFeature::State::destination,
                                              &ImportDialogFeature::destination::action,
                                              &ImportDialogFeature::Destination::sourceList::action),
      [store = store_] { store.send(ImportDialogFeature::sourceListDismissed{}); });
  hosts_->catalogPicker = pelora::catalogPicker(
      host, presentedCase<CatalogPickerFeature::State>(store_, &ImportDialogFeature::State::destination,
                                                       &ImportDialogFeature::destination::action,
                                                       &ImportDialogFeature::Destination::catalogPicker::action));
}

// Defaulted here, where Hosts is complete, because unique_ptr cannot delete an incomplete type.
ImportDialogViewModifier::~ImportDialogViewModifier() = default;

QWidget* ImportDialogViewModifier::alert() const { return hosts_->alert->widget(); }

QWidget* ImportDialogViewModifier::sourceListSheet() const {
  return hosts_->sourceList ? hosts_->sourceList->sheet() : nullptr;
}

QWidget* ImportDialogViewModifier::catalogPickerHost() const {
  return hosts_->catalogPicker ? hosts_->catalogPicker->view() : nullptr;
}

}  // namespace pelora
