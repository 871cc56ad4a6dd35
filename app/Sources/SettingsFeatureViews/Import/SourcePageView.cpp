/*
 * Lays out the page that the source editors share and turns its widgets' signals into the
 * callbacks a subclass passes in. The page keeps no source state of its own: a subclass pushes
 * name, location and status in through the show methods whenever its store changes. Further
 * sections go between the first one and the form's closing stretch. The delete alert is driven by
 * the list's store, not by the subclass's.
 */
#include "SettingsFeatureViews/Import/SourcePageView.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cstdlib>

#include "PeloraStyles/StyleEnvironment.h"
#include "SettingsFeatureViews/SettingsStyles.h"
#include "SettingsFeatureViews/WarningLabel.h"

namespace pelora {

namespace {

using L = ImportSourceListFeature;

// Shortens a path inside the home folder: with HOME=/home/u, "/home/u/Pictures" becomes
// "~/Pictures" and "/home/u" becomes "~". The match must end at a slash or at the path's end, so
// "/home/user2" stays whole. A missing HOME, or one of a single character such as "/", shortens
// nothing.
std::string abbreviatingHome(const std::string& path) {
  const char* homeVariable = std::getenv("HOME");
  const std::string home = homeVariable ? homeVariable : "";
  if (home.size() > 1 && path.compare(0, home.size(), home) == 0 &&
      (path.size() == home.size() || path[home.size()] == '/'))
    return "~" + path.substr(home.size());
  return path;
}

// A label whose one line keeps the text's start and end, eliding its middle.
class MiddleElidedLabel final : public QLabel {
 public:
  using QLabel::QLabel;
  void setFullText(const QString& text) {
    // The whole text is kept because the label's own text is the elided one; eliding that again
    // after a widening could not bring the middle back.
    full_ = text;
    setToolTip(text);
    elide();
  }
  // QLabel would ask for the width of its text, and a long path would then keep the page from
  // narrowing.
  QSize minimumSizeHint() const override { return QSize(40, QLabel::minimumSizeHint().height()); }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    elide();
  }

 private:
  void elide() { setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, std::max(width(), 40))); }
  QString full_;
};

}  // namespace

SourcePageView::SourcePageView(ImportSourceListStore listStore, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)) {
  applySettingsStyle(this);
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  auto* bar = new ToolbarBackgroundStyle(this);
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(20, 6, 20, 6);
  barLayout->addStretch();
  remove_ = new QPushButton(bar);
  remove_->setIcon(settingsSymbolIcon("trash"));
  barLayout->addWidget(remove_);
  connect(remove_, &QPushButton::clicked, this, [this] {
    if (callbacks_.remove) callbacks_.remove();
  });
  page->addWidget(bar);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  scroll->setWidget(content);
  form_ = new QVBoxLayout(content);
  form_->setContentsMargins(20, 20, 20, 20);
  form_->setSpacing(12);
  auto* section = new SettingsFormSection({}, content);
  name_ = new QLineEdit(section);
  name_->setPlaceholderText(QString());
  auto* nameLabel = new QLabel(QStringLiteral("Name"));
  section->addRow(labeledRow(nameLabel, name_, true));
  // textEdited fires for the user's typing but not for setText, so showName does not send a name
  // back to the store it came from.
  connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (callbacks_.nameChanged) callbacks_.nameChanged(text.toStdString());
  });

  locationColumn_ = new QWidget;
  auto* column = new QVBoxLayout(locationColumn_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  auto* location = new MiddleElidedLabel(locationColumn_);
  location->setTextFormat(Qt::PlainText);
  location_ = location;
  column->addWidget(location_);
  warning_ = new WarningLabel("", locationColumn_);
  warning_->hide();
  column->addWidget(warning_);
  // The whole column, blank space included, takes the secondary click.
  locationColumn_->setContextMenuPolicy(Qt::DefaultContextMenu);
  // The context menu event reaches this page through eventFilter, so the column needs no subclass.
  locationColumn_->installEventFilter(this);
  choose_ = new QPushButton(QStringLiteral("Choose\u2026"));
  connect(choose_, &QPushButton::clicked, this, [this] {
    if (callbacks_.choose) callbacks_.choose();
  });
  section->addRow(labeledRow(locationColumn_, choose_, false));
  form_->addWidget(section);
  // Must stay the form's last item: addSection counts on it.
  form_->addStretch(1);

  page->addWidget(scroll, 1);
  alertHost_ = makeAlertHost(listStore, &L::State::deleteConfirmation, &L::deleteConfirmation::action, this);
}

// Runs before the members and the child widgets are destroyed, so the alert's host goes while the
// page it is attached to still stands.
SourcePageView::~SourcePageView() { alertHost_.reset(); }

QWidget* SourcePageView::alert() const { return alertHost_ ? alertHost_->widget() : nullptr; }

// With the first section and the stretch the count is 2, so a new section lands at index 1, and
// the next one at 2, below it.
void SourcePageView::addSection(QWidget* section) { form_->insertWidget(form_->count() - 1, section); }

// Takes the section out of the layout and no more: it remains a child of the form, and the caller
// hides and deletes it.
void SourcePageView::removeSection(QWidget* section) { form_->removeWidget(section); }

void SourcePageView::showName(const std::string& name) {
  const QString text = QString::fromStdString(name);
  // setText moves the cursor to the end. While the user types mid-word, the store's echo of the
  // same name must therefore leave the field alone.
  if (name_->text() != text) name_->setText(text);
  const QString remove = QStringLiteral("Remove ") + text;
  remove_->setText(remove);
  remove_->setToolTip(remove);
}

void SourcePageView::showLocation(const std::string& path) {
  locationText_ = abbreviatingHome(path);
  // The constructor stores a MiddleElidedLabel in location_, which the header knows as a plain
  // QLabel.
  static_cast<MiddleElidedLabel*>(location_)->setFullText(QString::fromStdString(locationText_));
}

void SourcePageView::showStatus(const PathBindingStatus& status) {
  const auto message = status.locationMessage();
  warning_->setVisible(message.has_value());
  warning_->setText(message.value_or(""));
}

void SourcePageView::openLocationMenu(const QPoint& globalPosition) {
  auto* menu = new QMenu(this);
  // Each opening creates a new menu, which deletes itself on closing instead of piling up under
  // the page.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  connect(menu->addAction(QStringLiteral("Show in File Manager")), &QAction::triggered, this, [this] {
    if (callbacks_.revealInFileManager) callbacks_.revealInFileManager();
  });
  menu->popup(globalPosition);
}

bool SourcePageView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == locationColumn_ && event->type() == QEvent::ContextMenu) {
    openLocationMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
    // Consumes the event, so the secondary click opens no further menu in a parent.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace pelora
