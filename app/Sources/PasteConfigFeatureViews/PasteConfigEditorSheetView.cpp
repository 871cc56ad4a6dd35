/*
 * Builds the sheet's widgets and keeps them in step with the feature's store. Each row and header
 * reads its state from the store and sends back a whole toggle list with the changed entries, so
 * the widgets hold no choice of their own. The inner view owns the rows, headers and buttons; the
 * outer one adds the title, the size limits, the styling and the key handling. Keys go first to
 * the feature's handler, which writes the shared configuration, and only those it ignores can
 * cancel or save.
 */
#include "PasteConfigFeatureViews/PasteConfigEditorSheetView.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "AppCommand/AppCommand.h"
#include "GlobalKeyPress/GlobalKeyPress.h"
#include "PeloraStyles/ColorSchemes.h"
#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/Palette.h"
#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

namespace {

using F = PasteConfigEditorFeature;

// A group's header: on when every row is, off when none is, mixed
// otherwise. A click when off or mixed turns it on, when on off.
class GroupCheckBox : public QCheckBox {
 public:
  explicit GroupCheckBox(QWidget* parent) : QCheckBox(parent) { setTristate(true); }

 protected:
  // The stock tristate box steps through the mixed state when clicked. Here mixed can only be
  // shown, not chosen: off and mixed both go to on, and on goes to off.
  void nextCheckState() override { setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked); }
};

// A row's label: clicking it clicks its switch.
class RowLabel : public QLabel {
 public:
  RowLabel(const QString& text, QCheckBox* box, QWidget* parent) : QLabel(text, parent), box_(box) {
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::NoTextInteraction);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A release outside the label does nothing, so a press can be abandoned by dragging away.
    // Using click() rather than setting the state emits clicked, which the header handlers depend
    // on.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && box_->isEnabled())
      box_->click();
  }

 private:
  QCheckBox* box_;
};

// Zero is tested first, so a group without rows counts as off. With seven rows, 0 on gives
// unchecked, 3 gives partially checked and 7 gives checked.
Qt::CheckState groupState(std::size_t on, std::size_t count) {
  if (on == 0) return Qt::Unchecked;
  return on == count ? Qt::Checked : Qt::PartiallyChecked;
}

template <class Toggles>
std::size_t countOn(const Toggles& toggles) {
  std::size_t on = 0;
  for (const auto& toggle : toggles) on += toggle.isOn ? 1 : 0;
  return on;
}

QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Plain);
  return line;
}

std::optional<char> firstCharacter(const std::string& key) {
  return key.empty() ? std::nullopt : std::optional<char>(key.front());
}

}  // namespace

QString underlinedShortcutLabel(const QString& label, std::optional<char> key) {
  // The search respects case and takes the first hit: "Saturation" with 'a' becomes
  // "S<u>a</u>turation". A missing key and a missing letter both end as -1.
  const qsizetype at = key ? label.indexOf(QChar(*key), 0, Qt::CaseSensitive) : -1;
  if (at < 0) return label.toHtmlEscaped();
  // The three pieces are escaped separately, so characters such as "&" in the label are shown
  // literally while the underline tags stay markup.
  return label.left(at).toHtmlEscaped() + QStringLiteral("<u>") + label.mid(at, 1).toHtmlEscaped() +
         QStringLiteral("</u>") + label.mid(at + 1).toHtmlEscaped();
}

PasteConfigEditorView::PasteConfigEditorView(Store store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
  setObjectName("PasteConfigEditorView");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(20);

  auto* groups = new QHBoxLayout;
  groups->setSpacing(12);
  groups->setAlignment(Qt::AlignTop);
  column->addLayout(groups);

  const F::State& state = store_.state();
  // The label is built after its box because it keeps a pointer to it. Both are children of this
  // view, which therefore owns them.
  auto makeRow = [this](QVBoxLayout* form, QCheckBox* box, const QString& label, std::optional<char> key) {
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    auto* text = new RowLabel(underlinedShortcutLabel(label, key), box, this);
    line->addWidget(box);
    line->addWidget(text, 1);
    form->addLayout(line);
    return Row{box, text};
  };
  auto makeForm = [&] {
    auto* form = new QVBoxLayout;
    form->setSpacing(6);
    form->setAlignment(Qt::AlignTop);
    groups->addLayout(form, 1);
    return form;
  };

  // Balance.
  QVBoxLayout* balance = makeForm();
  balanceHeader_ = makeRow(balance, new GroupCheckBox(this), "Balance", firstCharacter(state.balanceShortcutKey));
  balance->addWidget(divider(this));
  const auto balanceToggles = state.balanceToggles();
  // The index identifies a row for the life of the view. This holds because the feature builds its
  // lists from fixed tables, in the same order and length each time.
  for (std::size_t i = 0; i < balanceToggles.size(); ++i) {
    Row row = makeRow(balance, new QCheckBox(this), QString::fromStdString(balanceToggles[i].name),
                      balanceToggles[i].shortcutKey);
    balanceRows_.push_back(row);
    bindings_.checked(
        row.box, store_, [i](const F::State& s) { return s.balanceToggles()[i].isOn; },
        [store = store_, i](bool on) {
          // The list is read again when the switch changes, not captured at construction. The
          // setter writes every row, so a stale list would undo changes made since by keys or
          // other windows.
          auto toggles = store.state().balanceToggles();
          toggles[i].isOn = on;
          return F::Action(F::binding{BindingAction<F::State>::set(F::balanceTogglesBinding(), std::move(toggles))});
        });
  }
  // Editing.
  QVBoxLayout* edits = makeForm();
  editsHeader_ = makeRow(edits, new GroupCheckBox(this), "Editing", firstCharacter(state.editsShortcutKey));
  edits->addWidget(divider(this));
  const auto editsToggles = state.editsToggles();
  for (std::size_t i = 0; i < editsToggles.size(); ++i) {
    Row row =
        makeRow(edits, new QCheckBox(this), QString::fromStdString(editsToggles[i].name), editsToggles[i].shortcutKey);
    editsRows_.push_back(row);
    bindings_.checked(
        row.box, store_, [i](const F::State& s) { return s.editsToggles()[i].isOn; },
        [store = store_, i](bool on) {
          auto toggles = store.state().editsToggles();
          toggles[i].isOn = on;
          return F::Action(F::binding{BindingAction<F::State>::set(F::editsTogglesBinding(), std::move(toggles))});
        });
  }

  // The headers show their group and switch all of it.
  bindings_.observe(
      store_, balanceHeader_.box,
      [](const F::State& s) {
        const auto toggles = s.balanceToggles();
        // The header's state is derived from the rows and passed as an int, which the setter below
        // turns back into a check state.
        return int(groupState(countOn(toggles), toggles.size()));
      },
      [](QCheckBox* box, int checkState) { box->setCheckState(Qt::CheckState(checkState)); });
  // Listens to clicked, which setCheckState does not emit. Updates coming from the store therefore
  // do not send an action back.
  QObject::connect(balanceHeader_.box, &QCheckBox::clicked, this, [this] {
    auto toggles = store_.state().balanceToggles();
    // The box has already moved to its next state when clicked arrives, so this reads the wanted
    // value. From a mixed group it is on, and all rows are switched on.
    const bool on = balanceHeader_.box->checkState() == Qt::Checked;
    for (auto& toggle : toggles) toggle.isOn = on;
    store_.send(F::binding{BindingAction<F::State>::set(F::balanceTogglesBinding(), std::move(toggles))});
  });
  bindings_.observe(
      store_, editsHeader_.box,
      [](const F::State& s) {
        const auto toggles = s.editsToggles();
        return int(groupState(countOn(toggles), toggles.size()));
      },
      [](QCheckBox* box, int checkState) { box->setCheckState(Qt::CheckState(checkState)); });
  QObject::connect(editsHeader_.box, &QCheckBox::clicked, this, [this] {
    auto toggles = store_.state().editsToggles();
    const bool on = editsHeader_.box->checkState() == Qt::Checked;
    for (auto& toggle : toggles) toggle.isOn = on;
    store_.send(F::binding{BindingAction<F::State>::set(F::editsTogglesBinding(), std::move(toggles))});
  });

  // Cancel and Save.
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  cancel_ = new QPushButton("Cancel", this);
  save_ = new QPushButton("Save", this);
  // Without autoDefault, focusing a button in a dialog does not make it the default, so Save keeps
  // that role.
  cancel_->setAutoDefault(false);
  save_->setAutoDefault(false);
  save_->setDefault(true);
  buttons->addWidget(cancel_);
  buttons->addWidget(save_);
  column->addLayout(buttons);
  bindings_.clicked(cancel_, store_, F::Action(F::cancelButtonTapped{}));
  bindings_.clicked(save_, store_, F::Action(F::saveButtonTapped{}));
  // Tests the whole scope set, so a scope without a row, such as input, also keeps Save enabled.
  bindings_.enabled(save_, store_, [](const F::State& s) { return !s.pasteConfig.get().scope.empty(); });

  footnote_ = new QLabel(
      "The selected adjustments are applied when using <i>Paste Adjustments</i> and <i>Adjust From Previous "
      "Photo</i>",
      this);
  footnote_->setTextFormat(Qt::RichText);
  footnote_->setWordWrap(true);
  footnote_->setAlignment(Qt::AlignLeading | Qt::AlignTop);
  footnote_->setFont(systemFont(10));
  uniformForegroundStyle(footnote_, HierarchicalLevel::secondary);
  column->addWidget(footnote_);
}

PasteConfigEditorSheetView::PasteConfigEditorSheetView(Store store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
  setObjectName("PasteConfigEditorSheetView");
  setMinimumWidth(280);
  setMaximumWidth(350);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(16);
  title_ = new QLabel("Select Adjustments", this);
  title_->setFont(systemFont(13, QFont::Bold));
  column->addWidget(title_);
  editor_ = new PasteConfigEditorView(store_, this);
  column->addWidget(editor_);

  peloraEditorColorScheme(this, PeloraEditorColorScheme::dark);
  environment::setTint(this, [](const StyleEnvironment&) { return QColor(Color::accentGreenDark()); });

  // Every key of the window while the sheet shows: first the editor's keys,
  // then Escape cancels and Return saves (when there is something to save).
  // The sheet takes both, so its dialog never closes behind the feature.
  onGlobalKeyPress(this, [store = store_](const GlobalKeyPress& press) {
    // The editor's keys come first; what they handle never reaches the Escape and Return checks.
    if (store.state().handleKeyPress(press) == KeyPressResult::handled) return KeyPressResult::handled;
    // Releases and keys with modifiers are left alone, so Shift+Return does not save.
    if (press.phase != GlobalKeyPress::Phase::down || !press.key || !press.modifiers.isEmpty())
      return KeyPressResult::ignored;
    if (press.key->character == KeyEquivalent::escape) {
      store.send(F::cancelButtonTapped{});
      return KeyPressResult::handled;
    }
    if (press.key->character == KeyEquivalent::returnKey) {
      // The key does not pass through the Save button, so its enabled condition is repeated here.
      // With an empty scope Return is still reported as handled but sends nothing.
      if (!store.state().pasteConfig.get().scope.empty()) store.send(F::saveButtonTapped{});
      return KeyPressResult::handled;
    }
    return KeyPressResult::ignored;
  });
}

void PasteConfigEditorSheetView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The title is set on showing because window() is the top-level widget at that moment, and the
  // sheet may have been placed in another parent since construction.
  window()->setWindowTitle(title_->text());
}

}  // namespace pelora
