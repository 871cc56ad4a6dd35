/*
 * Fills a menu with the formation, decoder and layer choices and sends each triggered entry to its
 * store. The two pickers share a section that is rebuilt whenever the observed selection or
 * options change; a pick travels back as an index into the options of the latest rebuild. The
 * layer entries are fixed and made once.
 */
#include "DetailEditorFeature/Pickers/PickerViews.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace pelora {

PickerSection::PickerSection(QMenu* menu, const QString& title, std::function<void(std::size_t)> picked)
    : QObject(menu), menu_(menu), group_(new QActionGroup(this)), picked_(std::move(picked)) {
  menu_->addSection(title);
  // Entries go before this mark, so the section keeps its place in the menu.
  end_ = menu_->addSeparator();
  // Hidden, it still marks a position among the menu's actions, even while the section has no
  // entries.
  end_->setVisible(false);
  group_->setExclusive(true);
}

void PickerSection::setEntries(const std::vector<Entry>& entries) {
  // Deleting a QAction also takes it out of the menu and the group, so no separate removal is
  // needed.
  for (QAction* old : entries_) delete old;
  entries_.clear();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto* action = new QAction(entries[i].title, this);
    action->setCheckable(true);
    action->setChecked(entries[i].isChecked);
    group_->addAction(action);
    // The index is captured by value and stays right because a new list replaces all the actions.
    connect(action, &QAction::triggered, this, [this, i] { picked_(i); });
    menu_->insertAction(end_, action);
    entries_.push_back(action);
  }
}

// The callback given to the base reads options_ and store_, which are constructed after the base,
// so PickerSection may keep it but must not call it in its constructor.
FormationPickerView::FormationPickerView(Store store, QMenu* menu)
    : PickerSection(menu, QStringLiteral("Image Formation"),
                    [this](std::size_t i) {
                      if (i < options_.size())
                        store_.send(FormationPickerFeature::selectionChanged{options_[i].type});
                    }),
      store_(std::move(store)) {
  observation_ = store_.observe(
      [](const FormationPickerFeature::State& s) { return std::pair(s.selection(), s.formationOptions()); },
      [this](const std::pair<std::optional<PipelineFormationType>, std::vector<FormationOption>>& now) {
        // Stored before the entries are made, so that index i means the same option in both lists.
        options_ = now.second;
        std::vector<Entry> entries;
        for (const auto& option : options_)
          entries.push_back({QString::fromStdString(option.title()), now.first == option.type});
        // With no selection, now.first equals no option and no entry is checked.
        setEntries(entries);
      });
}

InputPickerView::InputPickerView(Store store, QMenu* menu)
    : PickerSection(menu, QStringLiteral("RAW Processor"),
                    [this](std::size_t i) {
                      if (i < options_.size()) store_.send(InputPickerFeature::selectionChanged{options_[i].type});
                    }),
      store_(std::move(store)) {
  observation_ = store_.observe(
      [](const InputPickerFeature::State& s) { return std::pair(s.selection(), s.inputOptions()); },
      [this](const std::pair<std::optional<PipelineInputType>, std::vector<InputOption>>& now) {
        options_ = now.second;
        std::vector<Entry> entries;
        for (const auto& option : options_)
          entries.push_back({QString::fromStdString(option.title()), now.first == option.type});
        setEntries(entries);
      });
}

AddLayerView::AddLayerView(Store store, QMenu* menu) : QObject(menu) {
  using F = AddLayerFeature;
  auto add = [&](const char* title, F::Action action) {
    QAction* entry = menu->addAction(QString::fromUtf8(title));
    // Copies the store and the action, as the lambda outlives this constructor and its parameters.
    connect(entry, &QAction::triggered, this, [store, action] { store.send(action); });
  };
  menu->addSection(QStringLiteral("Color"));
  // The title differs from the case: "Grading" adds the contrast tool. Entries may be reordered
  // here freely, while the order of the cases in Action decides which tool is made.
  add("Grading", F::contrastTapped{});
  add("Color Controls", F::colorControlsTapped{});
  add("Film Response", F::filmResponseTapped{});
  add("White Balance", F::whiteBalanceTapped{});
  menu->addSection(QStringLiteral("Texture"));
  add("Diffusion", F::diffusionTapped{});
  add("Grain", F::grainTapped{});
  add("Halation", F::halationTapped{});
  add("Sharpen", F::sharpenTapped{});
  add("Vignette", F::vignetteTapped{});
}

}  // namespace pelora
