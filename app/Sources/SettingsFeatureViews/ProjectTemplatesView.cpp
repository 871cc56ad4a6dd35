/*
 * Shows and edits the settings new projects start from: their folder, naming pattern, grid,
 * surround color, filters and sort order. A gesture sends an action to the store; the observations
 * set up in the pane's constructor then call showState, which writes the stored values back into
 * the two sections. Combo boxes, check boxes and switches are written with their signals blocked,
 * and only when the value differs. While there is no configuration both sections are hidden and a
 * busy indicator shows, whose appearance asks for the default template. The folder dialog follows
 * a flag in the state, and its answer clears that flag before the outcome is sent.
 */
#include "SettingsFeatureViews/ProjectTemplatesView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>

#include "DialogHelpers/FileOpenPanel.h"
#include "FeatureStoreQt/ViewTask.h"
#include "PeloraStyles/Palette.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "RootedPaths/RootedPaths.h"
#include "SettingsFeatureViews/Export/FileSettingsView.h"
#include "SettingsFeatureViews/SettingsStyles.h"
#include "SettingsModel/ProjectTemplates.h"
#include "TokenTemplateField/TokenTemplateField.h"
#include "TokenTemplateField/TokenTemplateFieldStyle.h"
#include "TokenTemplating/TokenTemplating.h"

namespace pelora {

namespace {

QLabel* projectTemplatesLabel(const QString& text, QWidget* parent,
                              HierarchicalLevel level = HierarchicalLevel::primary) {
  auto* label = new QLabel(text, parent);
  // Plain text, so that paths, messages and titles are never read as markup.
  label->setTextFormat(Qt::PlainText);
  if (level != HierarchicalLevel::primary) hierarchicalForegroundStyle(label, level);
  return label;
}

// The length is passed along because a string_view need not end in a zero byte.
QString qText(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// The small busy indicator, which says when it appears.
class BusyIndicator final : public QProgressBar {
 public:
  // The callback must not be empty: showEvent calls it without a check.
  BusyIndicator(std::function<void()> appeared, QWidget* parent) : QProgressBar(parent), appeared_(std::move(appeared)) {
    setObjectName(QStringLiteral("busyIndicator"));
    // An empty range, 0 to 0, makes the bar show activity instead of a percentage.
    setRange(0, 0);
    setTextVisible(false);
    setFixedSize(48, 10);
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QProgressBar::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Leaving them out means the callback runs when the program shows the indicator, not
    // each time the window returns.
    if (!event->spontaneous()) appeared_();
  }

 private:
  std::function<void()> appeared_;
};

// A picker: one entry per value, the value as the entry's data.
template <class V>
void selectValue(QComboBox* picker, V value) {
  // The entries store their data as qlonglong, so the value is converted to the same type before
  // the search. A value without an entry gives -1 and the picker keeps its present choice.
  const int index = picker->findData(QVariant::fromValue(qlonglong(value)));
  if (index >= 0 && picker->currentIndex() != index) {
    const QSignalBlocker blocker(picker);
    picker->setCurrentIndex(index);
  }
}

void setChecked(QAbstractButton* button, bool checked) {
  if (button->isChecked() == checked) return;
  // Blocked until the end of the function, so that showing a stored value isn't taken for a
  // gesture by a listener.
  const QSignalBlocker blocker(button);
  button->setChecked(checked);
}

}  // namespace

SettingsSwitch::SettingsSwitch(const QString& accessibleName, QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  // paintEvent draws no text; the name serves accessibility and whoever asks the button for its
  // text.
  setText(accessibleName);
  setAccessibleName(accessibleName);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SettingsSwitch::sizeHint() const { return {32, 18}; }

// At the hinted 32 by 18 the track is 30 by 16 from (1, 1), with radius 8, and the knob is 12
// across. Off, the knob starts at x = 1 + 2 = 3; on, at 31 - 2 - 12 = 17 and so ends at 29. That
// leaves a gap of 2 to the track at either end.
void SettingsSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) painter.setOpacity(0.4);
  const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
  const qreal radius = track.height() / 2;
  painter.setPen(Qt::NoPen);
  painter.setBrush(isChecked() ? Color::accentGreen().qColor() : QColor::fromRgbF(1, 1, 1, 0.2f));
  painter.drawRoundedRect(track, radius, radius);
  const qreal knob = track.height() - 4;
  const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
  painter.setBrush(QColor(Qt::white));
  painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

// MARK: - Name and Location

ProjectTemplatesView::NamingSection::NamingSection(View store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
  // Only builds the controls and their connections. The stored values arrive with present(), which
  // the pane calls once a configuration is there.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);

  // Where: "Create in Folder" and its chooser above the path and its warning.
  auto* locationRow = new QWidget(this);
  auto* locationLayout = new QVBoxLayout(locationRow);
  locationLayout->setContentsMargins(0, 0, 0, 0);
  locationLayout->setSpacing(5);
  auto* titleLine = new QHBoxLayout;
  titleLine->addWidget(projectTemplatesLabel(QStringLiteral("Create in Folder"), locationRow));
  titleLine->addStretch();
  choose_ = new QPushButton(QStringLiteral("Choose\u2026"), locationRow);
  // Bordered and prominent: the accent behind the title.
  choose_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: black; border: none; border-radius: 5px;"
                                        " padding: 3px 10px; } QPushButton:pressed { background: %2; }")
                             .arg(Color::accentGreen().qColor().name(), Color::accentGreenDark().qColor().name()));
  choose_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(choose_, &QPushButton::clicked, this,
          [this] { store_.send(ProjectTemplatesFeature::locationButtonTapped{}); });
  titleLine->addWidget(choose_);
  locationLayout->addLayout(titleLine);

  location_ = new QWidget(locationRow);
  auto* contentLayout = new QVBoxLayout(location_);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  contentLayout->setSpacing(10);
  folderPath_ = new FolderPathLabel(location_);
  folderPath_->setFont(TokenTemplateFieldStyle::monospacedFont(TokenTemplateFieldStyle::defaultFontSize()));
  contentLayout->addWidget(folderPath_);
  warningText_ = projectTemplatesLabel({}, nullptr);
  environment::setForegroundStyles(warningText_, [](const StyleEnvironment&) { return Color::warningOrange().qColor(); });
  warning_ = iconLabel(new SymbolIcon("exclamationmark.triangle.fill", Color::warningOrange().qColor()), warningText_,
                       location_);
  contentLayout->addWidget(warning_);
  // The whole content answers the context menu.
  location_->setContextMenuPolicy(Qt::CustomContextMenu);
  locationMenu_ = new QMenu(location_);
  connect(locationMenu_->addAction(QStringLiteral("Show in File Manager")), &QAction::triggered, this,
          [this] { store_.send(ProjectTemplatesFeature::revealInFileManagerButtonTapped{}); });
  // The requested point is in location_'s own coordinates, while the menu opens at a screen
  // position.
  connect(location_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { locationMenu_->popup(location_->mapToGlobal(at)); });
  locationLayout->addWidget(location_);
  layout->addWidget(locationRow);

  // How: the pattern with its sample of the project tokens.
  auto* namingRow = new QWidget(this);
  auto* namingLayout = new QVBoxLayout(namingRow);
  namingLayout->setContentsMargins(0, 0, 0, 0);
  namingLayout->setSpacing(5);
  auto* namingLabel = new QWidget(namingRow);
  auto* namingLabelLayout = new QVBoxLayout(namingLabel);
  namingLabelLayout->setContentsMargins(0, 0, 0, 4);
  namingLabelLayout->addWidget(projectTemplatesLabel(QStringLiteral("Naming Pattern"), namingLabel));
  namingLayout->addWidget(namingLabel, 0, Qt::AlignLeft);
  namingField_ = new TokenTemplateField(namingRow);
  namingField_->setTokenSet(projectTokenSet());
  namingField_->setResolver(std::make_shared<SampleTokenResolver>(projectTokenSet()));
  namingField_->setFallback(TokenFallback::literal("Unknown"));
  namingField_->setFieldStyle(settingsTokenTemplateFieldStyle());
  // Edits go straight to the store as the whole pattern; present() brings the stored pattern back.
  namingField_->setOnTextChanged(
      [this](const std::string& text) { store_.send(ProjectTemplatesFeature::filePathChanged{text}); });
  namingLayout->addWidget(namingField_);
  layout->addWidget(namingRow);

  // Whether a new project asks for its name; only with the name in the pattern.
  askLabel_ = new QWidget(this);
  auto* askLabelLayout = new QVBoxLayout(askLabel_);
  askLabelLayout->setContentsMargins(0, 0, 0, 0);
  askLabelLayout->setSpacing(2);
  askLabelLayout->addWidget(projectTemplatesLabel(QStringLiteral("Ask for a name every time"), askLabel_));
  auto* usage = new QLabel(QStringLiteral("This will be used for the ") +
                               settingsTokenTemplateFieldStyle().tokenText("name") + QStringLiteral(" token."),
                           askLabel_);
  // Unlike the labels from projectTemplatesLabel this one is read as rich text, because the token
  // text from the field's style is set into the sentence.
  usage->setTextFormat(Qt::RichText);
  hierarchicalForegroundStyle(usage, HierarchicalLevel::secondary);
  askLabelLayout->addWidget(usage);
  // The label owns the effect from here on. present() and askForNameLabelOpacity() cast it back
  // with an unchecked static_cast, so the label's effect has to remain a QGraphicsOpacityEffect.
  askLabel_->setGraphicsEffect(new QGraphicsOpacityEffect(askLabel_));
  askSwitch_ = new SettingsSwitch(QStringLiteral("Ask me for a name"), this);
  // clicked comes from a user's click, not from setChecked, so putting the stored value back below
  // doesn't send the action again.
  connect(askSwitch_, &QAbstractButton::clicked, this, [this](bool on) {
    store_.send(ProjectTemplatesFeature::askForNameEveryTimeChanged{on});
    // The stored value shows until the change comes back.
    if (store_.isAvailable()) setChecked(askSwitch_, store_.state().askForNameEveryTime());
  });
  layout->addWidget(labeledRow(askLabel_, askSwitch_, false, this));
}

// The configuration is passed apart from the state because the caller has already made sure that
// there is one.
void ProjectTemplatesView::NamingSection::present(const ProjectConfiguration& configuration,
                                                  const ProjectTemplatesFeature::State& state) {
  folderPath_->setText(FileSettingsView::displayedPath(configuration.rootURL()));
  const std::optional<std::string> message = warningMessage(state);
  // Hidden when there is nothing to warn of; the label then keeps its last text, which is replaced
  // before the warning shows again.
  warning_->setVisible(message.has_value());
  if (message) warningText_->setText(QString::fromStdString(*message));

  const std::string pattern = state.filePath();
  const QString text = QString::fromStdString(pattern);
  // Rewritten only when it differs, so a pattern coming back from the user's own typing leaves the
  // field alone.
  if (namingField_->text() != text) namingField_->setText(text);
  // Without the name token in the pattern an asked name would have no place to go: the label dims
  // to 0.4 and the switch is disabled. The switch still shows the stored answer, which counts
  // again once the token returns.
  const bool usesName = usesNameToken(ProjectPathTemplate{pattern});
  static_cast<QGraphicsOpacityEffect*>(askLabel_->graphicsEffect())->setOpacity(usesName ? 1.0 : 0.4);
  askSwitch_->setEnabled(usesName);
  setChecked(askSwitch_, state.askForNameEveryTime());
}

double ProjectTemplatesView::NamingSection::askForNameLabelOpacity() const {
  return static_cast<QGraphicsOpacityEffect*>(askLabel_->graphicsEffect())->opacity();
}

// MARK: - Display

ProjectTemplatesView::DisplaySection::DisplaySection(View store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  // After each gesture the control shows the stored value again, until the
  // change comes back from the database.
  auto resync = [this] {
    // Asked again after each send, since state() is read only from a store that is still
    // available.
    if (store_.isAvailable()) present(store_.state());
  };

  grid_ = new QComboBox(this);
  const PhotoGridColumns defaults = PhotoGridColumns::defaultValue();
  // Both ends are included: a minimum of 2 and an upper bound of 5 would give four entries. A
  // stored count outside the range has no entry, and selectValue then leaves the picker as it was.
  for (std::int64_t count = PhotoGridColumns::minimumCount; count <= defaults.upper(); ++count)
    grid_->addItem(QStringLiteral("%1 Across").arg(count), QVariant::fromValue(qlonglong(count)));
  // activated is emitted for a user's choice, even of the entry already shown, and not for
  // setCurrentIndex. That is why present() can move the picker without sending an action.
  connect(grid_, &QComboBox::activated, this, [this, resync](int index) {
    store_.send(ProjectTemplatesFeature::gridColumnsChanged{grid_->itemData(index).toLongLong()});
    resync();
  });
  layout->addWidget(labeledRow(projectTemplatesLabel(QStringLiteral("Grid"), nullptr), grid_, false, this));

  canvasColor_ = new QComboBox(this);
  for (CanvasColor color : kAllCanvasColors)
    canvasColor_->addItem(qText(title(color)), QVariant::fromValue(qlonglong(color)));
  connect(canvasColor_, &QComboBox::activated, this, [this, resync](int index) {
    // The entry's number is cast back to the enum it was made from, so entries may be reordered
    // without changing what they send.
    store_.send(ProjectTemplatesFeature::canvasColorChanged{CanvasColor(canvasColor_->itemData(index).toLongLong())});
    resync();
  });
  layout->addWidget(
      labeledRow(projectTemplatesLabel(QStringLiteral("Surround Color"), nullptr), canvasColor_, false, this));

  auto* boxes = new QWidget(this);
  auto* boxesLayout = new QHBoxLayout(boxes);
  boxesLayout->setContentsMargins(0, 0, 0, 0);
  boxesLayout->setSpacing(10);
  // Boxes are added in the order of metadataFilterFields, and present() pairs them by index: box i
  // stands for field i. Skipping or reordering a box here would make it show another field's
  // state.
  for (FilterField field : metadataFilterFields) {
    auto* box = new QCheckBox(qText(title(field)), boxes);
    // field is captured by value, since the loop's variable is gone by the time the box is
    // clicked.
    connect(box, &QCheckBox::clicked, this, [this, field, resync](bool on) {
      store_.send(ProjectTemplatesFeature::filterFieldToggled{field, on});
      resync();
    });
    boxesLayout->addWidget(box);
    filters_.push_back(box);
  }
  layout->addWidget(labeledRow(projectTemplatesLabel(QStringLiteral("Filters"), nullptr), boxes, false, this));

  sortOrder_ = new QComboBox(this);
  // The order here is the order in the picker. A sort added to the enum needs an entry here too,
  // or the picker can't show it when it is the stored one.
  for (WorkingSetSort sort : {WorkingSetSort::originalDateTime, WorkingSetSort::importOrder,
                              WorkingSetSort::originalFileName, WorkingSetSort::rating})
    sortOrder_->addItem(qText(title(sort)), QVariant::fromValue(qlonglong(sort)));
  connect(sortOrder_, &QComboBox::activated, this, [this, resync](int index) {
    store_.send(ProjectTemplatesFeature::sortOrderChanged{WorkingSetSort(sortOrder_->itemData(index).toLongLong())});
    resync();
  });
  layout->addWidget(labeledRow(projectTemplatesLabel(QStringLiteral("Sort By"), nullptr), sortOrder_, false, this));

  sortInvert_ = new SettingsSwitch(QStringLiteral("Reverse Sort Order"), this);
  connect(sortInvert_, &QAbstractButton::clicked, this, [this, resync](bool on) {
    store_.send(ProjectTemplatesFeature::sortInvertChanged{on});
    resync();
  });
  layout->addWidget(
      labeledRow(projectTemplatesLabel(QStringLiteral("Reverse Sort Order"), nullptr), sortInvert_, false, this));
}

// Called by the pane when the state changes and by resync after each gesture, so it must stay free
// of sends; otherwise a refresh could start another.
void ProjectTemplatesView::DisplaySection::present(const ProjectTemplatesFeature::State& state) {
  selectValue(grid_, state.gridColumns());
  // The enums go in as numbers, matching the data their entries were given.
  selectValue(canvasColor_, int(state.canvasColor()));
  selectValue(sortOrder_, int(state.sortOrder()));
  setChecked(sortInvert_, state.sortInvert());
  // Taken once, then asked for every box.
  const std::set<FilterField> on = state.filterFields();
  for (std::size_t i = 0; i < filters_.size(); ++i) setChecked(filters_[i], on.contains(metadataFilterFields[i]));
}

// MARK: - The pane

URL ProjectTemplatesView::projectsFolder(const ProjectConfiguration& configuration) {
  // A RootURL's text is always a file URL.
  return *URL::fromString(configuration.rootURL().rawValue());
}

std::optional<std::string> ProjectTemplatesView::warningMessage(const ProjectTemplatesFeature::State& state) {
  // The error of the last folder choice goes before the folder's own status; with neither, the
  // result is empty and the warning hides.
  if (state.fileImporterError) return state.fileImporterError;
  return state.pathBindingStatus.projectsFolderMessage();
}

ProjectTemplatesView::ProjectTemplatesView(View store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName(QStringLiteral("ProjectTemplatesView"));
  applySettingsStyle(this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  outer->addWidget(scroll);
  form_ = new QWidget;
  form_->setAutoFillBackground(false);
  scroll->setWidget(form_);
  auto* formLayout = new QVBoxLayout(form_);
  formLayout->setContentsMargins(20, 20, 20, 20);
  formLayout->setSpacing(20);

  // Each time it appears without a configuration it asks for the default one.
  busy_ = new BusyIndicator(
      [this] {
        if (store_.isAvailable()) store_.send(ProjectTemplatesFeature::createDefaultTemplate{});
      },
      form_);
  // Hidden explicitly, so it doesn't appear along with the pane. Its appearance sends
  // createDefaultTemplate, which should happen only when showState finds no configuration.
  busy_->hide();
  formLayout->addWidget(busy_, 0, Qt::AlignHCenter);

  namingSection_ = new SettingsFormSection(QStringLiteral("Name and Location"), form_);
  // Both sections are built before the observations below begin, because showState uses naming_
  // and display_ without a check.
  naming_ = new NamingSection(store_, namingSection_);
  namingSection_->addRow(naming_);
  formLayout->addWidget(namingSection_);

  displaySection_ = new SettingsFormSection(QStringLiteral("Display"), form_);
  display_ = new DisplaySection(store_, displaySection_);
  displaySection_->addRow(display_);
  displayFooter_ =
      projectTemplatesLabel(QStringLiteral("Your preferred starting values. Each project maintains its own memory."),
                            nullptr, HierarchicalLevel::secondary);
  displayFooter_->setWordWrap(true);
  displaySection_->setFooter(displayFooter_);
  formLayout->addWidget(displaySection_);
  formLayout->addStretch(1);

  // What the pane shows: the delivered configuration, the folder's status
  // and the last choice's error (the state's query compares as one box).
  tokens_[0] = store_.observe(
      [](const ProjectTemplatesFeature::State& s) {
        // These three values decide when to refresh; showState then reads the full state. Anything
        // new that present() shows must change together with one of them, or be added to the
        // tuple, or the pane keeps the old value.
        return std::make_tuple(s.configuration.get(), s.pathBindingStatus, s.fileImporterError);
      },
      [this](const auto&) { showState(store_.state()); });
  // Observed on its own, so that a change of the configuration doesn't run the dialog's logic
  // again.
  tokens_[1] = store_.observe([](const ProjectTemplatesFeature::State& s) { return s.isDirectoryPickerPresented; },
                              [this](bool presented) { presentFolderDialog(presented); });
  // Following the folder's binding lasts as long as the pane is shown.
  attachTask(this, store_, ProjectTemplatesFeature::Action{ProjectTemplatesFeature::task{}});
}

// The destructor has to report this itself: when the base class later hides the widget, this
// class's hideEvent no longer runs. A pane that was hidden and is then destroyed sends onDisappear
// twice, as nothing records the first time.
ProjectTemplatesView::~ProjectTemplatesView() { disappear(); }

void ProjectTemplatesView::showState(const ProjectTemplatesFeature::State& state) {
  // A local copy, so the checks below agree with each other even if a send on the way changes the
  // stored configuration.
  const std::optional<ProjectConfiguration> configuration = state.configuration.get();
  form_->setEnabled(configuration.has_value());
  namingSection_->setVisible(configuration.has_value());
  displaySection_->setVisible(configuration.has_value());
  // Can send createDefaultTemplate from inside this call, through the indicator's showEvent. In a
  // pane that isn't visible yet the event, and with it the action, waits until the pane is shown.
  busy_->setVisible(!configuration);
  // Past this point the sections can count on a configuration; without one they are hidden and
  // keep their old contents.
  if (!configuration) return;
  naming_->present(*configuration, state);
  display_->present(state);
}

void ProjectTemplatesView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Minimising is no leaving.
  if (!event->spontaneous()) disappear();
}

void ProjectTemplatesView::disappear() {
  // The pane can outlast its store, above all on destruction, so an unavailable store is passed
  // over in silence.
  if (store_.isAvailable()) store_.send(ProjectTemplatesFeature::onDisappear{});
}

// Brings the dialog in line with the state's flag. When the user answers, the callback sends the
// flag as false, which leads back here to forget the dialog, and then reports the outcome. When
// the flag is cleared from elsewhere, the dialog is closed and reports nothing.
void ProjectTemplatesView::presentFolderDialog(bool presented) {
  if (!presented) {
    // Closed through the flag: the dialog, if still up, goes without a word.
    if (QFileDialog* dialog = folderDialog()) {
      // Must come before reject(): closing the dialog runs the callback, which would otherwise
      // report a cancellation the user never made.
      dialog->setProperty("reports", false);
      if (dialog->isVisible()) dialog->reject();
    }
    // Forgotten even if the dialog object still exists, since a remaining pointer would make the
    // next presentation return early below.
    folderDialog_.clear();
    return;
  }
  // One dialog at a time: a repeated request while one is known changes nothing.
  if (folderDialog_) return;
  FileOpenPanelRequest request{.identifier = "projectTemplate",
                               .choosesDirectories = true,
                               .prompt = "Choose",
                               .message = "Choose Projects Folder"};
  // Starts in the current projects folder; without a store or a configuration the request keeps
  // its default directory.
  if (store_.isAvailable())
    if (const auto configuration = store_.state().configuration.get()) request.directory = projectsFolder(*configuration);
  // The dialog belongs to the window rather than to this pane, so it may answer after the pane is
  // gone; self is null by then and the answer is dropped.
  QPointer<ProjectTemplatesView> self(this);
  // The callback needs the dialog, which exists only once presentFileOpenPanel returns, so both
  // share this holder. A callback that ran during that call would find it empty and do nothing.
  auto dialog = std::make_shared<QPointer<QFileDialog>>();
  *dialog = presentFileOpenPanel(request, window(), [self, dialog](std::optional<std::vector<URL>> urls) {
    // The property lets one answer through: it becomes true once the dialog is known and false
    // with the first answer or when the flag closes the dialog.
    if (!self || !*dialog || !(*dialog)->property("reports").toBool()) return;
    (*dialog)->setProperty("reports", false);
    // The presentation is ended first, then the outcome reported.
    self->store_.send(ProjectTemplatesFeature::binding{BindingAction<ProjectTemplatesFeature::State>::set(
        &ProjectTemplatesFeature::State::isDirectoryPickerPresented, false)});
    // No list at all means the user cancelled; a list is passed on as the result of the choice.
    if (urls)
      self->store_.send(ProjectTemplatesFeature::fileImporterResult{{std::move(*urls)}});
    else
      self->store_.send(ProjectTemplatesFeature::fileImporterCancelled{});
  });
  (*dialog)->setProperty("reports", true);
  // Kept as a guarded pointer, which turns null by itself when the dialog is destroyed.
  folderDialog_ = *dialog;
}

// Null when no dialog is up or it has already been destroyed, so callers have to check.
QFileDialog* ProjectTemplatesView::folderDialog() const { return qobject_cast<QFileDialog*>(folderDialog_.data()); }

}  // namespace pelora
