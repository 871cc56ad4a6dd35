/*
 * Turns the Lightroom sidebar's state into rows: all photographs, folders, collections, then
 * flags, ratings and colours. The constructor passes appendLightroomSections to the base class as
 * a function pointer. Each row gets a tag made from a LightroomSidebarItem, which says what the
 * row selects, and most rows pass through counted on their way into a section.
 */
#include "CatalogPickerViews/Lightroom/LightroomSidebarView.h"

#include <QStandardItem>

#include "CatalogReadingStyles/CatalogPickerStyling.h"

namespace pelora {

namespace {

using Kind = LightroomCatalog::Collection::Kind;

QVariant collectionTagOf(const LightroomSidebarItem& item) { return LightroomSidebarView::tagOf(item); }
QString sidebarText(const std::string& text) { return QString::fromStdString(text); }

// Without a recorded name the last path component is the title: "/Volumes/Photos/" gives "Photos",
// because the trailing slash is removed before the search for the last one.
std::string sidebarRootTitle(const LightroomCatalog::Root& root) {
  if (!root.name.empty()) return root.name;
  std::string path = root.absolutePath;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Builds the row of a collection and, by recursion, those of its children, which the row then
// owns.
QStandardItem* collectionRow(const LightroomCollectionNode& node) {
  const auto& collection = node.collection;
  QStandardItem* row = nullptr;
  const QVariant tag = collectionTagOf(LightroomSidebarItem::collection(collection.id));
  // Each kind has to set row, since the lines below use it; a new kind needs a case of its own
  // here. The quick collection has a fixed title, while the others show their recorded name.
  switch (collection.kind) {
    case Kind::quickCollection:
      row = makeSidebarRow(QStringLiteral("Quick Collection"), "plus.rectangle", collection.photoCount, tag);
      break;
    case Kind::collectionSet:
      row = makeSidebarRow(sidebarText(collection.name), "inset.filled.rectangle.on.rectangle", collection.photoCount, tag);
      break;
    case Kind::collection:
      row = makeSidebarRow(sidebarText(collection.name), "rectangle.on.rectangle", collection.photoCount, tag);
      break;
  }
  for (const auto& child : node.children) row->appendRow(collectionRow(child));
  return row;
}

// A zero count shows no badge.
QStandardItem* counted(QStandardItem* row, std::int64_t count) {
  // An invalid QVariant clears the count that makeSidebarRow was given. The row is returned so
  // that the call can wrap its creation.
  if (count == 0) row->setData(QVariant(), SidebarRoles::count);
  return row;
}

void appendLightroomSections(SidebarSections& sections, const LightroomSidebarFeature::State& state) {
  // Taken from the styles of the sidebar's view at the time the rows are built.
  const QColor warning = qColor(catalogPickerStyles(sections.view()).warning);
  sections.addRow(counted(makeSidebarRow(QStringLiteral("All Photographs"), "photo", state.totalPhotoCount(),
                                         collectionTagOf(LightroomSidebarItem::all())),
                          state.totalPhotoCount()));
  if (!state.roots.empty()) {
    QStandardItem* folders = sections.addClosableSection(QStringLiteral("Folders"));
    for (const auto& location : state.roots) {
      const auto counted_ = state.photoCounts.roots.find(location.root.id);
      // A root without an entry in photoCounts counts as 0 and so gets no badge.
      const std::int64_t count = counted_ == state.photoCounts.roots.end() ? 0 : counted_->second;
      QStandardItem* row = counted(makeSidebarRow(sidebarText(sidebarRootTitle(location.root)),
                                                  location.isAvailable ? "folder" : "exclamationmark.triangle", count,
                                                  collectionTagOf(LightroomSidebarItem::root(location.root.id))),
                                   count);
      // A root that is not available keeps its place and its tag; only the icon and the text
      // colour differ. The tooltip shows where the root resolves to, which may not be its recorded
      // path.
      if (!location.isAvailable) row->setData(warning, Qt::ForegroundRole);
      row->setToolTip(sidebarText(location.location.path()));
      folders->appendRow(row);
    }
  }
  // Added even when there are no collections, whereas the other sections appear only when they
  // have rows.
  QStandardItem* collections = sections.addClosableSection(QStringLiteral("Collections"));
  for (const auto& node : state.collections) collections->appendRow(collectionRow(node));
  if (const auto flags = state.flagCounts(); !flags.empty()) {
    QStandardItem* section = sections.addSection(QStringLiteral("Flags"));
    for (const auto& [flag, count] : flags) {
      // Two outcomes only: a flag other than picked is titled "Rejected".
      const bool picked = flag == LightroomCatalog::Flag::picked;
      section->appendRow(counted(makeSidebarRow(picked ? QStringLiteral("Picked") : QStringLiteral("Rejected"),
                                                picked ? "flag.fill" : "flag.slash", count,
                                                collectionTagOf(LightroomSidebarItem::flag(flag))),
                                 count));
    }
  }
  if (const auto ratings = state.ratingCounts(); !ratings.empty()) {
    QStandardItem* section = sections.addSection(QStringLiteral("Ratings"));
    for (const auto& [rating, count] : ratings)
      section->appendRow(counted(
          makeSidebarRow(QString(int(rating), QChar(0x2605)), "star", count, collectionTagOf(LightroomSidebarItem::rating(rating))),
          count));
  }
  if (const auto labels = state.colorLabelCounts(); !labels.empty()) {
    QStandardItem* section = sections.addSection(QStringLiteral("Colors"));
    for (const auto& [label, count] : labels) {
      QStandardItem* row =
          counted(makeSidebarRow(sidebarText(label), "circle.fill", count, collectionTagOf(LightroomSidebarItem::colorLabel(label))), count);
      // The foreground role carries the label's colour; the title stays the label's own text, even
      // for one that lightroomColorLabelColor does not know.
      row->setData(lightroomColorLabelColor(label), Qt::ForegroundRole);
      section->appendRow(row);
    }
  }
}

}  // namespace

// Maps a label's text to a fixed colour through lightroomColorLabel. Text that matches no known
// label gets a neutral grey.
QColor lightroomColorLabelColor(const std::string& label) {
  const auto known = lightroomColorLabel(label);
  if (!known) return QColor(142, 142, 147);
  switch (*known) {
    case LightroomColorLabel::red: return QColor(255, 59, 48);
    case LightroomColorLabel::yellow: return QColor(255, 204, 0);
    case LightroomColorLabel::green: return QColor(40, 205, 65);
    case LightroomColorLabel::blue: return QColor(0, 122, 255);
    case LightroomColorLabel::purple: return QColor(175, 82, 222);
  }
  // Reached only by an enum value without a case above; it gives the same grey as an unknown
  // label.
  return QColor(142, 142, 147);
}

template class PickerSidebarView<LightroomSidebarFeature>;

LightroomSidebarView::LightroomSidebarView(Store store, QWidget* parent)
    : PickerSidebarView(std::move(store), &appendLightroomSections, parent) {}

}  // namespace pelora
