/*
 * Builds the destination list of the transfer form and the destination row of the preset form. The
 * list observes the store's root URLs and, on a change, throws its lines away and builds new ones,
 * or a single hint when there are none. Each line holds its own root and store view, so its
 * context menu can send the reveal action without going through the list. The row is filled once
 * from its constructor arguments and reports a click on its remove button through the callback it
 * was given.
 */
#include "TransferFeatureViews/DestinationPickerView.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include "ByteCountFormatting/ByteCountFormatting.h"
#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "TransferFeatureViews/TransferWidgets.h"

namespace pelora {

namespace {


// A destination line with its own "Show in File Manager", which carries its root.
class DestinationLine final : public QWidget {
 public:
  DestinationLine(const RootURL& root, DestinationPickerView::View view, QWidget* parent)
      : QWidget(parent), root_(root), view_(std::move(view)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto texts = DestinationPickerFeature::labelTexts(root);
    label_ = new TargetLabel(drawFolderSymbol, QString::fromStdString(texts.name), QString::fromStdString(texts.path),
                             this);
    layout->addWidget(label_);
  }
  TargetLabel* label() const { return label_; }

 protected:
  // The menu lives on the stack: exec blocks until it closes, so its action is still alive when
  // triggered fires. The action is only sent to the store; the reducer does the revealing.
  void contextMenuEvent(QContextMenuEvent* event) override {
    QMenu menu;
    auto* reveal = menu.addAction(tr("Show in File Manager"));
    connect(reveal, &QAction::triggered, this, [this] { view_.send(DestinationPickerFeature::revealInFileManagerButtonTapped{root_}); });
    menu.exec(event->globalPos());
  }

 private:
  RootURL root_;
  DestinationPickerView::View view_;
  TargetLabel* label_;
};

// One line whose text is cut at its head, so the end of a path stays.
class HeadElidedLabel final : public QLabel {
 public:
  explicit HeadElidedLabel(QWidget* parent) : QLabel(parent) {}
  // A QLabel's own minimum width follows its text, so a long path would keep the row from
  // shrinking. A minimum of 40 lets the layout squeeze the label, and paintEvent cuts the text to
  // what is left.
  QSize minimumSizeHint() const override { return {40, QLabel::minimumSizeHint().height()}; }

 protected:
  // Replaces QLabel's painting altogether. Only the drawn string is shortened, so text() still
  // returns the whole path, and the cut is worked out afresh for the current width at each paint.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(styleEnvironment(this).foreground(HierarchicalLevel::secondary));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideLeft, width()));
  }
};

}  // namespace

DestinationPickerView::DestinationPickerView(View view, QWidget* parent) : QWidget(parent), view_(std::move(view)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* section = new PlainSection(this);
  layout->addWidget(section);
  section->addHeaderText(tr("Copy to Destination"));
  box_ = new GroupedBox;
  section->addContent(box_);
  // Only the URLs are selected, as they are all that rebuild needs. It fills box_, so the box has
  // to exist before the observation is set up.
  bindings_.observe(view_, this, [](const DestinationPickerFeature::State& s) { return s.urls; },
                    [](DestinationPickerView* self, const std::vector<RootURL>& urls) { self->rebuild(urls); });
}

// The hint shown for an empty list is a TargetLabel placed directly in the box, so it is returned
// as well: no destinations give one label, not none. The pointers are valid only until the next
// rebuild, which deletes the widgets.
std::vector<TargetLabel*> DestinationPickerView::lines() const {
  std::vector<TargetLabel*> labels;
  for (int i = 0; i < box_->contentLayout()->count(); ++i) {
    auto* widget = box_->contentLayout()->itemAt(i)->widget();
    if (auto* line = dynamic_cast<DestinationLine*>(widget))
      labels.push_back(line->label());
    else if (auto* label = dynamic_cast<TargetLabel*>(widget))
      labels.push_back(label);
  }
  return labels;
}

void DestinationPickerView::rebuild(const std::vector<RootURL>& urls) {
  auto* layout = box_->contentLayout();
  // takeAt passes the item to the caller, and deleting a layout item does not delete its widget,
  // so both are deleted here. Index 0 is right each time because the remaining items move up,
  // until a null item ends the loop.
  while (auto* item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  if (urls.empty()) {
    layout->addWidget(new TargetLabel(drawQuestionFolderSymbol, tr("No destinations "),
                                      tr("Edit the preset to add folders."), box_));
    return;
  }
  for (const auto& root : urls) layout->addWidget(new DestinationLine(root, view_, box_));
}

// Gives nothing both for an unknown volume and for a volume that does not tell its room; the row
// then leaves out the bullet too.
std::optional<std::string> DestinationRowView::freeSpaceText(const std::optional<DestinationVolume>& volume) {
  if (!volume) return std::nullopt;
  auto bytes = volume->available();
  if (!bytes) return std::nullopt;
  return formatByteCount(*bytes) + " free";
}

// Without volume information the row counts as not external and shows the internal drive symbol.
DestinationRowView::DestinationRowView(URL url, std::optional<DestinationVolume> volume,
                                       std::function<void()> removeButtonTapped, QWidget* parent)
    : QWidget(parent), isExternal_(volume && volume->isRemovable), free_(freeSpaceText(volume)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  struct DriveIcon : QWidget {
    SymbolDrawing drawing;
    DriveIcon(SymbolDrawing d, QWidget* p) : QWidget(p), drawing(d) { setFixedSize(30, 22); }
    void paintEvent(QPaintEvent*) override {
      QPainter painter(this);
      painter.setRenderHint(QPainter::Antialiasing);
      // The 22-wide symbol starts at 4 in a widget 30 wide, which leaves 4 on each side. The
      // colour is looked up at each paint, not stored.
      paintSymbolDrawing(painter, drawing, QRectF(4, 0, 22, 22),
                         styleEnvironment(this).foreground(HierarchicalLevel::secondary), 1.2, SymbolLayer::ownLayer);
    }
  };
  layout->addWidget(new DriveIcon(isExternal_ ? drawExternalDriveSymbol : drawInternalDriveSymbol, this));
  auto* texts = new QWidget(this);
  auto* column = new QVBoxLayout(texts);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  column->addWidget(new QLabel(QString::fromStdString(url.lastPathComponent()), texts));
  path_ = QString::fromStdString(url.fileSystemPath());
  auto* detail = new QWidget(texts);
  auto* line = new QHBoxLayout(detail);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(5);
  // Set on the container because child widgets inherit their parent's font, so the free space, the
  // bullet and the path share one size.
  detail->setFont(systemFont(10));
  environment::setForegroundStyles(detail, HierarchicalLevel::secondary, HierarchicalLevel::secondary);
  if (free_) {
    line->addWidget(new QLabel(QString::fromStdString(*free_), detail));
    line->addWidget(new QLabel(QStringLiteral("\u2022"), detail));
  }
  detail_ = new HeadElidedLabel(detail);
  detail_->setText(path_);
  // The stretch gives the path the width left over by the free space text, and the path is the
  // part that gets cut when room is short.
  line->addWidget(detail_, 1);
  column->addWidget(detail);
  layout->addWidget(texts, 1);
  remove_ = new SymbolButton(drawXmarkSymbol, this);
  layout->addWidget(remove_);
  // The callback is moved into the connection and may be empty, in which case a click does
  // nothing.
  connect(remove_, &QToolButton::clicked, this, [removeButtonTapped = std::move(removeButtonTapped)] {
    if (removeButtonTapped) removeButtonTapped();
  });
}

// Joins the parts with the whole path, however much of it is cut on screen: "<size> free •
// /Volumes/Card", or just the path when the free space is unknown.
QString DestinationRowView::detailText() const {
  return (free_ ? QString::fromStdString(*free_) + QStringLiteral(" \u2022 ") : QString()) + path_;
}

}  // namespace pelora
