/*
 * Builds the label and menu button once, then refills the menu whenever the hand-off or the
 * fetched projects change in the store. A chosen entry only sends `handoffChanged`; the title and
 * the check mark follow when the changed state comes back through the binding, so the widget keeps
 * no choice of its own.
 */
#include "TransferWindowFeature/HandoffPicker.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>

#include "PeloraStyles/StyleEnvironment.h"
#include "TransferFeatureViews/TransferWidgets.h"

namespace pelora {

namespace {
}

HandoffPicker::HandoffPicker(TransferToProjectStore store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), label_(new QLabel(tr("Add to"), this)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  uniformForegroundStyle(label_, HierarchicalLevel::secondary);
  row->addWidget(label_, 0, Qt::AlignVCenter);
  button_ = new ProminentMenuButton(this);
  button_->setFocusPolicy(Qt::NoFocus);
  menu_ = new QMenu(button_);
  button_->setMenu(menu_);
  row->addWidget(button_, 0, Qt::AlignVCenter);
  // Only this pair is watched, since title and entries are derived from nothing else in the state.
  bindings_.observe(store_, this,
                    [](const TransferToProjectFeature::State& s) { return std::make_pair(s.handoff, s.projects.get()); },
                    [](HandoffPicker* self, const auto&) { self->rebuild(); });
}

QString HandoffPicker::title(const Handoff& handoff, const std::vector<CatalogProject>& projects) {
  return std::visit(
      [&](const auto& choice) -> QString {
        using C = std::decay_t<decltype(choice)>;
        if constexpr (std::is_same_v<C, Handoff::newProject>) {
          return tr("New Project");
        } else if constexpr (std::is_same_v<C, Handoff::transferOnly>) {
          return tr("Nothing");
        } else {
          // The search covers all fetched projects, while `rebuild` lists just the available ones.
          // A chosen project that has become unavailable thus still names the button, though no
          // entry in the menu is checked.
          for (const auto& project : projects)
            if (project.id == choice.id) return QString::fromStdString(project.metadata.displayName);
          return tr("Unknown Project");
        }
      },
      handoff.value);
}

void HandoffPicker::rebuild() {
  const TransferToProjectFeature::State& state = store_.state();
  const Handoff current = state.handoff;
  button_->setText(title(current, state.projects.get()));
  menu_->clear();
  auto* group = new QActionGroup(menu_);
  auto add = [&](const QString& text, Handoff value) {
    auto* action = menu_->addAction(text);
    action->setCheckable(true);
    // `current` is a copy taken at the start of the rebuild, so title and check mark describe the
    // same choice.
    action->setChecked(value == current);
    group->addAction(action);
    connect(action, &QAction::triggered, this, [this, value] { store_.send(TransferToProjectFeature::handoffChanged{value}); });
  };
  add(tr("New Project"), Handoff::toNewProject());
  menu_->addSection(tr("Recent Projects"));
  // Names are the projects' own, never translated.
  for (const auto& project : state.availableProjects())
    add(QString::fromStdString(project.metadata.displayName), Handoff::toProject(project.id));
  menu_->addSeparator();
  add(tr("Nothing \u2013 Transfer Only"), Handoff::toNothing());
}

}  // namespace pelora
