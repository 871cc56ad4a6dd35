/*
 * The constructor builds the widgets and wires them to the store in both directions: observers
 * registered on bindings_ push selected pieces of state into the widgets, while clicks, edits and
 * menu choices go back as actions. Dialogs follow the same loop. A non-empty movingToTrash opens
 * the confirmation and an empty one closes it, and the user's answer is sent as an action.
 * trashConfirmation_ tracks the open box, and its signals must be disconnected before code closes
 * it, or the close would be taken for an answer.
 */
#include "ProjectsFeatureViews/ProjectsView.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QVBoxLayout>

#include "DialogHelpers/TextFieldAlert.h"
#include "PeloraStyles/ColorSchemes.h"
#include "PeloraStyles/Marks.h"
#include "PeloraStyles/Palette.h"

namespace pelora {

namespace {
using F = ProjectsFeature;

// Every alternative of the status other than Open makes the grid unavailable.
bool isOpen(const F::State& state) {
  return std::holds_alternative<PathBindingStatus::Open>(state.pathBindingStatus.value);
}

QFont footerFont() {
  QFont font;
  font.setPixelSize(12);
  font.setWeight(QFont::Normal);
  return font;
}
}  // namespace

ProjectsView::ProjectsView(View view, QWidget* parent) : QWidget(parent), view_(view) {
  // The lambda holds its own copy of the view and is itself copied into each handler, so the
  // handlers stay valid after the constructor's parameters are gone.
  auto send = [view](F::Action action) { view.send(std::move(action)); };
  // The dark editor scheme: its background behind everything, its
  // foreground levels, tint and the dark palette for everything inside.
  peloraEditorColorScheme(this, PeloraEditorColorScheme::dark);
  grid_ = new ProjectsGrid(
      {.newProject = [send] { send(F::newProjectButtonTapped{}); },
       .open = [send](const CatalogProject::ID& id) { send(F::projectTapped{id}); },
       .revealInFileManager = [send](const CatalogProject::ID& id) { send(F::revealInFileManagerButtonTapped{id}); },
       .rename = [send](const CatalogProject::ID& id) { send(F::renameProjectButtonTapped{id}); },
       .moveToTrash = [send](const CatalogProject::ID& id) { send(F::moveToTrashButtonTapped{id}); }},
      this);

  // Footer: the button between two spacers, or the warning in its place.
  auto* footer = new QWidget(this);
  footer->setMinimumHeight(40);
  auto* footerLayout = new QHBoxLayout(footer);
  footerLayout->setContentsMargins(0, 0, 10, 0);
  // A plain button whose whole label (the kit's icon, 5 px, the title) takes clicks.
  showProjectsButton_ = new QPushButton(footer);
  showProjectsButton_->setFlat(true);
  showProjectsButton_->setFocusPolicy(Qt::NoFocus);
  showProjectsButton_->setFont(footerFont());
  // No style sheet: a widget under one stops taking its parents' palette, and
  // the title and icon then drew in the application's default (black) text.
  {
    auto* label = new QHBoxLayout(showProjectsButton_);
    label->setContentsMargins(4, 2, 4, 2);
    label->setSpacing(5);
    auto* icon = new RevealInFileManagerIcon(showProjectsButton_);
    // Mouse events pass through the icon and the title to the button beneath, so hovering or
    // pressing them counts as the button's own.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* title = new QLabel("Show Projects in File Manager", showProjectsButton_);
    title->setFont(footerFont());
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->addWidget(icon, 0, Qt::AlignVCenter);
    label->addWidget(title, 0, Qt::AlignVCenter);
    // QPushButton computes its size hint from its own text and icon, which are unset here, and
    // ignores the layout inside it. Without this minimum the footer could give it less room than
    // the icon and title need.
    showProjectsButton_->setMinimumSize(label->sizeHint());
  }
  warningLabel_ = new QLabel(footer);
  warningLabel_->setFont(footerFont());
  QPalette warning = warningLabel_->palette();
  warning.setColor(QPalette::WindowText, Color::warningOrange().qColor());
  warningLabel_->setPalette(warning);
  // Hidden widgets take no room in a layout, so the equal stretches centre whichever of the button
  // and the warning is showing.
  footerLayout->addStretch();
  footerLayout->addWidget(showProjectsButton_);
  footerLayout->addWidget(warningLabel_);
  footerLayout->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 0, 10, 10);
  layout->setSpacing(10);
  layout->addWidget(grid_, 1);
  layout->addWidget(footer);

  bindings_.observe(view, grid_, [](const F::State& s) { return s.rows; },
                    [](ProjectsGrid* grid, const std::vector<CatalogProject>& rows) { grid->setRows(rows); });
  bindings_.observe(view, grid_, [](const F::State& s) { return isOpen(s); },
                    [](ProjectsGrid* grid, bool open) { grid->setAvailable(open); });
  // A message decides which widget shows, and Open decides whether the button works. With a
  // message, the warning replaces the button; with no message but a status other than Open, the
  // button stays visible but disabled.
  bindings_.observe(view, footer, [](const F::State& s) { return s.pathBindingStatus; },
                    [this](QWidget*, const PathBindingStatus& status) {
                      auto message = status.projectsFolderMessage();
                      showProjectsButton_->setVisible(!message);
                      showProjectsButton_->setEnabled(std::holds_alternative<PathBindingStatus::Open>(status.value));
                      warningLabel_->setVisible(message.has_value());
                      warningLabel_->setText(message ? "\u26A0 " + QString::fromStdString(*message) : QString());
                    });
  bindings_.clicked(showProjectsButton_, view, F::Action{F::showProjectsInFileManagerButtonTapped{}});

  // Toolbar controls.
  searchField_ = new QLineEdit(this);
  searchField_->setPlaceholderText("Filter");
  searchField_->setClearButtonEnabled(true);
  searchField_->setMinimumWidth(200);
  searchField_->hide();  // shown where the window places it
  // The field shows the state's search text, and an edit travels back as searchTextChanged with
  // the whole new text, not a difference.
  bindings_.text(searchField_, view, [](const F::State& s) { return s.searchText.get(); },
                 [](const std::string& text) { return F::Action{F::searchTextChanged{text}}; });

  sortButton_ = new QToolButton(this);
  sortButton_->setText("\u21C5");
  sortButton_->setToolTip("Sort");
  sortButton_->setPopupMode(QToolButton::InstantPopup);
  sortMenu_ = new QMenu(sortButton_);
  sortButton_->setMenu(sortMenu_);
  // No layout of this view holds the button, so it would be drawn over the content until the
  // window puts it in its toolbar and makes it visible.
  sortButton_->hide();
  bindings_.menu(sortMenu_, view, [](const F::State& s) {
    const F::Order order = s.order.get();
    std::vector<MenuItem<F::Action>> items;
    items.push_back({"Last Opened", F::Action{F::orderChanged{F::Order::lastOpened}}, true, order == F::Order::lastOpened});
    items.push_back({"Name", F::Action{F::orderChanged{F::Order::name}}, true, order == F::Order::name});
    items.push_back(MenuItem<F::Action>::separator());
    // The action carries the value to set, not a request to toggle: while the order is not
    // reversed the entry is unchecked and sends directionChanged{true}; once reversed it is
    // checked and sends directionChanged{false}.
    const bool reversed = s.isOrderReversed.get();
    items.push_back({"Reversed", F::Action{F::directionChanged{!reversed}}, true, reversed});
    return items;
  });

  // Dialogs.
  bindings_.add(view.observe([](const F::State& s) { return s.movingToTrash; },
                             [this](const std::optional<F::MovingToTrashState>& moving) {
                               if (moving) {
                                 showTrashConfirmation(*moving);
                               } else if (trashConfirmation_) {
                                 // Closing a message box emits finished, whose handler would send
                                 // an answer the user never gave. Here the state has already been
                                 // cleared, so the connection to this view is dropped first and
                                 // the close stays silent.
                                 trashConfirmation_->disconnect(this);
                                 trashConfirmation_->close();
                               }
                             }));
  // The prompt opens with the current name. Confirming sends just the typed text, without the
  // project, so the reducer has to take the project from its own state. The binding action empties
  // renaming, as the trash dialog's cancel does for movingToTrash.
  textFieldAlert<F::RenamingState>(
      this, view, [](const F::State& s) { return s.renaming; },
      F::Action{F::binding{BindingAction<F::State>::set(&F::State::renaming, std::optional<F::RenamingState>())}},
      TextFieldAlert<F::RenamingState>{
          .title = [](const F::RenamingState&) { return std::string("Rename Project"); },
          .message = std::string("This renames the project on disk. Pelora will update to match."),
          .confirmTitle = [](const F::RenamingState&) { return std::string("Rename"); },
          .initialText = [](const F::RenamingState& r) { return r.name; },
          .onConfirm = [send](const F::RenamingState&,
                              const std::string& text) { send(F::renameConfirmationButtonTapped{text}); }});
  alertHost_ = makeAlertHost(view, &F::State::alert, &F::alert::action, this);
}

ProjectsView::~ProjectsView() = default;

QMessageBox* ProjectsView::trashConfirmation() const { return trashConfirmation_.data(); }

void ProjectsView::showTrashConfirmation(const F::MovingToTrashState& state) {
  // A new value can arrive while an earlier box is still open. If that box closed with its
  // connection intact, its handler would clear movingToTrash and so cancel the new request.
  if (trashConfirmation_) {
    trashConfirmation_->disconnect(this);
    trashConfirmation_->close();
  }
  auto* box = new QMessageBox(this);
  // The box deletes itself when closed, and the QPointer in trashConfirmation_ then turns null, so
  // neither the null checks nor trashConfirmation() can meet a dangling pointer.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  box->setIcon(QMessageBox::Warning);
  box->setText(QString::fromStdString("Move \u201C" + state.name + "\u201D to Trash?"));
  box->setInformativeText(
      "This moves the project and everything inside it to the Trash.\n\nIt will no longer appear in "
      "Pelora, but you can recover it from the Trash until you empty it.");
  auto* confirm = box->addButton("Move to Trash", QMessageBox::DestructiveRole);
  box->addButton(QMessageBox::Cancel);
  auto view = view_;
  // Any way of finishing other than the confirm button, such as Cancel or Escape, counts as
  // cancelling and empties movingToTrash.
  connect(box, &QMessageBox::finished, this, [view, box, confirm] {
    if (box->clickedButton() == confirm)
      view.send(F::moveToTrashConfirmationButtonTapped{});
    else
      view.send(F::binding{BindingAction<F::State>::set(&F::State::movingToTrash,
                                                         std::optional<F::MovingToTrashState>())});
  });
  trashConfirmation_ = box;
  // Unlike exec(), open() returns at once without a nested event loop, so the observer that called
  // this can finish; the answer arrives later through finished.
  box->open();
}

}  // namespace pelora
