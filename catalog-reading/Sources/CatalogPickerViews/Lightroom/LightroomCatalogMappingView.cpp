/*
 * Draws a catalog's root folders as rows and turns their buttons into store actions. The section's
 * constructor registers four observers that set the missing line, the footer, the rows and the
 * folder chooser from the store's state. A row knows nothing of the store: rebuildRows gives it
 * closures that send actions for its own root. Locating is a round trip: the button sends an
 * action, isLocating in the state opens the dialog, and the dialog's signals send the choice and
 * the end of the presentation back.
 */
#include "CatalogPickerViews/Lightroom/LightroomCatalogMappingView.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>

#include "CatalogReadingStyles/CatalogPickerStyling.h"
#include "FeatureStoreQt/ViewTask.h"
#include "LocalizedText/CountedNoun.h"
#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

namespace {


QString mappingText(const std::string& text) { return QString::fromStdString(text); }

// The recorded name wins; without one the title is the last component of the path. Trailing
// slashes go first, since "/Volumes/Photos/" would otherwise give an empty title instead of
// "Photos". A path without a slash is used whole.
std::string mappedRootTitle(const LightroomCatalog::Root& root) {
  if (!root.name.empty()) return root.name;
  std::string path = root.absolutePath;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

QLabel* captionLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // Paths are shown literally; with Qt's automatic format a folder name that looks like markup
  // could be rendered as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setFont(catalogPickerFont(11));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, styleEnvironment(parent).foreground(HierarchicalLevel::secondary));
  label->setPalette(palette);
  return label;
}

}  // namespace

std::string abbreviatingHome(const std::string& path) {
  const std::string home = QDir::homePath().toStdString();
  // A home of "/" is left alone, or the path "/" would be written "~".
  if (home.empty() || home == "/") return path;
  if (path == home) return "~";
  // The slash after the prefix is required: with the home "/home/me", "/home/me/Pictures" becomes
  // "~/Pictures", while "/home/mel" stays as it is. The size test comes first so that the index is
  // within the path.
  if (path.size() > home.size() && path.compare(0, home.size(), home) == 0 && path[home.size()] == '/')
    return "~" + path.substr(home.size());
  return path;
}

// Builds the row once from a snapshot of the location; nothing updates it later, and a changed
// root gets a new row from rebuildRows. The three callbacks are assigned after construction, so
// each handler tests its callback before calling it.
LightroomRootRow::LightroomRootRow(const LightroomRootLocation& location, bool isMapped, QWidget* parent)
    : QWidget(parent), isAvailable_(location.isAvailable) {
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 6, 0, 6);
  stack->setSpacing(2);
  auto* line = new QHBoxLayout();
  icon_ = new QLabel(this);
  const QColor iconColor = location.isAvailable ? styleEnvironment(this).foreground(HierarchicalLevel::primary)
                                                : qColor(catalogPickerStyles(this).warning);
  icon_->setPixmap(
      catalogPickerSymbolIcon(location.isAvailable ? "folder" : "exclamationmark.triangle.fill", iconColor, 16).pixmap(16, 16));
  // Keeps the symbol's name beside the pixmap, from which it could not be read back.
  icon_->setProperty("symbol", location.isAvailable ? "folder" : "exclamationmark.triangle.fill");
  title_ = new QLabel(mappingText(mappedRootTitle(location.root)), this);
  title_->setTextFormat(Qt::PlainText);
  line->addWidget(icon_);
  line->addWidget(title_, 1);
  // resetButton_ stays null for a root that is not mapped, so users of resetButton() have to test
  // it.
  if (isMapped) {
    resetButton_ = new QPushButton(QStringLiteral("Reset"), this);
    line->addWidget(resetButton_);
    connect(resetButton_, &QPushButton::clicked, this, [this] {
      if (reset) reset();
    });
  }
  locateButton_ = new QPushButton(QStringLiteral("Locate\u2026"), this);
  line->addWidget(locateButton_);
  connect(locateButton_, &QPushButton::clicked, this, [this] {
    if (locate) locate();
  });
  stack->addLayout(line);

  const std::string recorded = abbreviatingHome(location.root.absolutePath);
  // The recorded path is turned into a RootURL before the comparison, so that both sides have the
  // same form. Equal values mean the root resolves to where the catalog recorded it, and one line
  // is enough.
  if (location.location.rawValue() == RootURL::fromFileSystemPath(location.root.absolutePath).rawValue()) {
    paths_.push_back(captionLabel(mappingText(recorded), this));
    stack->addWidget(paths_.back());
  } else {
    for (const auto& [lead, path] : {std::pair<const char*, std::string>{"From: ", recorded},
                                     {"To: ", abbreviatingHome(location.location.path())}}) {
      auto* pair = new QHBoxLayout();
      auto* leadLabel = captionLabel(QString::fromUtf8(lead), this);
      // The shared minimum width lines up the two paths behind leads of different length.
      leadLabel->setMinimumWidth(30);
      auto* pathLabel = captionLabel(mappingText(path), this);
      pair->addWidget(leadLabel, 0, Qt::AlignLeft | Qt::AlignTop);
      pair->addWidget(pathLabel, 1, Qt::AlignLeft | Qt::AlignTop);
      stack->addLayout(pair);
      paths_.push_back(pathLabel);
      // pathLines reads the lead back from this property to join it with the path.
      pathLabel->setProperty("lead", QString::fromUtf8(lead));
    }
  }
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { openContextMenu(at); });
}

std::vector<QString> LightroomRootRow::pathLines() const {
  std::vector<QString> lines;
  // The single recorded path has no "lead" property; its invalid QVariant converts to an empty
  // string, so the line is the path alone.
  for (QLabel* label : paths_) lines.push_back(label->property("lead").toString() + label->text());
  return lines;
}

void LightroomRootRow::openContextMenu(const QPoint& at) {
  auto* menu = new QMenu(this);
  // popup returns at once, so the menu has to outlive this function; it deletes itself when it
  // closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* show = menu->addAction(QStringLiteral("Show in File Manager"));
  show->setEnabled(isAvailable_);
  connect(show, &QAction::triggered, this, [this] {
    if (revealInFileManager) revealInFileManager();
  });
  menu->popup(mapToGlobal(at));
}

// Creates the fixed widgets first, then the observers that write to them, and attaches the task
// last.
LightroomCatalogMappingSectionsView::LightroomCatalogMappingSectionsView(LightroomCatalogMappingStore store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
  setObjectName("LightroomCatalogMappingSectionsView");
  auto* layout = new QVBoxLayout(this);
  header_ = new QLabel(QStringLiteral("Folders"), this);
  QFont bold = header_->font();
  bold.setBold(true);
  header_->setFont(bold);
  description_ = new QLabel(
      QStringLiteral("The folders added to the catalog. Locate any that are missing to access those images."), this);
  description_->setWordWrap(true);
  missing_ = new QLabel(this);
  QPalette warning = missing_->palette();
  warning.setColor(QPalette::WindowText, qColor(catalogPickerStyles(this).warning));
  missing_->setPalette(warning);
  rowsBox_ = new QWidget(this);
  rowsLayout_ = new QVBoxLayout(rowsBox_);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  footer_ = new QLabel(this);
  // The footer shows the failure's text from the state, which is to appear literally and not as
  // markup.
  footer_->setTextFormat(Qt::PlainText);
  footer_->setWordWrap(true);
  QPalette red = footer_->palette();
  red.setColor(QPalette::WindowText, QColor(255, 59, 48));
  footer_->setPalette(red);
  layout->addWidget(header_);
  layout->addWidget(description_);
  layout->addWidget(missing_);
  layout->addWidget(rowsBox_);
  layout->addWidget(footer_);
  layout->addStretch(1);

  bindings_.observe(store_, this, [](const LightroomCatalogMappingFeature::State& s) { return s.missingRootCount(); },
                    [](LightroomCatalogMappingSectionsView* view, std::int64_t count) {
                      view->missing_->setVisible(count > 0);
                      view->missing_->setText(mappingText(countedNoun(count, "folder") + " inside the catalog can't be found."));
                    });
  bindings_.observe(store_, this, [](const LightroomCatalogMappingFeature::State& s) { return s.failure; },
                    [](LightroomCatalogMappingSectionsView* view, const std::optional<std::string>& failure) {
                      view->footer_->setVisible(failure.has_value());
                      view->footer_->setText(failure ? mappingText(*failure) : QString());
                    });
  // Rows depend on the roots and on the mapping, so a change of either rebuilds them: a new
  // mapping can add "Reset" to a row even where the list of roots is the same.
  bindings_.observe(store_, this, [](const LightroomCatalogMappingFeature::State& s) { return std::make_tuple(s.roots, s.mapping); },
                    [this](LightroomCatalogMappingSectionsView*, const auto&) { rebuildRows(store_.state()); });
  bindings_.observe(store_, this, [](const LightroomCatalogMappingFeature::State& s) { return s.isLocating; },
                    [](LightroomCatalogMappingSectionsView* view, bool isLocating) { view->showChooser(isLocating); });
  // One open of the catalog for as long as the section is shown: a change of
  // the roots reloads through it and starts nothing anew.
  attachTask(this, store_, LightroomCatalogMappingFeature::Action{LightroomCatalogMappingFeature::task{}});
}

// The dialog's parent is the window, not this view, so it would otherwise stay behind when the
// view goes. chooser_ is a QPointer and is already null if the window deleted the dialog first.
LightroomCatalogMappingSectionsView::~LightroomCatalogMappingSectionsView() {
  if (chooser_) chooser_->deleteLater();
}

// Reads the rows from rowsBox_'s direct children instead of keeping a second list. Qt lists
// children in the order they were added, which here is the order of the roots.
std::vector<LightroomRootRow*> LightroomCatalogMappingSectionsView::rows() const {
  const auto found = rowsBox_->findChildren<LightroomRootRow*>(QString(), Qt::FindDirectChildrenOnly);
  return std::vector<LightroomRootRow*>(found.begin(), found.end());
}

QFileDialog* LightroomCatalogMappingSectionsView::chooser() const { return chooser_.data(); }

void LightroomCatalogMappingSectionsView::rebuildRows(const LightroomCatalogMappingFeature::State& state) {
  // rows() returns a separate vector, so deleting the widgets does not disturb the loop.
  for (LightroomRootRow* row : rows()) {
    rowsLayout_->removeWidget(row);
    delete row;
  }
  for (const auto& location : state.roots) {
    auto* row = new LightroomRootRow(location, state.isMapped(location.root), rowsBox_);
    // The closures hold copies, because location refers into the state, which may be replaced
    // while the row still exists.
    const auto root = location.root;
    row->locate = [this, root] { store_.send(LightroomCatalogMappingFeature::locateButtonTapped{root}); };
    row->reset = [this, root] { store_.send(LightroomCatalogMappingFeature::resetButtonTapped{root}); };
    row->revealInFileManager = [this, location] { store_.send(LightroomCatalogMappingFeature::revealInFileManagerButtonTapped{location}); };
    rowsLayout_->addWidget(row);
    // A widget created under a parent that is already visible starts hidden.
    row->show();
  }
}

// Brings the dialog in line with isLocating. Asking for a state that already holds does nothing: a
// second true keeps the open dialog, and a false without a dialog just returns.
void LightroomCatalogMappingSectionsView::showChooser(bool isShown) {
  if (!isShown) {
    if (chooser_) {
      QFileDialog* dialog = chooser_;
      // Cleared before close(), which makes a visible dialog emit finished: the handler below then
      // sees that the dialog is no longer the current one and leaves its deletion to this branch.
      chooser_ = nullptr;
      dialog->close();
      dialog->deleteLater();
    }
    return;
  }
  if (chooser_) return;
  auto* dialog = new QFileDialog(window(), QStringLiteral("Locate Folder"));
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly, true);
  dialog->setWindowModality(Qt::WindowModal);
  chooser_ = dialog;
  // The choice first, then the end of the presentation.
  connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
    if (path.isEmpty()) {
      // An empty path goes out through the same action as a real choice, with a message in place
      // of the URL.
      store_.send(LightroomCatalogMappingFeature::locationChosen{std::string("No folder was chosen.")});
    } else {
      store_.send(LightroomCatalogMappingFeature::locationChosen{URL::fileURL(path.toStdString(), true)});
    }
  });
  connect(dialog, &QDialog::finished, this, [this, dialog](int) {
    // Reached with chooser_ still set when the user ends the dialog. It is cleared before the
    // action below is sent, so an observer reacting to that action finds nothing to close.
    // deleteLater is used because the dialog is still emitting its signal.
    if (chooser_ == dialog) {
      chooser_ = nullptr;
      dialog->deleteLater();
    }
    // Sent only while the state still says locating, as after a cancel; if the state has already
    // changed, there is nothing left to report.
    if (store_.isAvailable() && store_.state().isLocating) store_.send(LightroomCatalogMappingFeature::locatingChanged{false});
  });
  // Returns at once; the outcome arrives through the two signals connected above.
  dialog->open();
}

LightroomCatalogMappingView::LightroomCatalogMappingView(LightroomCatalogMappingStore store, QWidget* parent)
    : QWidget(parent) {
  setObjectName("LightroomCatalogMappingView");
  auto* form = new QVBoxLayout(this);
  form->setContentsMargins(20, 20, 20, 20);
  sections_ = new LightroomCatalogMappingSectionsView(std::move(store), this);
  form->addWidget(sections_);
}

}  // namespace pelora
