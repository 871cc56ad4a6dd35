/*
 * Builds the widgets common to the preset panes: a list page of clickable rows, and a page that
 * holds one preset's editor. Both pages get their bar and scrolled form from the same two helpers,
 * and both forms end in a stretch that later insertions go in front of. No store is used here: a
 * row reports through its onOpen and onRemove callbacks, while a derived view supplies the rows,
 * the stack's host and the editor. The list page starts without a parent, so the pane stays empty
 * until setStackHost gives it the widget that shows the page.
 */
#include "SettingsFeatureViews/PresetListView.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "PeloraStyles/StyleEnvironment.h"
#include "SettingsFeatureViews/SettingsStyles.h"

namespace pelora {

namespace {

QLabel* presetListLabel(const QString& text, QWidget* parent, HierarchicalLevel level = HierarchicalLevel::primary) {
  auto* label = new QLabel(text, parent);
  // Preset names are the user's text; as plain text, a name such as "<b>A</b>" shows its brackets
  // instead of turning bold.
  label->setTextFormat(Qt::PlainText);
  if (level != HierarchicalLevel::primary) hierarchicalForegroundStyle(label, level);
  return label;
}

// A page's top bar with its buttons at the trailing edge.
QHBoxLayout* addPageBar(QWidget* page, QVBoxLayout* pageLayout) {
  auto* bar = new ToolbarBackgroundStyle(page);
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(20, 6, 20, 6);
  barLayout->addStretch();
  pageLayout->addWidget(bar);
  return barLayout;
}

// The page's scrolled form, its contents 20 points in from every side.
QVBoxLayout* addPageForm(QWidget* page, QVBoxLayout* pageLayout, QWidget** form) {
  auto* scroll = new QScrollArea(page);
  scroll->setFrameShape(QFrame::NoFrame);
  // The form follows the viewport's size. Without this it would keep its own width, and neither
  // wrapped text nor the closing stretch would adapt to the window.
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  *form = new QWidget;
  (*form)->setAutoFillBackground(false);
  scroll->setWidget(*form);
  auto* formLayout = new QVBoxLayout(*form);
  formLayout->setContentsMargins(20, 20, 20, 20);
  // Stretch 1 gives the scroll area the height the bar above leaves over.
  pageLayout->addWidget(scroll, 1);
  return formLayout;
}

}  // namespace

PresetListRow::PresetListRow(const QString& name, const QIcon& symbol, const std::optional<QString>& summary,
                             QWidget* parent)
    : QWidget(parent) {
  setCursor(Qt::PointingHandCursor);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 4, 0, 4);
  layout->setSpacing(12);
  // The symbol and the name, 5 apart as an icon and its title are.
  auto* label = new QHBoxLayout;
  label->setSpacing(5);
  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("presetSymbol"));
  icon->setPixmap(symbol.pixmap(14, 14));
  label->addWidget(icon, 0, Qt::AlignVCenter);
  name_ = presetListLabel(name, this);
  label->addWidget(name_, 1);
  layout->addLayout(label, 1);
  // Without a summary no label is made and summary_ stays null, so callers of summaryLabel() have
  // to check it.
  if (summary) {
    summary_ = presetListLabel(*summary, this, HierarchicalLevel::secondary);
    QFont small = summary_->font();
    small.setPixelSize(11);
    summary_->setFont(small);
    layout->addWidget(summary_, 0, Qt::AlignRight | Qt::AlignVCenter);
  }
  menu_ = new QMenu(this);
  QAction* remove = menu_->addAction(settingsSymbolIcon("trash"), QStringLiteral("Remove ") + name);
  remove->setProperty("entryRole", QStringLiteral("destructive"));
  // onRemove is read when the entry is chosen, not now, so it can be assigned after construction;
  // while it is empty the entry does nothing.
  connect(remove, &QAction::triggered, this, [this] {
    if (onRemove) onRemove();
  });
}

void PresetListRow::mouseReleaseEvent(QMouseEvent* event) {
  // Opens on release, and only inside the row, so dragging off it before letting go cancels the
  // click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onOpen) onOpen();
}

// popup() returns at once; the menu outlives this call because it is a child of the row.
void PresetListRow::contextMenuEvent(QContextMenuEvent* event) { menu_->popup(event->globalPos()); }

PresetListPane::PresetListPane(const char* objectName, const PresetPaneTexts& texts, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QString::fromLatin1(objectName));
  applySettingsStyle(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  // The list page: "New Preset" in its bar, then the presets.
  listPage_ = new QWidget;
  applySettingsStyle(listPage_);
  auto* pageLayout = new QVBoxLayout(listPage_);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  pageLayout->setSpacing(0);
  newPreset_ = new QPushButton(QStringLiteral("New Preset"), listPage_);
  addPageBar(listPage_, pageLayout)->addWidget(newPreset_);

  formLayout_ = addPageForm(listPage_, pageLayout, &form_);
  formLayout_->setSpacing(6);
  QLabel* title = presetListLabel(texts.title, form_);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  formLayout_->addWidget(title);
  QLabel* description = presetListLabel(texts.description, form_, HierarchicalLevel::secondary);
  description->setWordWrap(true);
  formLayout_->addWidget(description);
  // The section holds both the preset rows and the placeholder, so hiding or showing the
  // placeholder is enough to switch between them.
  section_ = new SettingsFormSection({}, form_);
  formLayout_->addWidget(section_);
  formLayout_->addStretch(1);
  placeholder_ = presetListLabel(QStringLiteral("No Presets"), section_->group(), HierarchicalLevel::secondary);
  placeholder_->setAlignment(Qt::AlignCenter);
  placeholder_->setMinimumHeight(60);
  section_->addRow(placeholder_);
}

void PresetListPane::setStackHost(QWidget* host) {
  host_ = host;
  // The layout makes the host a child of the pane. Meant for one call: a second host would be
  // added below the first, not replace it.
  layout()->addWidget(host);
}

void PresetListPane::addBelowList(QWidget* widget, int spacing) {
  // Before the closing stretch, which keeps the list at the top.
  const int end = formLayout_->count() - 1;
  // With title, description, section and stretch the count is 4, so end is 3: the spacing goes to
  // 3, the widget to 4, and the stretch moves to 5. Widgets from repeated calls therefore follow
  // in call order.
  formLayout_->insertSpacing(end, spacing);
  formLayout_->insertWidget(end + 1, widget);
}

void PresetListPane::replaceRows(std::size_t count,
                                 const std::function<PresetListRow*(std::size_t, QWidget* section)>& makeRow) {
  // The change that leads here can start in a row's own click or menu, so the old rows are deleted
  // later, from the event loop. They are hidden first so that they don't show beside the new ones
  // until then.
  for (PresetListRow* row : rows_) {
    row->hide();
    row->deleteLater();
  }
  rows_.clear();
  placeholder_->setVisible(count == 0);
  for (std::size_t i = 0; i < count; ++i) {
    PresetListRow* row = makeRow(i, section_->group());
    section_->addRow(row);
    // A widget made under a parent that is already visible starts hidden.
    row->show();
    rows_.push_back(row);
  }
}

PresetPage::PresetPage(const char* objectName, QWidget* parent) : QWidget(parent) {
  setObjectName(QString::fromLatin1(objectName));
  applySettingsStyle(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The page's bar: the preset's removal, which the pane confirms first.
  remove_ = new QPushButton(this);
  remove_->setIcon(settingsSymbolIcon("trash"));
  addPageBar(this, layout)->addWidget(remove_);
  formLayout_ = addPageForm(this, layout, &form_);
  formLayout_->addStretch(1);
}

// The last item is the stretch: with an editor and the stretch the count is 2, and the widget goes
// in at 1, between them.
void PresetPage::addToForm(QWidget* widget) { formLayout_->insertWidget(formLayout_->count() - 1, widget); }

void PresetPage::insertEditor(QWidget* editor) {
  // Index 0 keeps the editor first even when addToForm ran before it.
  formLayout_->insertWidget(0, editor);
  // On a page not yet visible the editor appears together with the page.
  if (isVisible()) editor->show();
}

void PresetPage::showRemovedName(const std::string& name) {
  const QString text = QStringLiteral("Remove ") + QString::fromStdString(name);
  remove_->setText(text);
  remove_->setToolTip(text);
}

}  // namespace pelora
