// The definitions of the presets pane's templates (SettingsFeatureViews/
// PresetListView.h), included only by the source of each kind's pane, which
// makes them for its kind.
#pragma once

#include <QPushButton>
#include <QShowEvent>
#include <string>
#include <utility>

#include "FeatureStoreQt/NavigationStackHost.h"
#include "FeatureStoreQt/PresentationHost.h"
#include "SettingsFeatureViews/PresetListView.h"

namespace pelora {

// Wraps the host type with its five parameters, so the class can hold it by pointer while only
// sources that include these definitions need the full type.
template <class Kind>
struct PresetListView<Kind>::AlertHost {
  using List = typename Kind::List;
  std::unique_ptr<PresentationHost<typename List::State, typename List::Action, typename List::DeleteConfirmation,
                                   typename List::deleteConfirmation, typename List::DeleteConfirmationAction>>
      host;
};

// Wires the pane to its store: the new-preset button, the stack of pages, the delete confirmation
// and the list rows. Clicks only send actions; what is shown follows from the state's path,
// deleteConfirmation and presets.
template <class Kind>
PresetListView<Kind>::PresetListView(View store, QWidget* parent)
    : PresetListPane(Kind::listName, Kind::texts(), parent), store_(std::move(store)) {
  using List = typename Kind::List;
  using Path = typename Kind::Path;
  connect(newPresetButton(), &QPushButton::clicked, this,
          [this] { store_.send(typename List::addPresetButtonTapped{}); });

  auto* host = new NavigationStackHost(
      store_, &List::State::path, &List::path::action, listPage(),
      [this](StoreView<typename Path::State, typename Path::Action> element) -> QWidget* {
        // Narrows the path element to its preset case; an element that is not one yields no page.
        auto page = element.template scopeCase<typename Kind::Row::State>(&Path::preset::action);
        if (!page) return nullptr;
        // The page gets two stores: its own element for editing and removal, and the whole list's,
        // from which it reads the current name.
        auto* made = new typename Kind::Page(std::move(*page), store_);
        page_ = made;
        return made;
      },
      this);
  setStackHost(host);

  // The confirmation, over whichever page shows.
  alertHost_ = std::make_unique<AlertHost>();
  alertHost_->host = makeAlertHost(store_, &List::State::deleteConfirmation, &List::deleteConfirmation::action, this);

  // Started last, once the page host and the alert host are in place.
  token_ = store_.observe([](const typename List::State& s) { return s.presets.get(); },
                          [this](const std::vector<typename Kind::Listed>& presets) { showPresets(presets); });
}

template <class Kind>
PresetListView<Kind>::~PresetListView() {
  // The observer calls showPresets on this object, so it is cancelled before anything it could
  // reach goes away.
  token_.cancel();
  alertHost_.reset();
}

template <class Kind>
typename Kind::Page* PresetListView<Kind>::presetPage() const {
  // The cast is sound because the constructor's page builder stores a Kind::Page here; a null
  // pointer stays null.
  return static_cast<typename Kind::Page*>(page_.data());
}

template <class Kind>
QWidget* PresetListView<Kind>::alert() const {
  return alertHost_->host ? alertHost_->host->widget() : nullptr;
}

template <class Kind>
void PresetListView<Kind>::showPresets(const std::vector<typename Kind::Listed>& presets) {
  using List = typename Kind::List;
  using Path = typename Kind::Path;
  // The row builder borrows presets for the length of this call, so the callbacks left on a row
  // copy what they need.
  replaceRows(presets.size(), [&](std::size_t i, QWidget* section) {
    const auto& listed = presets[i];
    const auto& preset = Kind::presetOf(listed);
    auto* row = new PresetListRow(QString::fromStdString(preset.name), Kind::symbol(), Kind::summary(listed), section);
    // The page a click pushes is made as the row is drawn, with a uuid of
    // its own.
    row->onOpen = [this, page = Kind::page(listed)] {
      // Opening a row sends a push through the list's path action; the page widget is then made by
      // the stack host from the new path element.
      store_.send(typename List::path{
          StackAction<typename Path::State, typename Path::Action>::pushing(typename Path::State(page))});
    };
    // The whole record is captured by value, so the request still names the right preset if the
    // list has changed since the row was made.
    row->onRemove = [this, preset] { store_.send(typename List::deletePresetButtonTapped{preset}); };
    return row;
  });
}

// Connects the page's parts, which the base page provides, to two stores: removal goes to the
// preset's own store, while the name on the button is read from the list's store.
template <class Kind>
PresetPageView<Kind>::PresetPageView(View store, ListView listStore, QWidget* parent)
    : PresetPage(Kind::pageName, parent), store_(std::move(store)), list_(std::move(listStore)) {
  using Row = typename Kind::Row;
  connect(removeButton(), &QPushButton::clicked, this, [this] { store_.send(typename Row::deleteButtonTapped{}); });

  // The name as listed now (a rename shows once the list's fetch has it);
  // the page's own record while the preset is not listed.
  const auto opened = store_.state().preset;
  tokens_[0] = list_.observe(
      [opened](const typename Kind::List::State& s) {
        return s.presets.read([&](const std::vector<typename Kind::Listed>& presets) {
          // Matching is by id, so a rename still finds its preset. With ids 1 and 2 listed, a page
          // opened on 2 shows that entry's name; if 2 is gone, the name from opening stays.
          for (const auto& listed : presets)
            if (Kind::presetOf(listed).id == opened.id) return Kind::presetOf(listed).name;
          return opened.name;
        });
      },
      [this](const std::string& name) { showRemovedName(name); });
  tokens_[1] = store_.observe([](const typename Row::State& s) { return s.settings.has_value(); },
                              [this](bool present) { showEditor(present); });
}

// Makes the editor when the settings arrive and deletes it when they go. It may be called again
// with the same value: a second present report keeps the editor, and a second absent one deletes
// null.
template <class Kind>
void PresetPageView<Kind>::showEditor(bool present) {
  using Row = typename Kind::Row;
  if (!present) {
    delete editor_;
    editor_ = nullptr;
    return;
  }
  if (editor_) return;
  // The scoped store exists only while the settings do, so an empty result leaves the page without
  // an editor until the next present report.
  auto editor = store_.scopeOptional(&Row::State::settings, &Row::settings::action);
  if (!editor) return;
  editor_ = new typename Kind::Editor(std::move(*editor), form());
  insertEditor(editor_);
}

template <class Kind>
void PresetPageView<Kind>::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A page whose store is no longer available sends nothing, and shows caused by the window system
  // are skipped, so onAppear marks the application showing the page.
  if (!event->spontaneous() && store_.isAvailable()) store_.send(typename Kind::Row::onAppear{});
}

}  // namespace pelora
