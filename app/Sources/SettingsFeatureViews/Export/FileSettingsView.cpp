/*
 * Builds the export preset's file section and keeps it in step with the store. The constructor
 * makes the rows once, ties the gestures to actions, and registers four observations whose
 * callbacks write the state back into the widgets. Control so runs in a circle: gesture, action,
 * state, observation, widget. The folder dialog follows the same path, opened and closed by a flag
 * in the state, with its answer sent back as an action. The observations come last because their
 * callbacks use the widgets made before them.
 */
#include "SettingsFeatureViews/Export/FileSettingsView.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <map>
#include <memory>

#include "DialogHelpers/FileOpenPanel.h"
#include "ExportSettingsModel/ExportFormat.h"
#include "ExportSettingsModel/ExportTokens.h"
#include "PeloraStyles/Palette.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "RootedPaths/RootedPaths.h"
#include "SettingsFeatureViews/SettingsStyles.h"
#include "TokenTemplateField/TokenTemplateField.h"
#include "TokenTemplateField/TokenTemplateFieldStyle.h"
#include "TokenTemplating/TokenTemplating.h"

namespace pelora {

namespace {

// Tooltip of the warning icon beside a custom folder that has no path binding.
const QString kUnconfiguredHelp = QStringLiteral("Folder isn't configured on this machine. Choose it to grant access.");

// Plain text keeps characters such as "<" literal instead of letting Qt read them as markup. The
// parent may be null when the label goes straight to spacedLabel, which takes it over.
QLabel* fileSettingsLabel(const QString& text, QWidget* parent, HierarchicalLevel level = HierarchicalLevel::primary) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  if (level != HierarchicalLevel::primary) hierarchicalForegroundStyle(label, level);
  return label;
}

// A label with `below` points of space under it; takes the label.
QWidget* spacedLabel(QLabel* label, int below, QWidget* parent) {
  auto* box = new QWidget(parent);
  // The label may arrive without a parent; from here on the box owns and deletes it.
  label->setParent(box);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, below);
  layout->addWidget(label);
  return box;
}

// The sample of the naming field: "preset" from the stored name made safe
// for a file name, "ext" the preset's format's extension, every other key
// of the export set its sample.
std::shared_ptr<const TokenResolver> namingResolver(const std::string& presetName,
                                                    const ExportFormat& format = ExportFormat::defaultValue()) {
  // The name and the extension are put into the dictionary as they are at this call. A later
  // change of either shows only after a new resolver is set, which showConfiguration does.
  return std::make_shared<LayeredTokenResolver>(std::vector<std::shared_ptr<const TokenResolver>>{
      std::make_shared<DictionaryTokenResolver>(std::map<std::string, std::string, std::less<>>{
          {"preset", TokenTemplating::sanitizeFileName(presetName)}, {"ext", fileExtension(format.dataFormat)}}),
      std::make_shared<SampleTokenResolver>(ExportTokens::tokenSet())});
}

}  // namespace

// Paints its text itself, since a QLabel would clip a long path rather than elide it.
FolderPathLabel::FolderPathLabel(QWidget* parent) : QWidget(parent) {
  // As wide as the text, narrower (elided) when the row is.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void FolderPathLabel::setText(const QString& text) {
  // The same text again costs neither a new layout nor a repaint.
  if (text == text_) return;
  text_ = text;
  // The size hint is computed from the text, so the layout has to be told that it changed. The
  // repaint is asked for separately, as the new text may leave the size as it was.
  updateGeometry();
  update();
}

// Worked out afresh for the current width, so a resize leaves nothing stale. Eliding in the middle
// keeps both ends of a path readable: its start and the name of the last folder.
QString FolderPathLabel::displayedText() const {
  return fontMetrics().elidedText(text_, Qt::ElideMiddle, contentsRect().width());
}

QSize FolderPathLabel::sizeHint() const {
  // Rounded up with one pixel to spare, so the text is not elided at its own preferred width: an
  // advance of 120.3 gives 121, then 122.
  return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text_))) + 1, fontMetrics().height()};
}

// The zero width lets the layout squeeze the label below its text. With the full text as the
// minimum, a long path would force the whole row wider.
QSize FolderPathLabel::minimumSizeHint() const { return {0, fontMetrics().height()}; }

void FolderPathLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The colour is looked up at each paint, so the label keeps no copy that could go stale.
  painter.setPen(styleEnvironment(this).foreground(HierarchicalLevel::secondary));
  painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, displayedText());
}

// For display only: the result may start with "~", which file functions do not expand.
QString FileSettingsView::displayedPath(const RootURL& root) {
  const QString path = QString::fromStdString(root.path());
  const QString home = QDir::homePath();
  // With a home of "/", the root folder itself would show as "~", so the path is then left whole.
  if (!home.isEmpty() && home != QStringLiteral("/")) {
    if (path == home) return QStringLiteral("~");
    // The slash in the test keeps a sibling apart: with the home "/home/me", the path "/home/me2"
    // stays as it is. The cut is made before the slash, so "/home/me/Photos" becomes "~" plus
    // "/Photos".
    if (path.startsWith(home + QLatin1Char('/'))) return QStringLiteral("~") + path.mid(home.size());
  }
  return path;
}

FileSettingsView::FileSettingsView(View store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName(QStringLiteral("FileSettingsView"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* section = new SettingsFormSection(QStringLiteral("Exported Files"), this);
  outer->addWidget(section);

  // Every part is made in its place, so it takes the pane's look at once.
  QWidget* group = section->group();

  // The folder row: "Save to Folder" with its menu, then either the line
  // about projects or the custom folder.
  folderRow_ = new QWidget(group);
  auto* folderRowLayout = new QVBoxLayout(folderRow_);
  folderRowLayout->setContentsMargins(0, 0, 0, 0);
  folderRowLayout->setSpacing(4);
  auto* titleLine = new QHBoxLayout;
  titleLine->addWidget(fileSettingsLabel(QStringLiteral("Save to Folder"), folderRow_));
  titleLine->addStretch();
  folderMenuButton_ = new QToolButton(folderRow_);
  // A click opens the menu at once; the button has no action of its own. Its text is set by
  // showConfiguration and names the current destination.
  folderMenuButton_->setPopupMode(QToolButton::InstantPopup);
  folderMenuButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  folderMenuButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  auto* folderMenu = new QMenu(folderMenuButton_);
  // The menu entries only send. Neither changes the button or the row, which wait for the
  // configuration to change.
  connect(folderMenu->addAction(QStringLiteral("Organize in project")), &QAction::triggered, this,
          [this] { store_.send(FileSettingsFeature::chooseProjectFolderButtonTapped{}); });
  connect(folderMenu->addAction(QStringLiteral("Choose Folder\u2026")), &QAction::triggered, this,
          [this] { store_.send(FileSettingsFeature::chooseCustomFolderButtonTapped{}); });
  folderMenuButton_->setMenu(folderMenu);
  titleLine->addWidget(folderMenuButton_);
  folderRowLayout->addLayout(titleLine);
  projectDescription_ = fileSettingsLabel(QStringLiteral("Each project organizes its own exported files"), folderRow_,
                                          HierarchicalLevel::secondary);
  projectDescription_->setWordWrap(true);
  folderRowLayout->addWidget(projectDescription_);

  customFolder_ = new QWidget(folderRow_);
  auto* customLayout = new QHBoxLayout(customFolder_);
  customLayout->setContentsMargins(0, 0, 0, 0);
  customLayout->setSpacing(5);
  folderPath_ = new FolderPathLabel(customFolder_);
  folderPath_->setFont(TokenTemplateFieldStyle::monospacedFont(TokenTemplateFieldStyle::defaultFontSize()));
  customLayout->addWidget(folderPath_, 0, Qt::AlignVCenter);
  unconfiguredWarning_ = new SymbolIcon("exclamationmark.triangle.fill", Color::warningOrange(), customFolder_);
  unconfiguredWarning_->setToolTip(kUnconfiguredHelp);
  customLayout->addWidget(unconfiguredWarning_, 0, Qt::AlignVCenter);
  // The stretch takes the spare width, so the warning icon sits right after the path instead of at
  // the far edge.
  customLayout->addStretch(1);
  // The whole row answers the context menu.
  customFolder_->setContextMenuPolicy(Qt::CustomContextMenu);
  folderContextMenu_ = new QMenu(customFolder_);
  connect(folderContextMenu_->addAction(QStringLiteral("Show in File Manager")), &QAction::triggered, this,
          [this] { store_.send(FileSettingsFeature::revealInFileManagerButtonTapped{}); });
  // The position comes in the widget's own coordinates, while popup wants global ones.
  connect(customFolder_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { folderContextMenu_->popup(customFolder_->mapToGlobal(at)); });
  folderRowLayout->addWidget(customFolder_);
  section->addRow(folderRow_);

  // The naming row: the label above the template field.
  namingRow_ = new QWidget(group);
  auto* namingLayout = new QVBoxLayout(namingRow_);
  namingLayout->setContentsMargins(0, 0, 0, 0);
  namingLayout->setSpacing(5);
  namingLayout->addWidget(spacedLabel(fileSettingsLabel(QStringLiteral("Naming Pattern"), nullptr), 4, namingRow_), 0,
                          Qt::AlignLeft);
  namingField_ = new TokenTemplateField(namingRow_);
  namingField_->setTokenSet(ExportTokens::tokenSet());
  namingField_->setFallback(TokenFallback::literal("Unknown"));
  namingField_->setFieldStyle(settingsTokenTemplateFieldStyle());
  // An empty preset name and the default format stand in until showConfiguration sets the stored
  // ones.
  namingField_->setResolver(namingResolver({}));
  namingField_->setOnTextChanged(
      [this](const std::string& text) { store_.send(FileSettingsFeature::filePathChanged{text}); });
  namingLayout->addWidget(namingField_);
  section->addRow(namingRow_);

  // The existing-files row: its label and description, the warning for
  // overwriting, and the three choices.
  auto* existingRow = new QWidget(group);
  auto* existingLayout = new QHBoxLayout(existingRow);
  existingLayout->setContentsMargins(0, 0, 0, 0);
  existingLayout->setSpacing(12);
  auto* existingLabel = new QWidget(existingRow);
  auto* existingLabelLayout = new QVBoxLayout(existingLabel);
  existingLabelLayout->setContentsMargins(0, 0, 0, 0);
  existingLabelLayout->setSpacing(0);
  existingLabelLayout->addWidget(
      spacedLabel(fileSettingsLabel(QStringLiteral("Existing Files"), nullptr), 2, existingLabel));
  auto* descriptionBox = new QWidget(existingLabel);
  QLabel* description = fileSettingsLabel(QStringLiteral("Decide what to do when a file is already on disk."),
                                          descriptionBox, HierarchicalLevel::secondary);
  description->setWordWrap(true);
  auto* descriptionLayout = new QVBoxLayout(descriptionBox);
  descriptionLayout->setContentsMargins(0, 0, 0, 3);
  descriptionLayout->addWidget(description);
  existingLabelLayout->addWidget(descriptionBox);
  auto* warningTitle = new QLabel(QStringLiteral("Replaces existing files without warning."), existingLabel);
  warningTitle->setTextFormat(Qt::PlainText);
  environment::setForegroundStyles(warningTitle, [](const StyleEnvironment&) { return Color::warningOrange().qColor(); });
  overwriteWarning_ = iconLabel(new SymbolIcon("exclamationmark.triangle.fill", Color::warningOrange(), existingLabel),
                                warningTitle, existingLabel);
  existingLabelLayout->addWidget(overwriteWarning_);
  // The text column takes the spare width and the options keep their natural one, so it is the
  // description that wraps in a narrow pane.
  existingLayout->addWidget(existingLabel, 1, Qt::AlignTop);

  auto* options = new QWidget(existingRow);
  auto* optionsLayout = new QVBoxLayout(options);
  optionsLayout->setContentsMargins(0, 0, 0, 0);
  optionsLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  existingFiles_ = new QButtonGroup(this);
  // The order here is the order on screen. The titles also serve as keys for existingFilesOption,
  // so a changed title has to change at its callers too.
  const std::pair<const char*, CollisionStrategy> choices[] = {{"Use a unique name", CollisionStrategy::autoSuffix},
                                                               {"Skip exporting that file", CollisionStrategy::skip},
                                                               {"Overwrite", CollisionStrategy::overwrite}};
  for (const auto& [title, strategy] : choices) {
    auto* button = new QRadioButton(QString::fromUtf8(title), options);
    // The strategy's number is the button's id: a click casts it back, and the observation below
    // finds the button by it. The number must not be -1, which tells the group to choose an id
    // itself.
    existingFiles_->addButton(button, int(strategy));
    optionsLayout->addWidget(button);
  }
  // idClicked comes from clicks and not from setChecked, so showing a stored strategy sends
  // nothing back.
  connect(existingFiles_, &QButtonGroup::idClicked, this,
          [this](int id) { store_.send(FileSettingsFeature::collisionStrategyChanged{CollisionStrategy(id)}); });
  existingLayout->addWidget(options, 0, Qt::AlignTop);
  section->addRow(existingRow);

  // Everything shown follows the stored configuration.
  tokens_[0] = store_.observe([](const FileSettingsFeature::State& s) { return s.configuration.get(); },
                              [this](const std::optional<ExportConfiguration>& c) { showConfiguration(c); });
  tokens_[1] = store_.observe([](const FileSettingsFeature::State& s) { return s.collisionStrategy(); },
                              [this](CollisionStrategy strategy) {
                                // The group is exclusive: checking one clears the others.
                                if (QAbstractButton* button = existingFiles_->button(int(strategy));
                                    button && !button->isChecked()) {
                                  // Reached only when a button has this strategy's id and is not
                                  // yet checked; otherwise the selection stays as it is.
                                  const QSignalBlocker blocker(existingFiles_);
                                  button->setChecked(true);
                                }
                              });
  tokens_[2] = store_.observe([](const FileSettingsFeature::State& s) { return s.filePath(); },
                              [this](const std::string& path) {
                                const QString text = QString::fromStdString(path);
                                // What the user types comes back through the store as the same
                                // text. The check then leaves the field alone, so typing is not
                                // disturbed by its own echo.
                                if (namingField_->text() != text) namingField_->setText(text);
                              });
  tokens_[3] = store_.observe([](const FileSettingsFeature::State& s) { return s.isDirectoryPickerPresented; },
                              [this](bool presented) { presentFolderDialog(presented); });
}

// Without a configuration this hides the folder row, the naming row and the overwrite warning, and
// leaves the other widgets as they were. The row for existing files stays visible.
void FileSettingsView::showConfiguration(const std::optional<ExportConfiguration>& configuration) {
  folderRow_->setVisible(configuration.has_value());
  namingRow_->setVisible(configuration.has_value());
  const bool overwrites =
      configuration && configuration->exportPreset.collisionStrategy == CollisionStrategy::overwrite;
  // Set before the early return, so the warning also goes away when there is no configuration.
  overwriteWarning_->setVisible(overwrites);
  if (!configuration) return;

  // No root means that files go to each project's own folder. This one value decides the button's
  // text and which of the two parts below it is visible.
  const std::optional<RootURL> root = configuration->rootURL();
  folderMenuButton_->setText(root ? QStringLiteral("Custom Folder") : QStringLiteral("Project"));
  projectDescription_->setVisible(!root);
  customFolder_->setVisible(root.has_value());
  // Without a root the old path stays in the label, unseen, because its row is hidden.
  if (root) folderPath_->setText(displayedPath(*root));
  // A root alone is not enough: it also needs a path binding, and without one the icon appears.
  unconfiguredWarning_->setVisible(root && !configuration->pathBinding);
  // The sample follows the stored name.
  namingField_->setResolver(namingResolver(configuration->exportPreset.name,
                                           configuration->exportPreset.formatSettings.value_or(
                                               ExportFormat::defaultValue())));
}

// Brings the folder dialog in line with the flag. The dialog's "reports" property is true from its
// opening until its first answer or its closing through the flag, so one dialog sends at most one
// result or cancellation.
void FileSettingsView::presentFolderDialog(bool presented) {
  if (!presented) {
    // Closed through the flag: the dialog, if still up, goes without a word.
    if (QFileDialog* dialog = folderDialog()) {
      // Has to come before reject(), which can run the panel's callback. With the property still
      // true, that would send a cancellation for a closing that came from the state itself.
      dialog->setProperty("reports", false);
      if (dialog->isVisible()) dialog->reject();
    }
    // Forgets the dialog even if it still exists; otherwise the next opening would stop at the
    // check below.
    folderDialog_.clear();
    return;
  }
  // A repeated true does not open a second dialog. The pointer turns null when the dialog is
  // deleted, so it cannot block a later opening.
  if (folderDialog_) return;
  FileOpenPanelRequest request{.identifier = "export",
                               .choosesDirectories = true,
                               .prompt = "Choose",
                               .message = "Choose Export Folder"};
  // The callback may run after the view is gone; this pointer is then null and the answer is
  // dropped.
  QPointer<FileSettingsView> self(this);
  // The callback needs the dialog, but the dialog is returned only after the callback has been
  // handed over. Both therefore share this holder, which is filled by the assignment. The inner
  // QPointer does not keep the dialog alive.
  auto dialog = std::make_shared<QPointer<QFileDialog>>();
  *dialog = presentFileOpenPanel(request, window(), [self, dialog](std::optional<std::vector<URL>> urls) {
    // Drops the answer when the view or the dialog is gone, or when the dialog was already
    // answered or closed by the flag. A property not yet set reads as false.
    if (!self || !*dialog || !(*dialog)->property("reports").toBool()) return;
    (*dialog)->setProperty("reports", false);
    // A list means that the user accepted, and no list means that the dialog was cancelled.
    if (urls)
      self->store_.send(FileSettingsFeature::fileImporterResult{{std::move(*urls)}});
    else
      self->store_.send(FileSettingsFeature::fileImporterCancelled{});
  });
  (*dialog)->setProperty("reports", true);
  folderDialog_ = *dialog;
}

// Null when no dialog was opened, after it was closed through the flag, or once Qt has deleted it.
QFileDialog* FileSettingsView::folderDialog() const { return qobject_cast<QFileDialog*>(folderDialog_.data()); }

// Compares the whole title, case included.
QAbstractButton* FileSettingsView::existingFilesOption(const QString& title) const {
  for (QAbstractButton* button : existingFiles_->buttons())
    if (button->text() == title) return button;
  // No option has this title, so callers must be ready for null.
  return nullptr;
}

}  // namespace pelora
