/*
 * A tool button that shows the open project's name with a chevron and opens the projects menu. Two
 * observers feed it from the store: one caches the name and asks for layout and repaint, the other
 * rebuilds the menu. Menu choices go back to the store as actions, and renaming runs through a
 * text field alert bound to the same state. Measuring and painting both break the name with
 * lines(), so the height given by heightForWidth() fits what paintEvent() draws.
 */
#include "ProjectFeatureViews/Sidebar/ProjectsSidebarView.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include "DialogHelpers/TextFieldAlert.h"
#include "PeloraStyles/Drawing.h"
#include "ProjectFeatureViews/ProjectStyle.h"
#include "FeatureStoreQt/WidgetBindings.h"

namespace pelora {

namespace {

namespace Style = ProjectStyle;

// Drawn as grey bars, so it reads as a name without being one.
const QString kPlaceholderName = QStringLiteral("My Project Name");
// lines() wraps all but the last of these and puts the whole remainder on the last.
constexpr int kMaximumLines = 2;

// The part of the state the menu is built from, gathered into one comparable value.
struct MenuContent {
  bool hasLocation = false;
  std::vector<CatalogProject> recentProjects;
  bool operator==(const MenuContent&) const = default;
};

}  // namespace

ProjectsSidebarView::ProjectsSidebarView(View store, QWidget* parent)
    : QToolButton(parent), store_(std::move(store)), menu_(new QMenu(this)) {
  using F = ProjectsSidebarFeature;
  setObjectName("ProjectsSidebarView");
  setAutoRaise(true);
  setFocusPolicy(Qt::NoFocus);
  setPopupMode(QToolButton::InstantPopup);
  setMenu(menu_);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Without this flag a layout would not ask heightForWidth(), and a name that wraps would not get
  // its second line.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);

  bindings_.observe(
      store_, this,
      [](const F::State& s) -> std::optional<std::string> {
        // No open project gives nullopt, which stays distinct from a project whose name is empty:
        // only nullopt draws the placeholder bars.
        if (auto location = s.openedProject.get()) return location->displayName();
        return std::nullopt;
      },
      [](ProjectsSidebarView* view, const std::optional<std::string>& name) {
        view->name_ = name ? std::optional<QString>(QString::fromStdString(*name)) : std::nullopt;
        view->setAccessibleName(view->name_.value_or(kPlaceholderName));
        // A new name can change both the preferred width and the number of lines, so the layout
        // has to measure again; update() alone would only repaint.
        view->updateGeometry();
        view->update();
      });

  // Holds its own copy of the store view, so the menu's handlers don't capture the widget.
  auto send = [store = store_](F::Action action) { store.send(std::move(action)); };
  bindings_.observe(
      store_, menu_,
      [](const F::State& s) { return MenuContent{s.openedProject.get().has_value(), s.recentProjects.get()}; },
      [send](QMenu* menu, const MenuContent& content) {
        // Deletes the actions the menu owns, and their connections with them, so a rebuild leaves
        // no old entries or handlers behind.
        menu->clear();
        if (content.hasLocation) {
          QObject::connect(menu->addAction(QStringLiteral("Show in File Manager")), &QAction::triggered, menu,
                           [send] { send(F::revealInFileManagerButtonTapped{}); });
          QObject::connect(menu->addAction(QStringLiteral("Rename\u2026")), &QAction::triggered, menu,
                           [send] { send(F::renameProjectButtonTapped{}); });
        } else {
          QObject::connect(menu->addAction(QStringLiteral("Save Project\u2026")), &QAction::triggered, menu,
                           [send] { send(F::saveProjectButtonTapped{}); });
        }
        if (content.recentProjects.empty()) {
          menu->addSeparator();
        } else {
          // A section is a separator with a title, so the entries above are set off in both
          // branches.
          menu->addSection(QStringLiteral("Recent Projects"));
          for (const CatalogProject& project : content.recentProjects) {
            // A name's own ampersands doubled: the menu reads one as the
            // mark of a shortcut letter and would not draw it.
            QAction* item =
                menu->addAction(menuEntryText(project.metadata.displayName));
            // The id is copied into the handler, since `content` is only a reference for the
            // length of this call and the click comes later.
            QObject::connect(item, &QAction::triggered, menu,
                             [send, id = project.id] { send(F::recentProjectButtonTapped{id}); });
          }
        }
        QObject::connect(menu->addAction(QStringLiteral("All Projects")), &QAction::triggered, menu,
                         [send] { send(F::recentProjectsButtonTapped{}); });
        menu->addSeparator();
        QObject::connect(menu->addAction(QStringLiteral("New Project")), &QAction::triggered, menu,
                         [send] { send(F::newProjectButtonTapped{}); });
      });

  // The action passed along sets `renaming` to an empty optional, which ends the renaming state.
  // Confirming sends the text typed in the field, while the state's name only fills it at the
  // start.
  textFieldAlert<F::RenamingState>(
      this, store_, [](const F::State& s) { return s.renaming; },
      F::Action{F::binding{BindingAction<F::State>::set(&F::State::renaming, std::optional<F::RenamingState>())}},
      TextFieldAlert<F::RenamingState>{
          .title = [](const F::RenamingState&) { return std::string("Rename Project"); },
          .message = std::string("This renames the project on disk. Pelora will update to match."),
          .messageFor = [](const F::RenamingState& r) { return r.refusal; },
          .confirmTitle = [](const F::RenamingState&) { return std::string("Rename"); },
          .initialText = [](const F::RenamingState& r) { return r.name; },
          .onConfirm = [send](const F::RenamingState&,
                              const std::string& text) { send(F::renameConfirmationButtonTapped{text}); }});
}

qreal ProjectsSidebarView::chevronWidth() const { return symbolSize(Style::chevronFont()).width(); }

// What the spacing and the chevron leave for the name. With a chevron 9 wide, a width of 200
// leaves 181; a width of 10 would give -9 and is raised to 1, so line breaking never gets a
// negative width.
qreal ProjectsSidebarView::nameWidth(qreal width) const {
  return std::max<qreal>(1, width - Style::kMenuLabelSpacing - chevronWidth());
}

// Breaks the name, or the placeholder, for a text width. If "Summer Trip" fills the first line of
// "Summer Trip Final Selects", the second gets "Final Selects", with its middle elided if that is
// still too wide.
QStringList ProjectsSidebarView::lines(qreal width) const {
  const QString text = name_.value_or(kPlaceholderName);
  const QFont font = Style::projectNameFont();
  QTextLayout layout(text, font);
  QTextOption option;
  // A single word wider than the line is broken inside, not left to run under the chevron.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  QStringList result;
  layout.beginLayout();
  while (result.size() < kMaximumLines - 1) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    // Trimmed because the space at the break would otherwise count as part of the line.
    result << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  int consumed = 0;
  // Ends up just past the last line laid out; it stays 0 if there was none, and then the whole
  // text counts as the rest.
  for (int i = 0; i < layout.lineCount(); ++i) consumed = layout.lineAt(i).textStart() + layout.lineAt(i).textLength();
  layout.endLayout();
  // What is left goes on the last line, cut in the middle when too long.
  const QString rest = text.mid(consumed).trimmed();
  if (!rest.isEmpty()) result << QFontMetricsF(font).elidedText(rest, Qt::ElideMiddle, width);
  return result;
}

QStringList ProjectsSidebarView::nameLines() const { return lines(nameWidth(width())); }

int ProjectsSidebarView::heightForWidth(int width) const {
  // At least one line, so the button keeps its height even if lines() returns nothing.
  const int count = std::max<int>(1, int(lines(nameWidth(width)).size()));
  return int(std::ceil(QFontMetricsF(Style::projectNameFont()).lineSpacing() * count));
}

QSize ProjectsSidebarView::sizeHint() const {
  const QFontMetricsF metrics(Style::projectNameFont());
  const qreal name = metrics.horizontalAdvance(name_.value_or(kPlaceholderName));
  // Wide enough for the whole name on one line. Rounding up matters: 120.3 + 10 + 9 gives 140,
  // which leaves 121 for the name, where 139 would leave 120 and force a break.
  const int width = int(std::ceil(name + Style::kMenuLabelSpacing + chevronWidth()));
  return {width, heightForWidth(width)};
}

QSize ProjectsSidebarView::minimumSizeHint() const {
  // Keeps 20 pixels for the name. The height is measured at a width of 60, so a long name already
  // claims two lines here.
  return {int(std::ceil(Style::kMenuLabelSpacing + chevronWidth() + 20)), heightForWidth(60)};
}

// Draws everything itself without calling the base class, so none of QToolButton's own frame or
// menu arrow appears.
void ProjectsSidebarView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QFont font = Style::projectNameFont();
  const QFontMetricsF metrics(font);
  const QRectF frame = rect();
  const QColor primary = palette().color(QPalette::WindowText);
  QColor secondary = primary;
  secondary.setAlphaF(primary.alphaF() * 0.55);

  const QStringList shown = nameLines();
  const qreal textHeight = metrics.lineSpacing() * shown.size();
  // Centres the block of lines as a whole, so one line sits in the middle and two spread evenly
  // around it.
  qreal y = frame.center().y() - textHeight / 2;
  painter.setFont(font);
  for (const QString& line : shown) {
    const QRectF lineRect(0, y, nameWidth(frame.width()), metrics.lineSpacing());
    if (name_) {
      painter.setPen(primary);
      painter.drawText(lineRect, Qt::AlignLeft | Qt::AlignVCenter, line);
    } else {
      // Redacted: one rounded bar per word, where the word would stand.
      qreal x = lineRect.left();
      // Empty parts are skipped, so a double space doesn't produce a bar of zero width.
      for (const QString& word : line.split(' ', Qt::SkipEmptyParts)) {
        const qreal w = metrics.horizontalAdvance(word);
        // The bar is 1.4 x-heights tall around the line's middle: an x-height of 6 gives 8.4, and
        // half of that as the radius makes the ends round.
        const QRectF bar(x, lineRect.center().y() - metrics.xHeight() * 0.7, w, metrics.xHeight() * 1.4);
        QColor fill = secondary;
        // On top of the 0.55 of `secondary`, this leaves an opaque text colour at 0.33.
        fill.setAlphaF(fill.alphaF() * 0.6);
        painter.fillPath(continuousRoundedRect(bar, bar.height() / 2), fill);
        x += w + metrics.horizontalAdvance(' ');
      }
    }
    y += metrics.lineSpacing();
  }

  const qreal chevron = chevronWidth();
  // A frame 200 wide and a chevron 9 wide put the box from 190 to 199, one pixel in from the edge.
  const QRectF chevronBox(frame.right() - chevron + Style::kChevronOffsetX, frame.center().y() - chevron / 2, chevron,
                          chevron);
  // The table names no theme icon for this symbol, so it takes `secondary` without asking for
  // monochrome.
  Style::paintSymbol(painter, "chevron.down", chevronBox, secondary);
}

}  // namespace pelora
