/*
 * Connects the shared source page to one catalog source's store and adds the sections that locate
 * the catalog's root folders. Input leaves as actions through the base's callbacks, while name,
 * status and mapping come back through observations. A change of the mapping updates the shown
 * location and replaces the sections, which work on a store scoped to the mapping's own state.
 */
#include "SettingsFeatureViews/Import/LightroomCatalogSourceView.h"

#include "CatalogPickerViews/Lightroom/LightroomCatalogMappingView.h"
#include "DialogHelpers/FileOpenPanel.h"
#include "FeatureStoreQt/ViewTask.h"

namespace pelora {

// The callbacks capture copies of the store, since the base is constructed before the parameter is
// moved into store_.
LightroomCatalogSourceView::LightroomCatalogSourceView(LightroomCatalogSourceStore store,
                                                       ImportSourceListStore listStore, QWidget* parent)
    : SourcePageView(
          listStore,
          {.nameChanged =
               [store](const std::string& text) { store.send(LightroomCatalogSourceFeature::nameChanged{text}); },
           .choose = [store] { store.send(LightroomCatalogSourceFeature::chooseCatalogButtonTapped{}); },
           .revealInFileManager =
               [store] { store.send(LightroomCatalogSourceFeature::revealInFileManagerButtonTapped{}); },
           .remove = [store] { store.send(LightroomCatalogSourceFeature::deleteButtonTapped{}); }},
          parent),
      store_(std::move(store)) {
  setObjectName(QStringLiteral("LightroomCatalogSourceView"));
  bindings_.observe(
      store_, this, [](const LightroomCatalogSourceFeature::State& s) { return s.name; },
      [](LightroomCatalogSourceView* view, const std::string& name) { view->showName(name); });
  bindings_.observe(
      store_, this, [](const LightroomCatalogSourceFeature::State& s) { return s.pathBindingStatus; },
      [](LightroomCatalogSourceView* view, const PathBindingStatus& status) { view->showStatus(status); });
  // The sections are identified by the mapping: a new catalog or root
  // location builds them anew, and they load the roots again.
  bindings_.observe(
      store_, this, [](const LightroomCatalogSourceFeature::State& s) { return s.mapping.mapping; },
      [](LightroomCatalogSourceView* view, const LightroomCatalog::Mapping& mapping) {
        // The catalog's path is part of the mapping, so location and sections change together from
        // this one observation.
        view->showLocation(mapping.url.path());
        view->rebuildMappingSections();
      });
  fileOpenPanel(
      this, store_, [](const LightroomCatalogSourceFeature::State& s) { return s.isChoosingCatalog; },
      [](bool shown) {
        return LightroomCatalogSourceFeature::Action{
            LightroomCatalogSourceFeature::catalogChooserPresentationChanged{shown}};
      },
      {.identifier = "settings:import-source-catalog", .allowedExtensions = {"lrcat"}},
      [](std::vector<URL> urls) {
        return LightroomCatalogSourceFeature::Action{LightroomCatalogSourceFeature::catalogChosen{urls.front()}};
      });
  attachTask(this, store_, LightroomCatalogSourceFeature::Action{LightroomCatalogSourceFeature::task{}});
}

LightroomCatalogMappingSectionsView* LightroomCatalogSourceView::mappingSections() const {
  // The member is a QPointer to plain QWidget, so the header needs no more than a forward
  // declaration. The cast holds because rebuildMappingSections is the one place that assigns it;
  // the result is null before the first build.
  return static_cast<LightroomCatalogMappingSectionsView*>(sections_.data());
}

void LightroomCatalogSourceView::rebuildMappingSections() {
  if (sections_) {
    removeSection(sections_);
    // deleteLater keeps the old widget alive until control is back in the event loop, and leaving
    // the layout does not hide it. Without this call it could stay on screen beside its
    // replacement for a moment.
    sections_->hide();
    sections_->deleteLater();
  }
  auto* sections = new LightroomCatalogMappingSectionsView(
      store_.scope(&LightroomCatalogSourceFeature::State::mapping, &LightroomCatalogSourceFeature::mapping::action));
  sections_ = sections;
  // The sections are created without a parent; inserting them into the form's layout gives them
  // one, and with it an owner.
  addSection(sections);
  sections->show();
}

}  // namespace pelora
