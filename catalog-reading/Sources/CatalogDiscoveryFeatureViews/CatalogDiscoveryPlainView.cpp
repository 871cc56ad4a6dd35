/*
 * Shows the discovery feature as one of four stacked pages: the start screen, the progress bar,
 * the empty message or the list of candidates. Data flows one way: bindings observe the store and
 * update the widgets, while clicks send actions and leave the widgets to follow the changed state.
 * The list is rebuilt from its sections, whereas each row's tick has a binding of its own. Widgets
 * belong to their Qt parents, so the raw pointers kept here are only for access.
 */
#include "CatalogDiscoveryFeatureViews/CatalogDiscoveryPlainView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "CatalogDiscoveryFeatureViews/CatalogDiscoveryStyle.h"
#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

namespace Style = CatalogDiscoveryStyle;

namespace {

using Page = CatalogDiscoveryPlainView::Page;

// The searching test has to come before the look at the candidates: the list is also empty during
// a search, and the empty message would appear while the walk still runs.
Page pageOf(const CatalogDiscoveryFeature::State& state) {
  if (!state.search) return Page::search;
  if (state.isSearching()) return Page::searching;
  return state.candidates().empty() ? Page::empty : Page::list;
}

QLabel* label(const QString& text, const QFont& font, QWidget* parent, const char* name = nullptr) {
  auto* label = new QLabel(text, parent);
  label->setFont(font);
  if (name) label->setObjectName(QString::fromLatin1(name));
  return label;
}

QLabel* secondaryLabel(const QString& text, const QFont& font, QWidget* parent, const char* name = nullptr) {
  auto* result = label(text, font, parent, name);
  hierarchicalForegroundStyle(result, HierarchicalLevel::secondary);
  return result;
}

// A page whose content sits centred, padded on every edge.
QWidget* centredPage(QWidget* content, int padding, QWidget* parent) {
  // The two stretches share the spare height equally, which centres the content vertically;
  // across, it takes the full width within the padding.
  auto* page = new QWidget(parent);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(padding, padding, padding, padding);
  layout->addStretch();
  layout->addWidget(content);
  layout->addStretch();
  return page;
}

// The path a row shows: a folder's path without its trailing slash, a
// catalog file's path; none for the photo library.
std::optional<std::string> pathOf(const CatalogSource& source) {
  if (const auto* folder = std::get_if<CatalogSource::Folder>(&source.value)) return folder->url.path();
  if (const auto* catalog = std::get_if<CatalogSource::Lightroom>(&source.value)) return catalog->mapping.url.path();
  return std::nullopt;
}

// A section header: the symbol, then the title, in the secondary level.
class SectionHeader final : public QWidget {
 public:
  SectionHeader(const char* symbol, const QString& title, QWidget* parent) : QWidget(parent), symbol_(symbol) {
    setObjectName(QStringLiteral("sectionHeader"));
    auto* layout = new QHBoxLayout(this);
    // The left margin keeps room for the symbol, which is painted and not part of the layout: the
    // row padding, the symbol's side and a gap of 6.
    layout->setContentsMargins(Style::rowHorizontalPadding + Style::sectionHeaderSymbolSize + 6, 8,
                               Style::rowHorizontalPadding, 2);
    title_ = secondaryLabel(title, Style::sectionHeaderFont(), this, "sectionTitle");
    layout->addWidget(title_);
    layout->addStretch();
  }
  QString title() const { return title_->text(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const int side = Style::sectionHeaderSymbolSize;
    const QRect text = title_->geometry();
    // QRect::center() rounds down to whole pixels, and the 0.5 makes up for it at odd heights. A
    // title at y 8 with height 15 has its centre at 15; a symbol of side 12 then runs from 9.5 to
    // 21.5, centred on 15.5 like the text.
    const QRectF box(Style::rowHorizontalPadding, text.center().y() - side / 2.0 + 0.5, side, side);
    Style::paintSymbol(painter, symbol_, box, styleEnvironment(this).foreground(HierarchicalLevel::secondary));
  }

 private:
  // Kept as a pointer without a copy, so the text must outlive the header; the callers in this
  // view pass string literals.
  const char* symbol_;
  QLabel* title_ = nullptr;
};

// The tick of a row, in the secondary level: an outlined rounded square,
// filled with a check mark when on. It draws the same on light and dark.
class RowCheckBox final : public QCheckBox {
 public:
  explicit RowCheckBox(QWidget* parent) : QCheckBox(parent) {
    setObjectName(QStringLiteral("candidateCheckBox"));
    setFixedSize(16, 16);
  }

 protected:
  // The base class asks the widget style which part is clickable. As the tick is drawn by hand
  // over the whole widget, the whole widget takes the click.
  bool hitButton(const QPoint& point) const override { return rect().contains(point); }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = styleEnvironment(this).foreground(HierarchicalLevel::secondary);
    // The inset leaves a square of 13 by 13 in the fixed 16 by 16 widget, with room for smoothed
    // edges.
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    if (!isChecked()) {
      strokeInside(painter, box, 3, 1, color);
      return;
    }
    painter.fillPath(continuousRoundedRect(box, 3), color);
    // The check mark takes the window's background colour, so it looks cut out of the filled
    // square in light and dark schemes alike.
    QPen pen(palette().color(QPalette::Window), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    QPainterPath check;
    // The points are fractions of the box, so the mark scales with it. In the 13 wide box starting
    // at 1.5 the first point lies at 4.75, 8.26.
    check.moveTo(box.left() + box.width() * 0.25, box.top() + box.height() * 0.52);
    check.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.72);
    check.lineTo(box.left() + box.width() * 0.76, box.top() + box.height() * 0.3);
    painter.drawPath(check);
  }
};

}  // namespace

// -- ElidedLabel -----------------------------------------------------------------

ElidedLabel::ElidedLabel(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
  // With an ignored horizontal policy the label takes whatever width the layout has, so a long
  // path is shortened and can't widen the row. The height stays at the hint.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

// Worked out anew for the current width at each call, so no resize handling is needed. Eliding in
// the middle keeps both the start of the path and the last folder or file name readable.
QString ElidedLabel::shownText() const { return fontMetrics().elidedText(text_, Qt::ElideMiddle, width()); }

QSize ElidedLabel::sizeHint() const {
  return {fontMetrics().horizontalAdvance(text_), fontMetrics().height()};
}

// Width zero lets the label shrink below its text.
QSize ElidedLabel::minimumSizeHint() const { return {0, fontMetrics().height()}; }

// The colour comes from the palette's window text role, so a restyled palette takes effect at the
// next paint.
void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

// -- The start screen and the empty message ---------------------------------

class CatalogDiscoveryPlainView::SearchView final : public QWidget {
 public:
  // The button is left public so that the outer view can keep a pointer to it.
  SearchView(const CatalogDiscoveryStore& store, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("searchView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Style::searchSpacing);
    button = new QPushButton(Style::localized("Search my Computer"), this);
    button->setObjectName(QStringLiteral("searchButton"));
    // In a dialog, push buttons are auto-default, and the Enter key could start a search by
    // accident.
    button->setAutoDefault(false);
    Style::makeProminent(button);
    auto* explanation = secondaryLabel(
        Style::localized(
            "We\u2019ll search your computer and external drives for your Photo Library folder, Lightroom "
            "Classic catalogs, and folders of RAW files. Your files and catalogs never leave your computer."),
        Style::bodyFont(), this, "searchExplanation");
    explanation->setAlignment(Qt::AlignCenter);
    explanation->setWordWrap(true);
    layout->addWidget(button, 0, Qt::AlignHCenter);
    layout->addWidget(explanation);
    // The lambda holds its own copy of the store, so it doesn't rely on the constructor's
    // reference, and the connection ends with this widget.
    QObject::connect(button, &QPushButton::clicked, this, [store] { store.send(CatalogDiscoveryFeature::searchButtonTapped{}); });
  }
  QPushButton* button = nullptr;
};

class CatalogDiscoveryPlainView::EmptyResultsView final : public QWidget {
 public:
  EmptyResultsView(const CatalogDiscoveryStore& store, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("emptyResults"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Style::emptyPadding, Style::emptyPadding, Style::emptyPadding, Style::emptyPadding);
    // Created without text, because the wording depends on the registered sources and is set by
    // the binding below.
    auto* headline = label(QString(), Style::headlineFont(), this, "emptyHeadline");
    auto* message = secondaryLabel(Style::localized("You can add them manually in Settings."), Style::bodyFont(), this,
                                   "emptyMessage");
    for (QLabel* text : {headline, message}) {
      text->setAlignment(Qt::AlignCenter);
      text->setWordWrap(true);
      layout->addWidget(text);
    }
    // With no registered source the headline says that none were found and the hint about Settings
    // shows. With at least one, only new ones are missing, so the headline changes and the hint is
    // hidden.
    bindings_.observe(store, this, [](const CatalogDiscoveryFeature::State& s) { return s.existing.empty(); },
                      [headline, message](QWidget*, bool nothingRegistered) {
                        headline->setText(nothingRegistered ? Style::localized("No sources found")
                                                            : Style::localized("No new sources were found"));
                        message->setVisible(nothingRegistered);
                      });
  }

 private:
  WidgetBindings bindings_;
};

// -- Rows ------------------------------------------------------------------------

CatalogDiscoveryPlainView::CandidateRow::CandidateRow(const DiscoveredSource& candidate, QWidget* parent)
    : QWidget(parent) {
  // A row is filled once from its candidate and observes nothing; a changed candidate is shown by
  // building a new row.
  setObjectName(QStringLiteral("candidateRow"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  name_ = label(QString::fromStdString(candidate.name), Style::bodyFont(), this, "candidateName");
  // Names come from files and folders. With automatic format detection a folder called "<b>x</b>"
  // would be shown as bold text.
  name_->setTextFormat(Qt::PlainText);
  layout->addWidget(name_);
  if (auto path = pathOf(candidate.source)) {
    const QString text = QString::fromStdString(*path);
    path_ = new ElidedLabel(text, this);
    path_->setObjectName(QStringLiteral("candidatePath"));
    path_->setFont(Style::captionFont());
    // The label may show a shortened path, so the tool tip gives the full one.
    path_->setToolTip(text);
    hierarchicalForegroundStyle(path_, HierarchicalLevel::secondary);
    layout->addWidget(path_);
  }
  // Only folders carry a count; for the photo library and the catalogs discoveredSources leaves it
  // absent and the line is omitted.
  if (candidate.rawFileCount) {
    // QLocale writes the number by the user's conventions, so 12345 reads "12,345" in US English.
    const QString count = QLocale().toString(static_cast<qlonglong>(*candidate.rawFileCount));
    count_ = secondaryLabel(Style::localized("Found %1 RAW files").arg(count), Style::captionFont(), this,
                            "candidateCount");
    layout->addWidget(count_);
  }
}

CatalogDiscoveryPlainView::CandidateToggle::CandidateToggle(CatalogDiscoveryStore store, DiscoveredSource candidate,
                                                            QWidget* parent)
    : QWidget(parent), store_(std::move(store)), candidate_(std::move(candidate)) {
  setObjectName(QStringLiteral("candidateToggle"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(Style::rowHorizontalPadding, Style::rowVerticalPadding, Style::rowHorizontalPadding,
                             Style::rowVerticalPadding);
  layout->setSpacing(6);
  checkBox_ = new RowCheckBox(this);
  row_ = new CandidateRow(candidate_, this);
  layout->addWidget(checkBox_, 0, Qt::AlignTop);
  layout->setAlignment(checkBox_, Qt::AlignTop);
  layout->addWidget(row_, 1);
  // Both lambdas below capture this copy of the source, so neither reaches back into the toggle's
  // members.
  const CatalogSource source = candidate_.source;
  // Ties the box both ways: the state decides whether it is ticked, and a click by the user
  // becomes a candidateToggled action with the wanted value.
  bindings_.checked(
      checkBox_, store_, [source](const CatalogDiscoveryFeature::State& s) { return s.isSelected(source); },
      [source](bool isOn) { return CatalogDiscoveryFeature::Action{CatalogDiscoveryFeature::candidateToggled{source, isOn}}; });
}

void CatalogDiscoveryPlainView::CandidateToggle::mousePressEvent(QMouseEvent* event) {
  // Remembers whether this press was with the left button, since the release alone can't tell
  // where the click began. Accepting the event keeps it from travelling on to the parent widget.
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

// The flag is cleared on every release, whatever follows, so one press toggles at most once.
// Pressing on the row and letting go outside it changes nothing. Clicks on the tick itself go to
// the check box and don't pass through here.
void CatalogDiscoveryPlainView::CandidateToggle::mouseReleaseEvent(QMouseEvent* event) {
  // A click anywhere on the row toggles it; the tick follows the state.
  if (std::exchange(pressed_, false) && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    store_.send(CatalogDiscoveryFeature::candidateToggled{candidate_.source, !store_.state().isSelected(candidate_.source)});
  event->accept();
}

// -- The list --------------------------------------------------------------------

CatalogDiscoveryPlainView::CandidateList::CandidateList(CatalogDiscoveryStore store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
  setObjectName(QStringLiteral("candidateList"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Style::listInset, Style::listInset, Style::listInset, Style::listInset);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  // Made without a parent, because setWidget below hands its ownership to the scroll area.
  content_ = new QWidget;
  content_->setAutoFillBackground(false);
  layout_ = new QVBoxLayout(content_);
  layout_->setContentsMargins(0, 4, 0, 4);
  layout_->setSpacing(0);
  scroll_->setWidget(content_);
  // The scroll area fills what it holds; the list paints its own panel.
  content_->setAutoFillBackground(false);
  outer->addWidget(scroll_);
  bindings_.observe(
      store_, this,
      [](const CatalogDiscoveryFeature::State& s) {
        // The selection is deliberately absent from the observed value: ticks reach the rows
        // through their own bindings, so a toggle needs no new rows and the scroll position is
        // left alone.
        return Sections{s.photosLibraryCandidate(), s.folderCandidates(), s.lightroomCandidates()};
      },
      [](CandidateList* list, const Sections& sections) { list->rebuild(sections); });
}

std::vector<QString> CatalogDiscoveryPlainView::CandidateList::sectionTitles() const { return sectionTitles_; }

void CatalogDiscoveryPlainView::CandidateList::setBackgroundHidden(bool hidden) {
  backgroundHidden_ = hidden;
  update();
}

// Empties the layout and fills it again from the sections. Pointers obtained from rows() earlier
// must not be used after this.
void CatalogDiscoveryPlainView::CandidateList::rebuild(const Sections& sections) {
  // takeAt returns null once the layout is empty, which ends the loop. It hands over the item, so
  // that is deleted here; the closing stretch is an item without a widget. The widgets are deleted
  // later, because an event handler of one of them may still be running.
  while (QLayoutItem* item = layout_->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
  rows_.clear();
  sectionTitles_.clear();
  auto addRow = [&](const DiscoveredSource& candidate) {
    auto* toggle = new CandidateToggle(store_, candidate, content_);
    rows_.push_back(toggle);
    layout_->addWidget(toggle);
  };
  auto addSection = [&](const char* symbol, const char* title, const std::vector<DiscoveredSource>& candidates) {
    // A section without candidates gets no header either, so neither the list nor sectionTitles_
    // shows an empty group.
    if (candidates.empty()) return;
    auto* header = new SectionHeader(symbol, Style::localized(title), content_);
    // Taken from the header, so the stored title is the localized text on screen and not the key.
    sectionTitles_.push_back(header->title());
    layout_->addWidget(header);
    for (const auto& candidate : candidates) addRow(candidate);
  };
  // The photo library stands first without a header. Library, folders, catalogs is also the order
  // of selectedCandidates(), so the added sources arrive in the order shown.
  if (sections.library) addRow(*sections.library);
  addSection("folder.fill", "Folders", sections.folders);
  addSection("l.square.fill", "Lightroom Classic Catalogs", sections.catalogs);
  // Takes up the spare height, keeping a short list at the top instead of spreading its rows.
  layout_->addStretch();
}

void CatalogDiscoveryPlainView::CandidateList::paintEvent(QPaintEvent*) {
  if (backgroundHidden_) return;
  // The inset list: a rounded panel a shade off the background.
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const StyleEnvironment environment = styleEnvironment(this);
  // In the dark scheme the panel is the primary foreground at 6 percent opacity, which lifts it
  // slightly off any background; the light scheme replaces this with the opaque base colour.
  QColor fill = environment.foreground(HierarchicalLevel::primary);
  fill.setAlphaF(0.06f);
  if (environment.colorScheme == ColorScheme::light) fill = palette().color(QPalette::Base);
  // The scroll area is a direct child, so its geometry is already in this widget's coordinates and
  // the panel lies exactly behind it, inside the inset.
  painter.fillPath(continuousRoundedRect(QRectF(scroll_->geometry()), Style::listCornerRadius), fill);
}

// -- The plain view --------------------------------------------------------------

CatalogDiscoveryPlainView::CatalogDiscoveryPlainView(CatalogDiscoveryStore store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
  setObjectName(QStringLiteral("catalogDiscoveryPlainView"));
  pages_ = new QStackedLayout(this);

  auto* search = new SearchView(store_, this);
  searchButton_ = search->button;
  pages_->addWidget(centredPage(search, Style::pagePadding, this));

  auto* progress = new QWidget(this);
  progress->setObjectName(QStringLiteral("searchingView"));
  auto* progressLayout = new QVBoxLayout(progress);
  progressLayout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QProgressBar(progress);
  // An equal minimum and maximum of zero makes Qt show a busy indicator, as the walk reports no
  // progress that could fill a bar.
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setFixedSize(60, 6);
  progressLayout->addWidget(bar, 0, Qt::AlignHCenter);
  auto* searching = secondaryLabel(Style::localized("Searching"), Style::captionFont(), progress, "searchingLabel");
  progressLayout->addWidget(searching, 0, Qt::AlignHCenter);
  progressLayout->setSpacing(6);
  pages_->addWidget(centredPage(progress, Style::pagePadding, this));

  // The pages must be added in the order of the Page values, since showPage uses the value as the
  // index: search, searching, empty, list.
  pages_->addWidget(centredPage(new EmptyResultsView(store_, this), Style::pagePadding, this));

  list_ = new CandidateList(store_, this);
  // Added without the centring wrapper, so the list fills the whole view and scrolls inside it.
  pages_->addWidget(list_);

  // Bound last, when all four pages exist, so that a page can be selected as soon as the binding
  // reports one.
  bindings_.observe(store_, this, pageOf, [](CatalogDiscoveryPlainView* view, Page page) { view->showPage(page); });
}

// Each page stays alive while another is shown, so switching only changes the visible index and
// keeps the widgets and their bindings.
void CatalogDiscoveryPlainView::showPage(Page page) {
  page_ = page;
  pages_->setCurrentIndex(static_cast<int>(page));
}

std::vector<CatalogDiscoveryPlainView::CandidateToggle*> CatalogDiscoveryPlainView::rows() const {
  return list_->rows();
}

void CatalogDiscoveryPlainView::setListBackgroundHidden(bool hidden) { list_->setBackgroundHidden(hidden); }

}  // namespace pelora
