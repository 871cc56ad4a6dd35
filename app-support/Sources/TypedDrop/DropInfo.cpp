/*
 * Reads Qt drag data into items that can be copied and loaded after the drag event is over.
 * fromMimeData sorts the data by format and builds its items through holding, which keeps the
 * bytes in storage shared by an item's copies. Loading such an item later goes through its loader,
 * which reads that storage and not Qt.
 */
#include "TypedDrop/DropInfo.h"

#include <QMimeData>
#include <QStringList>

#include <algorithm>
#include <memory>

namespace pelora {
namespace {

constexpr const char* kURIList = "text/uri-list";

bool startsWithFileScheme(std::string_view line) {
  constexpr std::string_view scheme = "file:";
  if (line.size() < scheme.size()) return false;
  return std::equal(scheme.begin(), scheme.end(), line.begin(),
                    [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? char(b - 'A' + 'a') : b); });
}

// The URI lines of a text/uri-list: lines end with CR LF (a bare LF is taken
// too); empty lines and "#" comments are no items.
std::vector<std::string> uriLines(const std::string& list) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // For "a\r\n" (size 3) the first pass takes "a" and sets start to 3; the second finds an empty
  // line, drops it and sets start to 4, which ends the loop.
  while (start <= list.size()) {
    std::size_t end = list.find('\n', start);
    if (end == std::string::npos) end = list.size();
    std::string line = list.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() != '#') lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

}  // namespace

DropItemProvider::DropItemProvider(std::vector<UTType> types, Loader load)
    : types_(std::move(types)), load_(std::move(load)) {}

DropItemProvider DropItemProvider::holding(std::vector<std::pair<UTType, std::string>> representations) {
  std::vector<UTType> types;
  // The types are copied out before the representations are moved away. Copying the provider later
  // copies only the loader's pointer to the bytes.
  for (const auto& [type, bytes] : representations) types.push_back(type);
  auto held = std::make_shared<const std::vector<std::pair<UTType, std::string>>>(std::move(representations));
  return DropItemProvider(std::move(types), [held](const UTType& type) {
    for (const auto& [registered, bytes] : *held)
      if (registered.conforms(type)) return DropData{bytes, nullptr};
    return DropData{};
  });
}

bool DropItemProvider::hasItemConformingTo(const UTType& type) const {
  return std::any_of(types_.begin(), types_.end(), [&](const UTType& registered) { return registered.conforms(type); });
}

DropData DropItemProvider::loadDataRepresentation(const UTType& type) const {
  // The loader gets the requested type, not the registered one that matched. Calling an empty
  // std::function would throw, hence the test of load_.
  if (!hasItemConformingTo(type) || !load_) return {};
  return load_(type);
}

DropInfo DropInfo::fromMimeData(const QMimeData& data) {
  std::vector<DropItemProvider> items;
  const QStringList formats = data.formats();
  if (formats.contains(QString::fromLatin1(kURIList))) {
    const QByteArray list = data.data(QString::fromLatin1(kURIList));
    for (auto& line : uriLines(list.toStdString())) {
      const UTType& type = startsWithFileScheme(line) ? UTType::fileURL() : UTType::url();
      items.push_back(DropItemProvider::holding({{type, std::move(line)}}));
    }
  }
  // Two URI lines plus two other known formats make three items: one per line and one holding both
  // other representations.
  std::vector<std::pair<UTType, std::string>> others;
  for (const QString& format : formats) {
    if (format == QString::fromLatin1(kURIList)) continue;
    auto type = UTType::fromMIMEType(format.toStdString());
    if (!type) continue;
    const QByteArray bytes = data.data(format);
    others.emplace_back(*type, bytes.toStdString());
  }
  if (!others.empty()) items.push_back(DropItemProvider::holding(std::move(others)));
  return DropInfo(std::move(items));
}

bool DropInfo::hasItemsConforming(const std::vector<UTType>& types) const {
  return std::any_of(items_.begin(), items_.end(), [&](const DropItemProvider& item) {
    return std::any_of(types.begin(), types.end(), [&](const UTType& type) { return item.hasItemConformingTo(type); });
  });
}

std::vector<DropItemProvider> DropInfo::itemProviders(const std::vector<UTType>& types) const {
  std::vector<DropItemProvider> out;
  // An item is copied once, however many of the types it conforms to.
  for (const auto& item : items_)
    if (std::any_of(types.begin(), types.end(), [&](const UTType& type) { return item.hasItemConformingTo(type); }))
      out.push_back(item);
  return out;
}

}  // namespace pelora
