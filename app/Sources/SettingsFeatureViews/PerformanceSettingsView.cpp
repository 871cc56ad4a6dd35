/*
 * Builds the performance pane of the settings window and keeps it in step with the store. Data
 * runs in a loop: a slider, button or menu sends an action, the feature changes its state, and two
 * observations write the result back into the widgets with their signals blocked, so that showing
 * a value is never taken for a user's change. One observation covers budgets and usage figures;
 * the other covers the display profile, whose menu is rebuilt from scratch each time. Showing the
 * pane starts the sampling task, and hiding or destroying it sends one matching `onDisappear`,
 * with `appeared_` keeping the pair balanced.
 */
#include "SettingsFeatureViews/PerformanceSettingsView.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QShowEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include "ByteCountFormatting/ByteCountFormatting.h"
#include "DisplayColorChoice/DisplayColorChoice.h"
#include "DisplayColorMatching/MonitorProfiles.h"
#include "FeatureStoreQt/PresentationHost.h"
#include "FeatureStoreQt/ViewTask.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "SettingsFeatureViews/SettingsStyles.h"
#include "SettingsFeatureViews/WarningLabel.h"

namespace pelora {

std::string PerformanceSettingsView::formatBytes(std::int64_t bytes) {
  return formatByteCount(bytes, ByteCountStyle::memory, false);
}

// Only exactly 1 takes the singular, so zero reads "0 images".
std::string PerformanceSettingsView::imageCount(std::int64_t count) {
  return std::to_string(count) + (count == 1 ? " image" : " images");
}

namespace {

// Slider texts, footers and statistics share this conversion, so the same amount reads the same
// wherever the pane shows it.
QString bytesText(std::int64_t bytes) { return QString::fromStdString(PerformanceSettingsView::formatBytes(bytes)); }

std::string imageCount(std::int64_t count) { return PerformanceSettingsView::imageCount(count); }

// Plain text is set because QLabel otherwise guesses the format and would render a string that
// looks like markup. A primary label skips the hierarchical style and keeps the foreground it
// inherits.
QLabel* performanceSettingsLabel(const QString& value, QWidget* parent,
                                 HierarchicalLevel level = HierarchicalLevel::primary) {
  auto* label = new QLabel(value, parent);
  label->setTextFormat(Qt::PlainText);
  if (level != HierarchicalLevel::primary) hierarchicalForegroundStyle(label, level);
  return label;
}

// The system fonts on Linux draw their digits at one width already; this Qt
// has no switch for tabular figures, so a read-out keeps its font.
QLabel* readOut(QWidget* parent, HierarchicalLevel level = HierarchicalLevel::secondary) {
  QLabel* label = performanceSettingsLabel({}, parent, level);
  label->setObjectName(QStringLiteral("readOut"));
  return label;
}

// A section's header: its title, and under it the text that explains it.
QWidget* performanceSettingsHeader(const QString& title, const QString& help, QWidget* parent) {
  // The returned box owns both labels through Qt's parent chain, and `parent` owns the box, so
  // callers delete nothing.
  auto* box = new QWidget(parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  QLabel* heading = performanceSettingsLabel(title, box);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  layout->addWidget(heading);
  QLabel* explanation = performanceSettingsLabel(help, box, HierarchicalLevel::secondary);
  // The help texts run to several sentences; without wrapping, their full length on one line would
  // set the minimum width of the form.
  explanation->setWordWrap(true);
  layout->addWidget(explanation);
  return box;
}

QPushButton* smallButton(const QString& title, QWidget* parent) {
  auto* button = new QPushButton(title, parent);
  QFont small = button->font();
  // Scales whatever size the style gives instead of fixing one: a 10 pt button font becomes 8.5
  // pt. The floating-point setter keeps that half point.
  small.setPointSizeF(small.pointSizeF() * 0.85);
  button->setFont(small);
  return button;
}

// A footer row: the read-out, flexible space, then the button (if any).
QWidget* footerRow(QLabel* readOut, QPushButton* button, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(4, 0, 4, 0);
  // Adding a widget to the layout reparents it to the row, so the read-out and button may be
  // created with another parent first, as the constructor does with `form`.
  layout->addWidget(readOut, 0, Qt::AlignVCenter);
  layout->addStretch();
  if (button) layout->addWidget(button, 0, Qt::AlignVCenter);
  return row;
}

// The waiting count is tested first because its sentence also names the images in flight: 2 in
// flight and 5 waiting gives "Currently processing 2 images, with 5 images waiting". Tested the
// other way round, the queue would go unmentioned while work is running.
QString processingText(const ProcessingUsage& usage) {
  if (usage.waiting > 0)
    return QString::fromStdString("Currently processing " + imageCount(usage.inFlight) + ", with " +
                                  imageCount(usage.waiting) + " waiting");
  if (usage.inFlight > 0) return QString::fromStdString("Currently processing " + imageCount(usage.inFlight));
  return QStringLiteral("Processing is idle");
}

// What the pane shows, as one value, so it renders only when that changes.
struct Shown {
  // The defaulted comparison covers every member, so a figure added here also takes part in
  // deciding whether to render. A figure the pane shows but that is left out here would not cause
  // a render when it changes.
  ConcurrencyBudget concurrency;
  MemoryCacheBudget memory;
  // Empty when there is no disk budget, which hides the disk slider.
  std::optional<DiskCacheBudget> disk;
  PerformanceSettingsFeature::Sample sample;
  std::int64_t diskBytesUsed = 0;
  bool operator==(const Shown&) const = default;
};

}  // namespace

// ---------------------------------------------------------------------------
// Sliders

PerformanceSettingsView::SteppedSlider::SteppedSlider(QWidget* parent)
    : QWidget(parent),
      slider_(settingsSlider(Qt::Horizontal, this)),
      label_(performanceSettingsLabel({}, this)),
      minimum_(performanceSettingsLabel({}, this, HierarchicalLevel::secondary)),
      maximum_(performanceSettingsLabel({}, this, HierarchicalLevel::secondary)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  row->addWidget(label_);
  row->addWidget(minimum_);
  row->addWidget(slider_, 1);
  row->addWidget(maximum_);
  layout->addLayout(row);
  // With tracking on, valueChanged fires for each position the thumb passes during a drag; with it
  // off, `onChange` would stay silent until the release.
  slider_->setTracking(true);
  // Page keys and clicks in the groove move by one budget step, in place of Qt's default of ten.
  slider_->setPageStep(1);
  connect(slider_, &QSlider::valueChanged, this, [this](int position) { moved(position); });
  // Ends a drag: `moved` holds back the commit while the thumb is down, so this is where it is
  // sent, once per release.
  connect(slider_, &QSlider::sliderReleased, this, [this] {
    if (onCommit) onCommit();
  });
}

// Turns the thumb's position back into an amount. With a lower end of 100 and a step of 250,
// position 2 is 100 + 2 × 250 = 600. The product is computed in 64 bits, since byte amounts soon
// exceed what an int holds.
std::int64_t PerformanceSettingsView::SteppedSlider::value() const {
  return std::clamp(range_.lowerBound + std::int64_t{slider_->value()} * step_, range_.lowerBound,
                    range_.upperBound);
}

// The position passed in goes unused because value() reads it from the slider, which has already
// stored it when valueChanged is emitted. `onChange` comes before `onCommit`, so a commit follows
// the value it applies to.
void PerformanceSettingsView::SteppedSlider::moved(int) {
  const std::int64_t now = value();
  if (onChange) onChange(now);
  // A keyboard or wheel step has no release to wait for.
  if (!slider_->isSliderDown() && onCommit) onCommit();
}

// Moves the slider to a new grid. `range_`, `step_` and the thumb's position belong together, as
// value() combines all three; changing one alone would make the same thumb position mean another
// amount.
void PerformanceSettingsView::SteppedSlider::present(std::int64_t value, BudgetRange range, std::int64_t step,
                                                  const QString& label, const QString& minimum,
                                                  const QString& maximum) {
  range_ = range;
  // A step below 1 is raised to 1, which keeps the divisions below defined.
  step_ = std::max<std::int64_t>(step, 1);
  // The count of steps, not of values: 100 to 1100 in steps of 250 gives 4, so positions 0 to 4.
  // Equal ends give 0, and the thumb cannot move.
  const std::int64_t positions = std::max<std::int64_t>(0, (range.upperBound - range.lowerBound) / step_);
  const std::int64_t held = std::clamp(value, range.lowerBound, std::max(range.lowerBound, range.upperBound));
  // The nearest step, halves away from the lower end.
  const std::int64_t position =
      std::clamp<std::int64_t>((held - range.lowerBound + step_ / 2) / step_, 0, positions);
  // Without the blocker, setRange and setValue would emit valueChanged, and `moved` would send the
  // store's own value back to it as a user's change and commit. The slider still repaints, as that
  // does not depend on its signals.
  const QSignalBlocker blocker(slider_);
  slider_->setRange(0, int(positions));
  // Compared after setRange, which may itself have pulled the thumb to the end of a shorter range.
  if (slider_->value() != int(position)) slider_->setValue(int(position));
  label_->setText(label);
  minimum_->setText(minimum);
  maximum_->setText(maximum);
}

// The text names the amount as given; only the thumb is rounded to the grid.
void PerformanceSettingsView::BudgetSlider::setBytes(std::int64_t bytes, BudgetRange range, std::int64_t step) {
  present(bytes, range, step, QStringLiteral("Max %1").arg(bytesText(bytes)), bytesText(range.lowerBound),
       bytesText(range.upperBound));
}

// A step of 1 makes each position one image, so the thumb stands exactly on any count inside the
// range. The ends are written in the user's locale.
void PerformanceSettingsView::ConcurrencySlider::setCount(std::int64_t count, BudgetRange range) {
  const QLocale locale;
  present(count, range, 1, QString::fromStdString("Max " + PerformanceSettingsView::imageCount(count) + " at a time"),
       locale.toString(qlonglong(range.lowerBound)), locale.toString(qlonglong(range.upperBound)));
}

// ---------------------------------------------------------------------------
// The pane

PerformanceSettingsView::PerformanceSettingsView(View store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
  setObjectName(QStringLiteral("PerformanceSettingsView"));
  applySettingsStyle(this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  outer->addWidget(scroll);
  // Created without a parent because setWidget below hands it to the scroll area, which then owns
  // it.
  auto* form = new QWidget;
  form->setAutoFillBackground(false);
  scroll->setWidget(form);
  auto* formLayout = new QVBoxLayout(form);
  formLayout->setContentsMargins(20, 20, 20, 20);
  formLayout->setSpacing(8);

  // Captures the constructor's locals by reference, so it must not be kept or called after the
  // constructor returns. A null footer leaves the section without one.
  auto addSection = [&](const QString& title, const QString& help, QWidget* content, QWidget* footer) {
    // Tested before the title is appended, so the first section gets no gap above it. The order of
    // the calls below is both the order on screen and the order of sectionTitles().
    if (!titles_.isEmpty()) formLayout->addSpacing(12);
    titles_ << title;
    formLayout->addWidget(performanceSettingsHeader(title, help, form));
    auto* section = new SettingsFormSection({}, form);
    section->addRow(content);
    if (footer) section->setFooter(footer);
    formLayout->addWidget(section);
  };

  concurrency_ = new ConcurrencySlider(form);
  processingFooter_ = readOut(form);
  addSection(QStringLiteral("Processing"),
             QStringLiteral("How many images can be processed at once. Higher is faster, but uses more memory while "
                            "it works. The ideal setting will depend on your computer\u2019s CPU, amount of RAM, and "
                            "megapixels of your RAW files."),
             concurrency_, footerRow(processingFooter_, nullptr, form));

  memory_ = new BudgetSlider(form);
  memoryFooter_ = readOut(form);
  clearMemory_ = smallButton(QStringLiteral("Clear"), form);
  addSection(QStringLiteral("In-Memory Cache"),
             QStringLiteral("The amount of RAM used for image previews. More images in memory speeds up browsing and "
                            "editing."),
             memory_, footerRow(memoryFooter_, clearMemory_, form));

  // The disk slider's place stays when it is hidden, so the footer keeps
  // its position under the section.
  auto* diskContent = new QWidget(form);
  auto* diskLayout = new QVBoxLayout(diskContent);
  diskLayout->setContentsMargins(0, 0, 0, 0);
  disk_ = new BudgetSlider(diskContent);
  diskLayout->addWidget(disk_);
  diskFooter_ = readOut(form);
  clearDisk_ = smallButton(QStringLiteral("Clear"), form);
  addSection(QStringLiteral("On-Disk Cache"),
             QStringLiteral("The amount of space used for RAW proxy files. More disk means less waiting to process "
                            "RAW files when you open a project."),
             diskContent, footerRow(diskFooter_, clearDisk_, form));

  auto* statistics = new QWidget(form);
  auto* rows = new QVBoxLayout(statistics);
  rows->setContentsMargins(0, 0, 0, 0);
  activeMemory_ = readOut(statistics, HierarchicalLevel::primary);
  peakMemory_ = readOut(statistics, HierarchicalLevel::primary);
  rows->addWidget(labeledRow(performanceSettingsLabel(QStringLiteral("Active memory"), statistics), activeMemory_));
  rows->addWidget(
      labeledRow(performanceSettingsLabel(QStringLiteral("Maximum memory this launch"), statistics), peakMemory_));
  reset_ = smallButton(QStringLiteral("Reset to Defaults"), form);
  addSection(QStringLiteral("Statistics"), QStringLiteral("Inspect current app usage to tune the above settings."),
             statistics,
             footerRow(performanceSettingsLabel(QStringLiteral("Ranges are based on current hardware"), form,
                                                HierarchicalLevel::secondary),
                       reset_, form));

  displayProfile_ = new QComboBox(form);
  // The menu's width follows its rows, which change when a chosen file's name is added.
  displayProfile_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  auto* displayContent = new QWidget(form);
  auto* displayRow = new QHBoxLayout(displayContent);
  displayRow->setContentsMargins(0, 0, 0, 0);
  displayRow->addWidget(performanceSettingsLabel(QStringLiteral("Display profile"), displayContent));
  displayRow->addStretch();
  displayRow->addWidget(displayProfile_);
  auto* displaySection = new QWidget(form);
  auto* displayColumn = new QVBoxLayout(displaySection);
  displayColumn->setContentsMargins(0, 0, 0, 0);
  displayColumn->addWidget(displayContent);
  displayProblem_ = new WarningLabel({}, displaySection);
  displayProblem_->setObjectName(QStringLiteral("displayProfileProblem"));
  displayProblem_->hide();
  displayColumn->addWidget(displayProblem_);
  addSection(QStringLiteral("Display"),
             QStringLiteral("The color profile photos are matched to on screen. The monitor profile comes from the "
                            "desktop\u2019s color management; an sRGB monitor shows photos unchanged."),
             displaySection, nullptr);
  formLayout->addStretch();
  // The handler below looks this function up at each use, so replacing it after construction takes
  // effect. An empty result means cancelled, as getOpenFileName returns a null string then.
  chooseProfileFile = [](QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Choose Display Profile"), QString(),
                                        QStringLiteral("ICC Profiles (*.icc *.icm *.ICC *.ICM)"));
  };
  // `activated` fires for a user's choice only, not for setCurrentIndex, so renderDisplayProfile
  // can select a row without sending an action.
  connect(displayProfile_, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
    QString choice = displayProfile_->itemData(index).toString();
    // The row that opens the file dialog is known by its flag, not its index, which shifts by one
    // when a chosen file has a row of its own.
    if (displayProfile_->itemData(index, Qt::UserRole + 1).toBool()) {
      choice = chooseProfileFile ? chooseProfileFile(this) : QString();
      if (choice.isEmpty()) {
        // Cancelled: the menu shows the setting again.
        renderDisplayProfile(QString::fromStdString(store_.state().displayColorProfile.get()));
        return;
      }
    }
    // The menu is not touched here; the observation below redraws it once the state holds the new
    // choice.
    store_.send(PerformanceSettingsFeature::displayColorProfileChosen{choice.toStdString()});
  });
  // Kept apart from the usage observation because rendering the profile examines the chosen file
  // and rebuilds the menu, which should not happen for each new sample.
  displayToken_ = store_.observe([](const PerformanceSettingsFeature::State& s) { return s.displayColorProfile.get(); },
                                 [this](const std::string& choice) { renderDisplayProfile(QString::fromStdString(choice)); });

  // Each slider reports in two stages: a dragged action with the amount for every move, then a
  // committed action without one. The feature therefore relies on the last dragged amount when the
  // commit arrives.
  concurrency_->onChange = [this](std::int64_t n) { store_.send(PerformanceSettingsFeature::concurrencyDragged{n}); };
  concurrency_->onCommit = [this] { store_.send(PerformanceSettingsFeature::concurrencyCommitted{}); };
  memory_->onChange = [this](std::int64_t n) { store_.send(PerformanceSettingsFeature::memorySizeDragged{n}); };
  memory_->onCommit = [this] { store_.send(PerformanceSettingsFeature::memorySizeCommitted{}); };
  disk_->onChange = [this](std::int64_t n) { store_.send(PerformanceSettingsFeature::diskSizeDragged{n}); };
  disk_->onCommit = [this] { store_.send(PerformanceSettingsFeature::diskSizeCommitted{}); };
  connect(clearMemory_, &QPushButton::clicked, this,
          [this] { store_.send(PerformanceSettingsFeature::clearMemoryButtonTapped{}); });
  connect(clearDisk_, &QPushButton::clicked, this,
          [this] { store_.send(PerformanceSettingsFeature::clearDiskButtonTapped{}); });
  connect(reset_, &QPushButton::clicked, this,
          [this] { store_.send(PerformanceSettingsFeature::resetToDefaultsButtonTapped{}); });

  token_ = store_.observe(
      [](const PerformanceSettingsFeature::State& s) {
        // A missing disk usage becomes 0, so the footer reads the same before a figure is there as
        // it does for an empty cache.
        return Shown{s.concurrencyBudget(), s.memoryBudget(), s.diskBudget(), s.sample,
                     s.diskUsage ? s.diskUsage->bytesUsed : 0};
      },
      [this](const Shown& shown) {
        // Setting the sliders sends nothing, since `present` blocks their signals; otherwise each
        // render would lead to another action.
        concurrency_->setCount(shown.concurrency.currentValue, shown.concurrency.range);
        memory_->setBudget(shown.memory);
        disk_->setVisible(shown.disk.has_value());
        if (shown.disk) disk_->setBudget(*shown.disk);
        processingFooter_->setText(processingText(shown.sample.processing));
        memoryFooter_->setText(QStringLiteral("Currently using %1").arg(bytesText(shown.sample.memoryCaches.bytesUsed())));
        diskFooter_->setText(QStringLiteral("Currently using %1").arg(bytesText(shown.diskBytesUsed)));
        activeMemory_->setText(bytesText(shown.sample.footprint));
        peakMemory_->setText(bytesText(shown.sample.peakFootprint));
      });
  alert_ = makeAlertHost(store_, &PerformanceSettingsFeature::State::confirmClearDisk,
                         &PerformanceSettingsFeature::confirmClearDisk::action, this);
  // The sampling runs while the pane is shown; its effects end with it.
  attachTask(this, store_, PerformanceSettingsFeature::Action{PerformanceSettingsFeature::task{}});
}

// hideEvent cannot do this during destruction: once QWidget's own destructor runs, the override is
// out of reach. `store_` is still alive here, and after an ordinary hide `appeared_` is false, so
// nothing is sent twice.
PerformanceSettingsView::~PerformanceSettingsView() { disappear(); }

// Rebuilds the menu for `choice`. Rows 0 and 1 are fixed, a chosen file takes row 2, and a
// separator and the dialog row come last: "Choose Profile File…" is at index 4 with a file and at
// 3 without.
void PerformanceSettingsView::renderDisplayProfile(const QString& choice) {
  // Clearing and refilling moves the current index several times; listeners to the menu should not
  // see those passing states.
  const QSignalBlocker blocker(displayProfile_);
  displayProfile_->clear();
  displayProfile_->addItem(QStringLiteral("Monitor Profile"), QString::fromUtf8(kDisplayColorProfileMonitor));
  displayProfile_->addItem(QStringLiteral("sRGB (no management)"), QString::fromUtf8(kDisplayColorProfileNone));
  int current = choice == QString::fromUtf8(kDisplayColorProfileNone) ? 1 : 0;
  // A chosen file is in use only when it can be read and is a display
  // profile; otherwise the photos are shown unmatched, and the pane says so.
  std::optional<std::string> problem;
  // Any choice that is neither empty nor `kDisplayColorProfileNone` is taken as a file path. The
  // row shows only the file's name, while its data and tooltip carry the full path, so picking it
  // again sends the same choice.
  if (current == 0 && !choice.isEmpty()) {
    problem = displayProfileFileProblem(choice.toStdString());
    const QString name = QFileInfo(choice).fileName();
    displayProfile_->addItem(problem ? name + QStringLiteral(" (not in use)") : name, choice);
    displayProfile_->setItemData(2, choice, Qt::ToolTipRole);
    current = 2;
  }
  // Runs on every render, so a warning left from an earlier choice disappears once the new one has
  // no problem.
  displayProblem_->setVisible(problem.has_value());
  if (problem)
    displayProblem_->setText("Not in use: " + *problem + " Photos are shown without color matching.");
  displayProfile_->insertSeparator(displayProfile_->count());
  displayProfile_->addItem(QStringLiteral("Choose Profile File\u2026"));
  // Set on the last row after the separator is in, because the separator takes up an index too.
  displayProfile_->setItemData(displayProfile_->count() - 1, true, Qt::UserRole + 1);
  // Comes last because filling an empty combo box selects its first row by itself.
  displayProfile_->setCurrentIndex(current);
}

QStringList PerformanceSettingsView::sectionTitles() const { return titles_; }

QWidget* PerformanceSettingsView::alert() const { return alert_->widget(); }

// Spontaneous events come from the window system, such as restoring a minimised window. They are
// left out here and in hideEvent alike, so a minimise and restore changes nothing in the pairing.
void PerformanceSettingsView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The chosen profile file may have changed since: what the pane says of it
  // is read again.
  renderDisplayProfile(QString::fromStdString(store_.state().displayColorProfile.get()));
  // The view task sends `task` on this show; a spontaneous one sends nothing.
  if (!event->spontaneous()) appeared_ = true;
}

void PerformanceSettingsView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Minimising is no leaving: the sampling goes on.
  if (!event->spontaneous()) disappear();
}

// Safe to call repeatedly: only the first call after a show sends the action, whether it comes
// from hideEvent or the destructor. A pane that was never shown sends nothing.
void PerformanceSettingsView::disappear() {
  if (appeared_) store_.send(PerformanceSettingsFeature::onDisappear{});
  appeared_ = false;
}

}  // namespace pelora
