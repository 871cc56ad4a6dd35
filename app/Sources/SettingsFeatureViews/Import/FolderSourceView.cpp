#include "SettingsFeatureViews/Import/FolderSourceView.h"

#include "DialogHelpers/FileOpenPanel.h"
#include "FeatureStoreQt/ViewTask.h"

namespace pelora {

using F = FolderSourceFeature;

FolderSourceView::FolderSourceView(FolderSourceStore store, ImportSourceListStore listStore, QWidget* parent)
    : SourcePageView(listStore,
                     {.nameChanged = [store](const std::string& text) { store.send(F::nameChanged{text}); },
                      .choose = [store] { store.send(F::chooseFolderButtonTapped{}); },
                      .revealInFileManager = [store] { store.send(F::revealInFileManagerButtonTapped{}); },
                      .remove = [store] { store.send(F::deleteButtonTapped{}); }},
                     parent),
      store_(std::move(store)) {
  setObjectName(QStringLiteral("FolderSourceView"));
  bindings_.observe(store_, this, [](const F::State& s) { return s.name; },
                    [](FolderSourceView* view, const std::string& name) { view->showName(name); });
  bindings_.observe(store_, this, [](const F::State& s) { return s.url; },
                    [](FolderSourceView* view, const RootURL& url) { view->showLocation(url.path()); });
  bindings_.observe(store_, this, [](const F::State& s) { return s.pathBindingStatus; },
                    [](FolderSourceView* view, const PathBindingStatus& status) { view->showStatus(status); });
  fileOpenPanel(
      this, store_, [](const F::State& s) { return s.isChoosingFolder; },
      [](bool shown) { return F::Action{F::folderChooserPresentationChanged{shown}}; },
      {.identifier = "settings:import-source-folder", .choosesDirectories = true},
      [](std::vector<URL> urls) { return F::Action{F::folderChosen{urls.front()}}; });
  attachTask(this, store_, F::Action{F::task{}});
}

}  // namespace pelora
