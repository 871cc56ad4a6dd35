/*
 * Supplies the icons and colours of sidebar rows, and answers questions about the tree of sections
 * and rows. Fixed colours and icons are function-local statics, made on first use and handed out
 * by reference for the rest of the run, while folder and facet icons are worked out per call.
 * Shapes reduce a list to its structure, and the lookups walk nested rows recursively, returning
 * pointers into the list itself.
 */
#include "SidebarFeature/SidebarList.h"

#include <algorithm>

namespace pelora {

using L = SidebarList;

const L::Color& L::Color::starYellow() {
  static const Color color{0.97, 0.89, 0.63, 1};
  return color;
}
const L::Color& L::Color::gray55() {
  static const Color color{0.55, 0.55, 0.55, 1};
  return color;
}
const L::Color& L::Color::warningOrange() {
  static const Color color{1.0, 0.62, 0.34, 1};
  return color;
}
const L::Color& L::Color::accentGreen() {
  static const Color color{0.12, 0.88, 0.64, 1};
  return color;
}

const L::SymbolResources& L::SymbolResources::sidebar() {
  static const SymbolResources symbols{"SidebarFeature"};
  return symbols;
}

const L::Icon& L::Icon::group() {
  static const Icon icon = system("square.stack.3d.down.right", Color::gray55());
  return icon;
}
// Drawn from the feature's own symbol resources, and with no colour set, unlike the system symbols
// around it.
const L::Icon& L::Icon::targetGroup() {
  static const Icon icon{"custom.square.stack.3d.down.forward.badge", SymbolResources::sidebar(), std::nullopt,
                         std::nullopt};
  return icon;
}
const L::Icon& L::Icon::starred() {
  static const Icon icon = system("star.square.fill", Color::starYellow());
  return icon;
}
const L::Icon& L::Icon::rejected() {
  static const Icon icon = system("xmark.app", Color::warningOrange());
  return icon;
}

namespace {

const char* kindSymbol(FolderTree::Kind kind) {
  switch (kind) {
    case FolderTree::Kind::folder: return "folder";
    case FolderTree::Kind::home: return "house";
    case FolderTree::Kind::volume: return "externaldrive";
    case FolderTree::Kind::disk: return "internaldrive";
  }
  // Reached only by a value outside the enumeration. The switch has no default, so compilers can
  // warn when a new kind lacks a case.
  return "folder";
}

}  // namespace

// Status outranks watching: a watched folder that has a status shows the status icon. On an
// offline volume only the top-level node gets the orange badge; a plain folder beneath it shows a
// gray "folder", so one missing disk does not mark every row.
L::Icon L::Icon::folder(const FolderTree::Node& node, bool isTopLevel) {
  if (node.status) {
    if (node.status->isVolumeOffline()) {
      if (isTopLevel) return system("externaldrive.badge.xmark", Color::warningOrange());
      return system(kindSymbol(node.kind), Color::gray55());
    }
    // Any other status is orange, but only plain folders have a question mark variant; a home,
    // volume or disk keeps its usual symbol.
    return system(node.kind == FolderTree::Kind::folder ? "folder.badge.questionmark" : kindSymbol(node.kind),
                  Color::warningOrange());
  }
  if (node.watch) {
    // Green for an active watch alone; every other watch state is orange.
    const Color& color = *node.watch == FolderWatch::active ? Color::accentGreen() : Color::warningOrange();
    return {"custom.folder.fill.badge.eye", SymbolResources::sidebar(), color, std::nullopt};
  }
  return system(kindSymbol(node.kind));
}

// Only these four headings have an icon here. Any other id, a single camera included, gives
// nothing.
std::optional<L::Icon> L::Icon::facet(const SidebarItemID& id) {
  if (id.is<SidebarItemID::Cameras>()) return system("camera");
  if (id.is<SidebarItemID::CaptureDates>()) return system("calendar");
  if (id.is<SidebarItemID::FileTypes>()) return system("doc");
  if (id.is<SidebarItemID::Lenses>()) return system("camera.aperture");
  return std::nullopt;
}

namespace {

L::RowShape rowShape(const L::Row& row) {
  L::RowShape shape{row.id, {}};
  shape.children.reserve(row.children.size());
  for (const auto& child : row.children) shape.children.push_back(rowShape(child));
  return shape;
}

// Order counts: rows A, B and rows B, A differ although the ids are the same. The size test comes
// first and keeps the index into `b` in range.
bool sameRowShapes(const std::vector<L::Row>& a, const std::vector<L::Row>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(a[i].id == b[i].id) || !sameRowShapes(a[i].children, b[i].children)) return false;
  return true;
}

// Depth first: a row is tested before its children, and those before its next sibling. The pointer
// refers into `rows` and is valid only while those vectors stay unchanged.
const L::Row* findRow(const std::vector<L::Row>& rows, const SidebarItemID& id) {
  for (const auto& row : rows) {
    if (row.id == id) return &row;
    if (const L::Row* found = findRow(row.children, id)) return found;
  }
  return nullptr;
}

}  // namespace

std::vector<L::SectionShape> L::shape() const {
  std::vector<SectionShape> shapes;
  shapes.reserve(sections.size());
  for (const auto& section : sections) {
    // Records whether there is a title, not its text, so renaming a section leaves the shape
    // equal.
    SectionShape shape{section.id, section.title.has_value(), section.isReorderable, {}};
    shape.rows.reserve(section.rows.size());
    for (const auto& row : section.rows) shape.rows.push_back(rowShape(row));
    shapes.push_back(std::move(shape));
  }
  return shapes;
}

// Compares in place what shape() would copy, without building either shape. Both must consider the
// same properties, so a field added to SectionShape needs a test here too.
bool L::hasSameShape(const SidebarList& other) const {
  if (sections.size() != other.sections.size()) return false;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const Section& a = sections[i];
    const Section& b = other.sections[i];
    if (a.id != b.id || a.title.has_value() != b.title.has_value() || a.isReorderable != b.isReorderable ||
        !sameRowShapes(a.rows, b.rows))
      return false;
  }
  return true;
}

const L::Section* L::section(SectionID id) const {
  auto found = std::find_if(sections.begin(), sections.end(), [&](const Section& s) { return s.id == id; });
  return found == sections.end() ? nullptr : &*found;
}

// Sections are searched in order and the first match wins; null when no section holds the id.
const L::Row* L::row(const SidebarItemID& id) const {
  for (const auto& section : sections)
    if (const Row* found = findRow(section.rows, id)) return found;
  return nullptr;
}

// Finds nested rows as well: the child of a row belongs to the section that holds its topmost
// ancestor.
const L::Section* L::sectionOf(const SidebarItemID& id) const {
  for (const auto& section : sections)
    if (findRow(section.rows, id)) return &section;
  return nullptr;
}

}  // namespace pelora
