#include "SettingsFeatureViews/Import/LightroomCatalogSourceView.h"


#include "CatalogPickerViews/Lightroom/LightroomCatalogMappingView.h"
#include "DialogHelpers/FileOpenPanel.h"
#include "FeatureStoreQt/ViewTask.h"

namespace pelora {

using F = LightroomCatalogSourceFeature;

LightroomCatalogSourceView::LightroomCatalogSourceView(LightroomCatalogSourceStore store, ImportSourceListStore listStore,
                                                       QWidget* parent)
    : SourcePageView(listStore,
                     {.nameChanged = [store](const std::string& text) { store.send(F::nameChanged{text}); },
                      .choose = [store] { store.send(F::chooseCatalogButtonTapped{}); },
                      .revealInFileManager = [store] { store.send(F::revealInFileManagerButtonTapped{}); },
                      .remove = [store] { store.send(F::deleteButtonTapped{}); }},
                     parent),
      store_(std::move(store)) {
  setObjectName(QStringLiteral("LightroomCatalogSourceView"));
  bindings_.observe(store_, this, [](const F::State& s) { return s.name; },
                    [](LightroomCatalogSourceView* view, const std::string& name) { view->showName(name); });
  bindings_.observe(store_, this, [](const F::State& s) { return s.pathBindingStatus; },
                    [](LightroomCatalogSourceView* view, const PathBindingStatus& status) { view->showStatus(status); });
  // The sections are identified by the mapping: a new catalog or root
  // location builds them anew, and they load the roots again.
  bindings_.observe(store_, this, [](const F::State& s) { return s.mapping.mapping; },
                    [](LightroomCatalogSourceView* view, const LightroomCatalog::Mapping& mapping) {
                      view->showLocation(mapping.url.path());
                      view->rebuildMappingSections();
                    });
  fileOpenPanel(
      this, store_, [](const F::State& s) { return s.isChoosingCatalog; },
      [](bool shown) { return F::Action{F::catalogChooserPresentationChanged{shown}}; },
      {.identifier = "settings:import-source-catalog", .allowedExtensions = {"lrcat"}},
      [](std::vector<URL> urls) { return F::Action{F::catalogChosen{urls.front()}}; });
  attachTask(this, store_, F::Action{F::task{}});
}

LightroomCatalogMappingSectionsView* LightroomCatalogSourceView::mappingSections() const {
  return static_cast<LightroomCatalogMappingSectionsView*>(sections_.data());
}

void LightroomCatalogSourceView::rebuildMappingSections() {
  if (sections_) {
    removeSection(sections_);
    sections_->hide();
    sections_->deleteLater();
  }
  auto* sections = new LightroomCatalogMappingSectionsView(store_.scope(&F::State::mapping, &F::mapping::action));
  sections_ = sections;
  addSection(sections);
  sections->show();
}

}  // namespace pelora
