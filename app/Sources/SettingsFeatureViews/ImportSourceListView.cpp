/*
 * Shows the import sources as a list with add, remove and edit controls, and pushes a source's own
 * page over it. Control runs in a circle: widgets and the row delegate send actions to the store,
 * and observations of the rows and the selection lead to showSources, which refreshes the model,
 * the current row, the rename field and the buttons. Names and order are therefore not changed in
 * the model by the user's edit or drop. File choosers, the delete alert and the discovery sheet
 * are likewise presented from state.
 */
#include "SettingsFeatureViews/ImportSourceListView.h"

#include <QApplication>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>
#include <QHelpEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "CatalogDiscoveryFeatureViews/CatalogDiscoverySheetView.h"
#include "CatalogReadingStyles/CatalogPickerStyling.h"
#include "DialogHelpers/FileOpenPanel.h"
#include "FeatureStoreQt/IdentifiedListModel.h"
#include "FeatureStoreQt/NavigationStackHost.h"
#include "FeatureStoreQt/PresentationHost.h"
#include "FeatureStoreQt/ViewTask.h"
#include "FileWatching/LiveWatching.h"
#include "PeloraStyles/Palette.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "SettingsFeatureViews/Import/FolderSourceView.h"
#include "SettingsFeatureViews/Import/LightroomCatalogSourceView.h"
#include "SettingsFeatureViews/SettingsStyles.h"
#include "SettingsFeatureViews/WarningLabel.h"

namespace pelora {

namespace {

using Location = LocatedImportSource::Location;

// One row as the list shows it.
struct ListedSource {
  ImportSource::ID id;
  LocatedImportSource source;
  std::optional<std::string> warning;
  bool isRenaming = false;
  bool operator==(const ListedSource&) const = default;
};

namespace Roles {
// Qt::UserRole + 10 is taken as well: the model answers it with the row's id, which setModelData
// reads. New roles must keep clear of it.
inline constexpr int path = Qt::UserRole + 1;
inline constexpr int warning = Qt::UserRole + 2;
inline constexpr int symbol = Qt::UserRole + 3;
}  // namespace Roles

// Anything that is neither a folder nor a catalog file falls through to the photo symbol.
const char* symbolOf(const LocatedImportSource& source) {
  if (std::holds_alternative<Location::Folder>(source.location.value)) return "folder.fill";
  if (std::holds_alternative<Location::LightroomCatalogFile>(source.location.value)) return "l.square.fill";
  return "photo.on.rectangle.fill";
}

bool hasFileLocation(const LocatedImportSource& source) { return importSourceURL(source).has_value(); }

// Joins each source with its warning and its renaming flag, in the store's order. Since the store
// is observed through this function, a new warning or a started rename changes the rows just as a
// changed source does.
IdentifiedArray<ListedSource> listedSources(const ImportSourceListFeature::State& state) {
  std::vector<ListedSource> rows;
  for (const auto& source : state.sources.get())
    rows.push_back({source.id, source, state.warning(source.id), state.renaming == source.id});
  return IdentifiedArray<ListedSource>(std::move(rows));
}

// Draws a row: the kind's symbol, the name, the path at the trailing edge
// in the secondary colour, and the warning triangle when there is one.
class RowDelegate final : public QStyledItemDelegate {
 public:
  RowDelegate(QObject* parent, std::function<void(const ImportSource::ID&, const std::string&)> submit,
              std::function<void()> cancel)
      : QStyledItemDelegate(parent), submit_(std::move(submit)), cancel_(std::move(cancel)) {
    // Escape closes the editor with RevertModelCache, while Return and a loss of focus close it
    // with other hints after committing. The hint is thus what tells a cancelled rename from a
    // submitted one.
    connect(this, &QAbstractItemDelegate::closeEditor, this, [this](QWidget*, EndEditHint hint) {
      if (hint == RevertModelCache && cancel_) cancel_();
    });
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    // The name is taken before text and icon are cleared. The style then draws just the row's
    // background and selection, and the contents are painted on top without appearing twice.
    const QString name = base.text;
    base.text.clear();
    base.icon = QIcon();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);
    // Settings pages are always in the dark content scheme.
    const QColor primary = Color::gray90();
    const QColor secondary = Color::gray55();
    painter->save();
    QRectF area = QRectF(option.rect).adjusted(8, 0, -8, 0);
    const QRectF box(area.left(), area.center().y() - 7, 14, 14);
    paintCatalogPickerSymbol(*painter, index.data(Roles::symbol).toString().toStdString(), box, primary);
    // 14 for the symbol and 8 of gap. In a row 400 wide starting at 0, the insets leave 8 to 392,
    // the symbol takes 8 to 22 and the name starts at 30.
    area.setLeft(area.left() + 22);
    const QString warning = index.data(Roles::warning).toString();
    if (!warning.isEmpty()) {
      paintCatalogPickerSymbol(*painter, "exclamationmark.triangle.fill", warningMark(option.rect), Color::warningOrange());
      // 14 for the triangle and 6 of gap: in the same row the mark takes 378 to 392 and the texts
      // end at 372.
      area.setRight(area.right() - 20);
    }
    const QString path = index.data(Roles::path).toString();
    painter->setPen(primary);
    // The name is fitted first and may use the full width; the path gets what is left after a gap
    // of 12. A name 100 wide in that row leaves the path 142 to 372, or 230.
    const FittedText fittedName = fittedText(option.font, name, area.width());
    painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft, fittedName.text);
    if (!path.isEmpty()) {
      QRectF rest = area.adjusted(fittedName.width + 12, 0, 0, 0);
      painter->setPen(secondary);
      painter->drawText(rest, Qt::AlignVCenter | Qt::AlignRight, fittedText(option.font, path, rest.width()).text);
    }
    painter->restore();
  }

  // The row's tooltip is its name; over the warning triangle, the warning.
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (!event || event->type() != QEvent::ToolTip || !index.isValid())
      return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString warning = index.data(Roles::warning).toString();
    // The option's rectangle and the event's position are both in the viewport's coordinates, so
    // they compare directly.
    const bool overMark = !warning.isEmpty() && warningMark(option.rect).contains(event->pos());
    QToolTip::showText(event->globalPos(), overMark ? warning : index.data(Qt::ToolTipRole).toString(), view);
    return true;
  }

  // Where the warning triangle is drawn in a row.
  static QRectF warningMark(const QRect& row) {
    // Shared by paint and helpEvent, so the area that answers with the warning is the area where
    // the triangle is drawn. The inset of 8 must match the one in paint.
    const QRectF area = QRectF(row).adjusted(8, 0, -8, 0);
    return QRectF(area.right() - 14, area.center().y() - 7, 14, 14);
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(size.height(), 26));
    return size;
  }

  // setEditorData and setModelData cast the editor to QLineEdit without a check, so this must go
  // on returning one.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* field = new QLineEdit(parent);
    field->setAccessibleName(QStringLiteral("Name"));
    return field;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    static_cast<QLineEdit*>(editor)->setText(index.data(Qt::EditRole).toString());
  }
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
    // The name is painted from 30 (8 + 22); starting the field at 28 leaves 2 for its edge and
    // keeps the symbol in view.
    editor->setGeometry(option.rect.adjusted(28, 2, -8, -2));
  }
  // Return or the field losing focus: the text goes to the store, never
  // into the model.
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    // The source is named by its id, not by its row, so the rename reaches the right one even if
    // the rows have moved. An index without an id, or an id that does not parse, submits nothing.
    const QVariant id = index.data(Qt::UserRole + 10);
    if (!id.isValid() || !submit_) return;
    if (const auto parsed = UUID::fromString(id.toString().toStdString()))
      submit_(ImportSource::ID(*parsed), static_cast<QLineEdit*>(editor)->text().toStdString());
  }

 private:
  std::function<void(const ImportSource::ID&, const std::string&)> submit_;
  std::function<void()> cancel_;
};

}  // namespace

// The rows, editable and draggable.
class ImportSourceListModel final : public IdentifiedListModel<ListedSource> {
 public:
  using IdentifiedListModel<ListedSource>::IdentifiedListModel;
  // The invalid index stands for the list itself. Drops are enabled here for it and not for the
  // rows, because a source is dropped between rows, not onto one.
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags flags = IdentifiedListModel<ListedSource>::flags(index);
    if (!index.isValid()) return flags | Qt::ItemIsDropEnabled;
    return flags | Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
  }
  Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
  // The pointer reaches into the model's own elements, so use it before the next setElements.
  // Callers with an unchecked row test it for null.
  const ListedSource* listed(int row) const { return element(row); }
};

void ImportSourceListWidget::dropEvent(QDropEvent* event) {
  // Rows can be reordered by a drag from this very list; anything else dragged in is refused.
  if (event->source() != this) {
    event->ignore();
    return;
  }
  // With single selection, the row being dragged is the current one.
  const QModelIndex from = currentIndex();
  const QModelIndex at = indexAt(event->position().toPoint());
  // Dropping on the blank space below the rows means the end of the list.
  std::size_t to = std::size_t(model()->rowCount());
  // The target is an insertion position counted while the dragged row is still in place. With rows
  // A, B, C, dragging A below B gives from 0 and to 2; dropping it above B gives 1.
  if (at.isValid()) to = std::size_t(dropIndicatorPosition() == BelowItem ? at.row() + 1 : at.row());
  // The list does not reorder itself: the new order comes from the store.
  event->setDropAction(Qt::IgnoreAction);
  // After a drag that ends as a move, the view deletes the dragged rows from its model. Reporting
  // IgnoreAction prevents that, while accepting still marks the drop as handled.
  event->accept();
  if (from.isValid()) moveRow(std::size_t(from.row()), to);
}

// Defined here so that the header needs none of the presentation types.
struct ImportSourceListView::Hosts {
  std::unique_ptr<PresentationHost<
      ImportSourceListFeature::State, ImportSourceListFeature::Action, ImportSourceListFeature::DeleteConfirmation,
      ImportSourceListFeature::deleteConfirmation, ImportSourceListFeature::DeleteConfirmationAction>>
      alert;
  std::unique_ptr<
      PresentationHost<ImportSourceListFeature::State, ImportSourceListFeature::Action, CatalogDiscoveryFeature::State,
                       ImportSourceListFeature::discovery, CatalogDiscoveryFeature::Action>>
      discovery;
  // Does not own the page; it turns null by itself when the page is destroyed.
  QPointer<QWidget> page;
  ObservationToken sources;
};

// Builds the widgets first and starts the observations last, since showSources and updateButtons
// use the model, the list, the buttons and the menu entry without null checks. The store passed in
// is moved into store_ at once, so the body uses the member throughout.
ImportSourceListView::ImportSourceListView(View store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), hosts_(std::make_unique<Hosts>()) {
  setObjectName(QStringLiteral("ImportSourceListView"));
  applySettingsStyle(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  auto* listPage = new QWidget;
  applySettingsStyle(listPage);
  auto* pageLayout = new QVBoxLayout(listPage);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  pageLayout->setSpacing(0);
  pageLayout->addWidget(new ToolbarBackgroundStyle(listPage));
  auto* form = new QWidget(listPage);
  auto* formLayout = new QVBoxLayout(form);
  formLayout->setContentsMargins(20, 20, 20, 20);
  auto* header = new QLabel(QStringLiteral("Access the places you already store images."), form);
  hierarchicalForegroundStyle(header, HierarchicalLevel::secondary);
  formLayout->addWidget(header);

  // The bordered box: the list, a divider, the bar.
  auto* box = new QFrame(form);
  box->setObjectName(QStringLiteral("ImportSourcesBox"));
  box->setStyleSheet(QStringLiteral("#ImportSourcesBox { border: 1px solid rgba(255,255,255,0.16); border-radius: 5px; }"));
  auto* boxLayout = new QVBoxLayout(box);
  boxLayout->setContentsMargins(1, 1, 1, 1);
  boxLayout->setSpacing(0);
  list_ = new ImportSourceListWidget(box);
  list_->setFixedHeight(220);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setDragEnabled(true);
  list_->setAcceptDrops(true);
  list_->setDropIndicatorShown(true);
  list_->setDragDropMode(QAbstractItemView::InternalMove);
  list_->setDefaultDropAction(Qt::MoveAction);
  // No click or key starts editing by itself. A rename begins when showSources finds a row marked
  // as renaming, and a double click is free to open the source's page.
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The box's background shows through the list.
  QPalette clear = list_->palette();
  clear.setColor(QPalette::Base, Qt::transparent);
  list_->setPalette(clear);
  list_->viewport()->setAutoFillBackground(false);
  model_ = new ImportSourceListModel(
      [](const ListedSource& row, int role) -> QVariant {
        switch (role) {
          case Qt::DisplayRole:
          case Qt::EditRole: return QString::fromStdString(row.source.name);
          case Qt::ToolTipRole: return QString::fromStdString(row.source.name);
          // A source without a path, like one without a warning, yields an empty string, which the
          // delegate reads as nothing to draw.
          case Roles::path: return QString::fromStdString(importSourceDisplayPath(row.source).value_or(""));
          case Roles::warning: return QString::fromStdString(row.warning.value_or(""));
          case Roles::symbol: return QString::fromUtf8(symbolOf(row.source));
          case Qt::UserRole + 10: return QString::fromStdString(row.id.rawValue.uuidString());
          default: return {};
        }
      },
      list_);
  list_->setModel(model_);
  list_->setItemDelegate(new RowDelegate(
      list_,
      [this](const ImportSource::ID& id, const std::string& text) {
        // The row keeps its old name until the store's new state arrives through showSources.
        store_.send(ImportSourceListFeature::renameSubmitted{id, text});
      },
      [this] { store_.send(ImportSourceListFeature::renameCancelled{}); }));
  boxLayout->addWidget(list_);
  auto* divider = new QFrame(box);
  divider->setFrameShape(QFrame::HLine);
  boxLayout->addWidget(divider);

  auto* bar = new QWidget(box);
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(5, 5, 5, 5);
  barLayout->setSpacing(0);
  add_ = new QToolButton(bar);
  add_->setText(QStringLiteral("+"));
  add_->setToolTip(QStringLiteral("Add Sources"));
  add_->setAutoRaise(true);
  add_->setFixedSize(24, 20);
  add_->setPopupMode(QToolButton::InstantPopup);
  // Hides the arrow that Qt adds to a button with a menu; the button is 24 wide and has room for
  // its sign alone.
  add_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
  addMenu_ = new QMenu(add_);
  connect(addMenu_->addAction(QStringLiteral("Folder\u2026")), &QAction::triggered, this,
          [this] { store_.send(ImportSourceListFeature::addFolderButtonTapped{}); });
  connect(addMenu_->addAction(QStringLiteral("Lightroom Classic Catalog\u2026")), &QAction::triggered, this,
          [this] { store_.send(ImportSourceListFeature::addLightroomCatalogButtonTapped{}); });
  // Kept as a member because updateButtons disables it once a photo library is among the sources.
  addPhotos_ = addMenu_->addAction(QStringLiteral("Photo Library\u2026"));
  connect(addPhotos_, &QAction::triggered, this,
          [this] { store_.send(ImportSourceListFeature::addPhotosLibraryButtonTapped{}); });
  addMenu_->addSeparator();
  connect(addMenu_->addAction(QStringLiteral("Search my Computer\u2026")), &QAction::triggered, this,
          [this] { store_.send(ImportSourceListFeature::searchMyMacButtonTapped{}); });
  add_->setMenu(addMenu_);
  barLayout->addWidget(add_);
  remove_ = new QToolButton(bar);
  remove_->setText(QStringLiteral("\u2212"));
  remove_->setToolTip(QStringLiteral("Remove Source"));
  remove_->setAutoRaise(true);
  remove_->setFixedSize(24, 20);
  connect(remove_, &QToolButton::clicked, this, [this] {
    // Looked up at the moment of the click, so the action carries the source as the store holds it
    // now, and nothing is sent without a selection.
    if (auto source = selectedSource()) store_.send(ImportSourceListFeature::deleteSourceButtonTapped{*source});
  });
  barLayout->addWidget(remove_);
  barLayout->addStretch(1);
  edit_ = new QPushButton(QStringLiteral("Edit\u2026"), bar);
  connect(edit_, &QPushButton::clicked, this, [this] {
    if (auto source = selectedSource()) store_.send(ImportSourceListFeature::editSourceButtonTapped{source->id});
  });
  barLayout->addWidget(edit_);
  boxLayout->addWidget(bar);
  formLayout->addWidget(box);
  // Shown once the folders' live watching had to fall back to rescans.
  watchingLimited_ = new WarningLabel(std::string(liveWatchingLimitedText()), form);
  watchingLimited_->label()->setWordWrap(true);
  watchingLimited_->setVisible(isLiveWatchingLimited());
  formLayout->addWidget(watchingLimited_);
  // The limit can set in while the pane is open, so it is asked for every 2 seconds. The timer
  // does nothing but bring the warning up; hiding it again is left to showEvent.
  auto* watchingCheck = new QTimer(this);
  watchingCheck->setInterval(2000);
  connect(watchingCheck, &QTimer::timeout, this, [this] {
    if (isVisible() && isLiveWatchingLimited() && watchingLimited_->isHidden()) watchingLimited_->show();
  });
  watchingCheck->start();
  formLayout->addStretch(1);
  pageLayout->addWidget(form, 1);

  // "Add Sources" over an empty list.
  addSources_ = new QPushButton(QStringLiteral("Add Sources"), list_->viewport());
  connect(addSources_, &QPushButton::clicked, this,
          [this] { store_.send(ImportSourceListFeature::searchMyMacButtonTapped{}); });

  // Connected after setModel, which gives the view a new selection model; a connection to an
  // earlier one would hear nothing of these rows.
  connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    const ListedSource* row = current.isValid() ? model_->listed(current.row()) : nullptr;
    const std::optional<ImportSource::ID> id = row ? std::optional(row->id) : std::nullopt;
    // Breaks the loop with showSources: when that sets the current row from the store's selection,
    // the ids already agree and no action is sent.
    if (store_.state().selection != id) store_.send(ImportSourceListFeature::selectionChanged{id});
  });
  connect(list_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    if (const ListedSource* row = model_->listed(index.row()))
      store_.send(ImportSourceListFeature::editSourceButtonTapped{row->id});
  });
  connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    const QModelIndex index = list_->indexAt(at);
    // Away from the rows the index is invalid and its row is -1; contextMenu then finds no source
    // and no menu opens. The point is in viewport coordinates, hence the mapping through the
    // viewport.
    if (QMenu* menu = contextMenu(index.row())) menu->popup(list_->viewport()->mapToGlobal(at));
  });
  list_->rowMoved = [this](std::size_t from, std::size_t to) {
    store_.send(ImportSourceListFeature::sourcesMoved{{from}, to});
  };

  // Makes the page for the element on the stack by trying its cases in turn. store_ goes along as
  // the list store, from which the page presents the delete alert. If neither case matches, the
  // result and the remembered page are null.
  auto* host = new NavigationStackHost(
      store_, &ImportSourceListFeature::State::path, &ImportSourceListFeature::path::action, listPage,
      [this](StoreView<ImportSourceListPath::State, ImportSourceListPath::Action> element) -> QWidget* {
        QWidget* made = nullptr;
        if (auto folder = element.scopeCase<FolderSourceFeature::State>(&ImportSourceListPath::folder::action))
          made = new FolderSourceView(std::move(*folder), store_);
        else if (auto catalog =
                     element.scopeCase<LightroomCatalogSourceFeature::State>(&ImportSourceListPath::lightroomCatalog::action))
          made = new LightroomCatalogSourceView(std::move(*catalog), store_);
        hosts_->page = made;
        return made;
      },
      this);
  host_ = host;
  layout->addWidget(host);

  // The file chooser of the kind being added (any file when none is).
  auto chooser = [this](std::optional<ImportSourceListFeature::Importing> kind, FileOpenPanelRequest request) {
    // Each call below ties one panel to one kind, and the test on importing keeps the three apart.
    // With importing set to folder the first alone is shown; an empty kind equals an empty
    // importing, which selects the last.
    fileOpenPanel(
        this, store_, [kind](const ImportSourceListFeature::State& s) { return s.isImporting && s.importing == kind; },
        [](bool shown) {
          return ImportSourceListFeature::Action{ImportSourceListFeature::importerPresentationChanged{shown}};
        },
        std::move(request),
        [](std::vector<URL> urls) {
          // One file or folder is imported per choice: the first URL, so the list must hold at
          // least one.
          return ImportSourceListFeature::Action{ImportSourceListFeature::fileImported{urls.front()}};
        });
  };
  chooser(ImportSourceListFeature::Importing::folder,
          {.identifier = "settings:import-sources", .choosesDirectories = true});
  chooser(ImportSourceListFeature::Importing::lightroomCatalog,
          {.identifier = "settings:import-sources", .allowedExtensions = {"lrcat"}});
  chooser(std::nullopt, {.identifier = "settings:import-sources"});

  hosts_->alert = makeAlertHost(store_, &ImportSourceListFeature::State::deleteConfirmation,
                                &ImportSourceListFeature::deleteConfirmation::action, this);
  hosts_->discovery = catalogDiscoverySheet(store_, &ImportSourceListFeature::State::discovery,
                                            &ImportSourceListFeature::discovery::action, this);
  hosts_->sources = store_.observe(listedSources, [this](const IdentifiedArray<ListedSource>&) { showSources(); });
  // The rows do not carry the selection, so a change of it alone needs an observation of its own
  // to refresh the current row and the buttons.
  bindings_.observe(
      store_, this, [](const ImportSourceListFeature::State& s) { return s.selection; },
      [](ImportSourceListView* view, const std::optional<ImportSource::ID>&) { view->showSources(); });
  // Attached to the list's page and not to the whole view, which also hosts the pages pushed over
  // the list.
  attachTask(listPage, store_, ImportSourceListFeature::Action{ImportSourceListFeature::task{}});
}

// The row observation is cancelled first, so no change can call showSources while the view is
// coming down. The alert and the sheet follow while the widget they were attached to still exists.
ImportSourceListView::~ImportSourceListView() {
  hosts_->sources.cancel();
  hosts_->alert.reset();
  hosts_->discovery.reset();
}

QWidget* ImportSourceListView::page() const { return hosts_->page.data(); }

QWidget* ImportSourceListView::alert() const { return hosts_->alert ? hosts_->alert->widget() : nullptr; }

// Answers from the store's selection, not from the list's current row, which may lag behind until
// showSources has run.
std::optional<LocatedImportSource> ImportSourceListView::selectedSource() const {
  const auto& state = store_.state();
  if (!state.selection) return std::nullopt;
  return state.source(*state.selection);
}

// Brings the list in line with the store in one pass. It may run at any change, so each step
// leaves alone what already agrees or is in progress.
void ImportSourceListView::showSources() {
  const auto& state = store_.state();
  const auto rows = listedSources(state);
  // Comes before the loop below, which takes its row count, indexes and elements from the
  // refreshed model.
  model_->setElements(rows);
  addSources_->setVisible(rows.empty());
  addSources_->adjustSize();
  // The button is sized first because its width and height enter here: 100 wide in a viewport of
  // 400, it starts at 150.
  addSources_->move((list_->viewport()->width() - addSources_->width()) / 2,
                    (list_->viewport()->height() - addSources_->height()) / 2);
  // The list shows the store's selection and the row being renamed.
  for (int row = 0; row < model_->rowCount(); ++row) {
    const ListedSource* listed = model_->listed(row);
    const QModelIndex index = model_->index(row);
    if (state.selection == listed->id && list_->currentIndex() != index) list_->setCurrentIndex(index);
    // An open editor is left as it is; otherwise a refresh during a rename would call edit again
    // under the user's typing. A direct call to edit works although the list has no edit triggers.
    if (listed->isRenaming && !list_->isEditing()) list_->edit(index);
  }
  // Removes the highlight but leaves the current index, so currentChanged does not fire and
  // nothing is sent back to the store.
  if (!state.selection) list_->selectionModel()->clearSelection();
  updateButtons();
}

void ImportSourceListView::updateButtons() {
  const auto& state = store_.state();
  const auto selected = selectedSource();
  remove_->setEnabled(selected.has_value());
  // Editing needs a file location; a source without one can still be removed.
  edit_->setEnabled(selected && hasFileLocation(*selected));
  bool hasPhotos = false;
  for (const auto& source : state.sources.get())
    hasPhotos |= std::holds_alternative<Location::PhotosLibrary>(source.location.value);
  // With a photo library among the sources, the menu offers no second one.
  addPhotos_->setEnabled(!hasPhotos);
}

QWidget* ImportSourceListView::watchingLimitedWarning() const { return watchingLimited_; }

void ImportSourceListView::showEvent(QShowEvent* event) {
  // Checked afresh at each showing, which is also where the warning disappears if the limit no
  // longer holds.
  watchingLimited_->setVisible(isLiveWatchingLimited());
  QWidget::showEvent(event);
}

// Builds the menu for a row, or returns null if the row or its source is not there. The menu
// belongs to this view, and the caller just pops it up. Each call replaces the previous menu, so a
// returned pointer must not be kept.
QMenu* ImportSourceListView::contextMenu(int row) {
  const ListedSource* listed = model_->listed(row);
  if (!listed) return nullptr;
  // The row supplies the id and the store the source, so the menu reflects the current state even
  // if the row is older.
  const auto source = store_.state().source(listed->id);
  if (!source) return nullptr;
  // Deleted later, not at once, since the old menu may still be closing or delivering its action.
  if (rowMenu_) rowMenu_->deleteLater();
  rowMenu_ = new QMenu(this);
  // The id is copied into the actions because they fire after this method has returned and its
  // locals are gone.
  const ImportSource::ID id = source->id;
  if (hasFileLocation(*source)) {
    connect(rowMenu_->addAction(QStringLiteral("Edit\u2026")), &QAction::triggered, this,
            [this, id] { store_.send(ImportSourceListFeature::editSourceButtonTapped{id}); });
    connect(rowMenu_->addAction(QStringLiteral("Rename")), &QAction::triggered, this,
            [this, id] { store_.send(ImportSourceListFeature::renameButtonTapped{id}); });
    connect(rowMenu_->addAction(QStringLiteral("Show in File Manager")), &QAction::triggered, this,
            [this, id] { store_.send(ImportSourceListFeature::revealInFileManagerButtonTapped{id}); });
  }
  rowMenu_->addSeparator();
  connect(rowMenu_->addAction(QStringLiteral("Remove ") + QString::fromStdString(source->name)), &QAction::triggered,
          this, [this, source = *source] { store_.send(ImportSourceListFeature::deleteSourceButtonTapped{source}); });
  return rowMenu_;
}

}  // namespace pelora
