/*
 * Connects the shared source page to one folder source's store. User input leaves through the
 * callbacks handed to the base, each sending one action, and state returns through three
 * observations that call the base's show methods. The folder chooser follows isChoosingFolder and
 * reports both its presentation and the chosen folder as actions.
 */
#include "SettingsFeatureViews/Import/FolderSourceView.h"

#include "DialogHelpers/FileOpenPanel.h"
#include "FeatureStoreQt/ViewTask.h"

namespace pelora {

// The base is built before store_, so the callbacks capture copies of the parameter, which is
// moved into the member only afterwards.
FolderSourceView::FolderSourceView(FolderSourceStore store, ImportSourceListStore listStore, QWidget* parent)
    : SourcePageView(
          listStore,
          {.nameChanged = [store](const std::string& text) { store.send(FolderSourceFeature::nameChanged{text}); },
           .choose = [store] { store.send(FolderSourceFeature::chooseFolderButtonTapped{}); },
           .revealInFileManager = [store] { store.send(FolderSourceFeature::revealInFileManagerButtonTapped{}); },
           .remove = [store] { store.send(FolderSourceFeature::deleteButtonTapped{}); }},
          parent),
      store_(std::move(store)) {
  setObjectName(QStringLiteral("FolderSourceView"));
  bindings_.observe(
      store_, this, [](const FolderSourceFeature::State& s) { return s.name; },
      [](FolderSourceView* view, const std::string& name) { view->showName(name); });
  bindings_.observe(
      store_, this, [](const FolderSourceFeature::State& s) { return s.url; },
      [](FolderSourceView* view, const RootURL& url) { view->showLocation(url.path()); });
  bindings_.observe(
      store_, this, [](const FolderSourceFeature::State& s) { return s.pathBindingStatus; },
      [](FolderSourceView* view, const PathBindingStatus& status) { view->showStatus(status); });
  fileOpenPanel(
      this, store_, [](const FolderSourceFeature::State& s) { return s.isChoosingFolder; },
      [](bool shown) {
        return FolderSourceFeature::Action{FolderSourceFeature::folderChooserPresentationChanged{shown}};
      },
      {.identifier = "settings:import-source-folder", .choosesDirectories = true},
      [](std::vector<URL> urls) {
        // The panel's answer is one folder: the first URL is taken, so the list must not be empty
        // here.
        return FolderSourceFeature::Action{FolderSourceFeature::folderChosen{urls.front()}};
      });
  attachTask(this, store_, FolderSourceFeature::Action{FolderSourceFeature::task{}});
}

}  // namespace pelora
