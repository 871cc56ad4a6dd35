/*
 * Builds the lookup-table editor out of small widget factories and keeps it in step with one
 * store. State comes in through observations and scoped stores, while clicks, picks and panel
 * results go back as actions, so the widgets keep no editor state of their own. Disabling works in
 * two nested layers, the whole stack for the editor's chain and an inner wrapper for a missing
 * table. The constructor builds the stack first, because the observation set up after it uses the
 * stack.
 */
#include "EditorPanelsFeature/Editors/FormationLUTEditorView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "DialogHelpers/FileOpenPanel.h"
#include "EditorControls/ToolLayouts.h"
#include "EditorPanelsFeature/Controls/PickerControlView.h"
#include "EditorPanelsFeature/Controls/ToggleControlView.h"
#include "EditorPanelsFeature/EditorPanelsStyle.h"
#include "EditorPanelsFeature/Localization.h"
#include "EditorPanelsFeature/ToolViewSupport.h"
#include "FeatureStoreQt/PresentationHost.h"
#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/Fonts.h"
#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

namespace {

using FormationLUTState = FormationLUTEditorFeature::State;
using UsingLUT = FormationUsingLUT;
using LUTEditorStore = FormationLUTEditorView::Store;
namespace Style = EditorPanelsStyle;

// The result is plain text, so callers that feed a rich-text label escape it first, either through
// `withCode` or directly.
QString lutText(const char* key) { return QString::fromStdString(localizedText(key)); }

// A text whose `quoted` parts are shown as code.
QString withCode(const QString& plain) {
  // Text outside the quotes lands at even indexes and quoted text at odd ones: "Files in `.cube`
  // format." splits into "Files in ", ".cube" and " format.". Empty parts are kept, so a text that
  // opens with a quote still starts counting at 0.
  const QStringList parts = plain.split('`');
  QString html;
  // Each part is escaped on its own before the tags go around it, so a "<" or "&" in a translation
  // shows literally while the code tags still work.
  for (qsizetype i = 0; i < parts.size(); ++i)
    html += i % 2 ? "<code>" + parts[i].toHtmlEscaped() + "</code>" : parts[i].toHtmlEscaped();
  return html;
}

// Installs the layout on `widget`, which must not have one yet. Widgets added to it later become
// children of `widget` and are deleted with it.
QVBoxLayout* column(QWidget* widget, int spacing) {
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

QLabel* heading(const char* key) {
  auto* label = new QLabel(lutText(key));
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

// Takes HTML, so plain text must be escaped by the caller.
QLabel* caption(const QString& html) {
  auto* label = new QLabel(html);
  label->setTextFormat(Qt::RichText);
  label->setWordWrap(true);
  label->setFont(captionFont());
  hierarchicalForegroundStyle(label, HierarchicalLevel::secondary);
  return label;
}

// A lightly filled rounded box around `content`, padded on every edge.
class Box final : public QWidget {
 public:
  // Takes over `content`: adding it to the layout makes it a child of the box.
  explicit Box(QWidget* content) {
    auto* layout = column(this, 0);
    // Replaces the zero margins that `column` has just set.
    layout->setContentsMargins(Style::formationLUTBoxPadding, Style::formationLUTBoxPadding,
                               Style::formationLUTBoxPadding, Style::formationLUTBoxPadding);
    layout->addWidget(content);
  }

 protected:
  // The fill is the palette's text colour at 5 percent opacity, so it darkens a light theme
  // slightly and lightens a dark one.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.05);
    painter.fillPath(continuousRoundedRect(rect(), Style::formationLUTBoxCornerRadius), fill);
  }
};

// Disabled while the formation has no table, on top of the editor's chain.
class NeedsTable final : public QWidget {
 public:
  // The wrapper disables itself and Qt passes that on to its children. A disabled ancestor still
  // wins over `setEnabled(true)` here, so the content is usable only when the table is present and
  // the chain is on.
  NeedsTable(const LUTEditorStore& store, QWidget* content) {
    column(this, 0)->addWidget(content);
    missing_ = store.observe([](const FormationLUTState& s) { return s.isColorCubeMissing(); },
                             [this](bool missing) { setEnabled(!missing); });
  }

 private:
  ObservationToken missing_;
};

// The file row: the chosen file's name with "Remove" (and a busy indicator
// while it is checked), or "Choose File…".
class FileRow final : public QWidget {
 public:
  // Name and busy flag are observed as one pair, so `present` gets both from the same state. The
  // layout is created first because `present` fills it.
  explicit FileRow(const LUTEditorStore& store) : store_(store) {
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(Style::formationLUTBoxRowSpacing);
    shown_ = store.observe(
        [](const FormationLUTState& s) { return std::make_pair(s.lutFileName(), s.isValidatingLutFile); },
        [this](const auto& facts) { present(facts.first, facts.second); });
  }

 private:
  // Rebuilds the whole row on each call. With the name "a.cube" and validation running it holds
  // the label, a stretch, the busy bar and "Remove"; once validation ends the bar is left out.
  void present(const std::optional<std::string>& name, bool isValidating) {
    // Taking index 0 shifts the remaining items down, and an empty layout returns null, which ends
    // the loop. Stretches are items without a widget, hence the check inside.
    while (QLayoutItem* item = layout_->takeAt(0)) {
      // Out of the row at once; deleted later, since the button being
      // replaced may be the one whose click is being handled.
      if (QWidget* widget = item->widget()) {
        // A widget without a parent counts as a window of its own, so it is hidden before it is
        // detached.
        widget->hide();
        widget->setParent(nullptr);
        widget->deleteLater();
      }
      // `takeAt` hands the item to the caller, and deleting the item does not delete its widget.
      delete item;
    }
    if (!name) {
      auto* choose = new QPushButton(lutText("Choose File\u2026"));
      choose->setObjectName("chooseFileButton");
      // Keeps the Enter key in a dialog from pressing this button.
      choose->setAutoDefault(false);
      // Prominent: filled with the accent colour.
      QPalette palette = choose->palette();
      palette.setColor(QPalette::Button, palette.color(QPalette::Highlight));
      palette.setColor(QPalette::ButtonText, palette.color(QPalette::HighlightedText));
      choose->setPalette(palette);
      // Validation can be running while no name is set; the button then stays visible but cannot
      // start another choice.
      choose->setEnabled(!isValidating);
      // The handler holds its own copy of the store, and `this` as context ends the connection
      // when the row is destroyed.
      QObject::connect(choose, &QPushButton::clicked, this,
                       [store = store_] { store.send(FormationLUTEditorFeature::chooseLutButtonTapped{}); });
      layout_->addWidget(choose);
      layout_->addStretch();
      return;
    }
    auto* label = new QLabel(QString::fromStdString(*name));
    label->setObjectName("fileName");
    label->setFont(monospacedFont(Style::formationLUTFileNameFontSize, QFont::Bold));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout_->addWidget(label, 0, Qt::AlignVCenter);
    // Takes the spare width, which pushes the busy bar and "Remove" to the far end.
    layout_->addStretch();
    if (isValidating) {
      auto* busy = new QProgressBar;
      busy->setObjectName("busyIndicator");
      // An empty range turns the bar into an indeterminate busy indicator.
      busy->setRange(0, 0);
      busy->setTextVisible(false);
      busy->setFixedSize(Style::formationLUTBusyIndicatorWidth, Style::formationLUTBusyIndicatorHeight);
      layout_->addWidget(busy, 0, Qt::AlignVCenter);
    }
    auto* remove = new QPushButton(lutText("Remove"));
    remove->setObjectName("removeButton");
    remove->setFlat(true);
    remove->setAutoDefault(false);
    QObject::connect(remove, &QPushButton::clicked, this,
                     [store = store_] { store.send(FormationLUTEditorFeature::clearFileButtonTapped{}); });
    layout_->addWidget(remove, 0, Qt::AlignVCenter);
  }

  // A copy, since `present` wires new buttons long after the constructor's reference is gone.
  LUTEditorStore store_;
  QHBoxLayout* layout_;
  ObservationToken shown_;
};

// Returns a widget without a parent; the layout it is added to takes it over. The caption may
// quote code with backticks, the title may not.
QWidget* section(const char* title, const char* captionKey, QWidget* boxed) {
  auto* widget = new QWidget;
  auto* layout = column(widget, Style::formationLUTHeadingSpacing);
  layout->addWidget(heading(title));
  layout->addWidget(caption(withCode(lutText(captionKey))));
  layout->addWidget(boxed);
  return widget;
}

// Not wrapped in `NeedsTable`, because this row is where a table is chosen when there is none.
QWidget* fileSection(const LUTEditorStore& store) {
  return section("LUT File",
                 "A 3D Lookup Table that can transform a scene-referred image to display. Files in `.cube` format.",
                 new Box(new FileRow(store)));
}

// Each picker gets a store narrowed to one control, and its actions come back wrapped in that
// control's case. Only the box is disabled without a table; the heading and caption stay enabled.
QWidget* settingsSection(const LUTEditorStore& store) {
  using F = FormationLUTEditorFeature;
  using InputLog = PickerControlView<Control<UsingLUT::InputShaper>, UsingLUT::InputShaperOption>;
  using InputColorSpace = PickerControlView<Control<UsingLUT::InputColorSpace>, UsingLUT::InputColorSpaceOption>;
  using OutputColorSpace = PickerControlView<Control<UsingLUT::OutputColorSpace>, UsingLUT::OutputColorSpaceOption>;
  auto* pickers = new ControlsStack({
      new InputLog(store.scope(&FormationLUTState::inputLog, &F::inputLog::action),
                   localizedLabelMaker("Input Log Function")),
      new InputColorSpace(store.scope(&FormationLUTState::inputColorSpace, &F::inputColorSpace::action),
                          localizedLabelMaker("Input Color Space")),
      new OutputColorSpace(store.scope(&FormationLUTState::outputColorSpace, &F::outputColorSpace::action),
                           localizedLabelMaker("Output Color Space")),
  });
  return section("LUT Settings",
                 "Specify the inputs and outputs that the LUT expects. If you don't know, ask the author of the LUT.",
                 new NeedsTable(store, new Box(pickers)));
}

// Here the wrapper goes around the whole form, so the caption is disabled along with the toggle.
QWidget* optionsForm(const LUTEditorStore& store) {
  using F = FormationLUTEditorFeature;
  auto* form = new QWidget;
  auto* layout = column(form, Style::formationLUTHeadingSpacing);
  layout->addWidget(new ToggleControlView<Control<UsingLUT::InputGamutMapping>>(
      store.scope(&FormationLUTState::inputGamutMapping, &F::inputGamutMapping::action),
      localizedLabelMaker("Input Gamut Mapping")));
  layout->addWidget(caption(lutText("Limits saturation to the working color space.").toHtmlEscaped()));
  return new NeedsTable(store, form);
}

// One existing .cube file; the panel remembers its folder as "import:lut".
FileOpenPanelRequest lutPanel() {
  FileOpenPanelRequest request;
  request.identifier = "import:lut";
  request.allowedExtensions = {"cube"};
  return request;
}

// The editor's content: the table and its settings, then the options.
QWidget* lutInputView(const LUTEditorStore& store) {
  auto* sections = new QWidget;
  auto* layout = column(sections, Style::formationLUTHeadingSpacing);
  layout->addWidget(fileSection(store));
  layout->addWidget(settingsSection(store));
  auto* view = new QWidget;
  auto* boxes = column(view, Style::formationLUTSectionSpacing);
  boxes->addWidget(new ControlsGroupBox({sections}));
  boxes->addWidget(new ControlsGroupBox(false, localizedLabel("Options"), {optionsForm(store)}));
  return view;
}

}  // namespace

// Wraps the long host type so that the header needs only a forward declaration.
class FormationLUTEditorView::AlertHost {
 public:
  using F = FormationLUTEditorFeature;
  AlertHost(const LUTEditorStore& store, QWidget* parent)
      : host(makeAlertHost(store, &FormationLUTState::alert, &F::alert::action, parent)) {}
  std::unique_ptr<PresentationHost<FormationLUTState, Action, F::Alert, F::alert, F::AlertAction>> host;
};

FormationLUTEditorView::FormationLUTEditorView(LUTEditorStore store, QWidget* parent) : QWidget(parent) {
  using F = FormationLUTEditorFeature;
  stack_ = lutInputView(store);
  auto* layout = column(this, Style::formationLUTSectionSpacing);
  layout->addWidget(stack_);
  // Only the stack is disabled, not this view, which is the parent given to the file panel and the
  // alert.
  enabled_ = store.observe([](const State& s) { return s.isEnabled(); },
                           [this](bool isEnabled) { stack_->setEnabled(isEnabled); });
  // The presented flag drives the panel, and changes in its visibility are written back through a
  // binding action. The response uses the first URL only, so the list must not be empty.
  fileOpenPanel(
      this, store, [](const State& s) { return s.isFileImporterPresented; },
      [](bool shown) { return Action(F::binding{BindingAction<State>::set(&State::isFileImporterPresented, shown)}); },
      lutPanel(),
      [](std::vector<URL> urls) { return Action(F::fileImporterResponse{F::Chosen{std::move(urls.front())}}); });
  alertHost_ = std::make_unique<AlertHost>(store, this);
}

// Defined here because the `unique_ptr` needs the complete `AlertHost` to delete it.
FormationLUTEditorView::~FormationLUTEditorView() = default;

QWidget* FormationLUTEditorView::alertWidget() const { return alertHost_->host->widget(); }

// These match the header's `extern template` lines: units including the header rely on the
// instantiations made here, and would fail to link without them.
template class EditorHeaderEnabledToggle<FormationLUTEditorFeature>;
template class EditorHeaderResetButton<FormationLUTEditorFeature>;
template class EditorHeaderAuditioningLabel<FormationLUTEditorFeature>;

}  // namespace pelora
