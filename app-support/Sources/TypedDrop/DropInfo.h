// What a drop offers: its items, each holding data in one or more content
// types. A drop's items are read out of the Qt drag data while the drop event
// lasts (the data is gone afterwards), so loading them later never touches Qt.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "UniformTypes/UTType.h"

class QMimeData;

namespace pelora {

// The answer of loading one item's data: the bytes, or the error that kept
// them (both may be absent: the item had nothing to give).
struct DropData {
  std::optional<std::string> bytes;
  std::exception_ptr error;
};

class DropItemProvider {
 public:
  using Loader = std::function<DropData(const UTType&)>;

  // An item registered for `types` whose data `load` gives.
  DropItemProvider(std::vector<UTType> types, Loader load);
  // An item holding these bytes per type.
  static DropItemProvider holding(std::vector<std::pair<UTType, std::string>> representations);

  const std::vector<UTType>& registeredTypes() const { return types_; }
  // Whether one of the registered types conforms to `type`.
  bool hasItemConformingTo(const UTType& type) const;
  // The data of the first registered type that conforms to `type`; nothing
  // (no bytes, no error) when none does.
  DropData loadDataRepresentation(const UTType& type) const;

 private:
  std::vector<UTType> types_;
  Loader load_;
};

// A point in a drop target's own coordinates.
struct DropLocation {
  double x = 0, y = 0;
  bool operator==(const DropLocation&) const = default;
};

class DropInfo {
 public:
  using Location = DropLocation;

  DropInfo() = default;
  explicit DropInfo(std::vector<DropItemProvider> items, Location location = {}, bool isFromThisApplication = false)
      : items_(std::move(items)), location_(location), isFromThisApplication_(isFromThisApplication) {}

  // The items of Qt drag data (or of the clipboard). Each line of a
  // text/uri-list is one item: a public.file-url when it names a file:
  // location, else a public.url. The data of every other format whose MIME
  // type the type table knows make one item together.
  static DropInfo fromMimeData(const QMimeData& data);

  const std::vector<DropItemProvider>& items() const { return items_; }
  // Whether some item conforms to one of `types`.
  bool hasItemsConforming(const std::vector<UTType>& types) const;
  // The items that conform to one of `types`, in order.
  std::vector<DropItemProvider> itemProviders(const std::vector<UTType>& types) const;

  // Where the pointer is over the target (set by the drop target).
  const Location& location() const { return location_; }
  void setLocation(Location location) { location_ = location; }
  // Whether the drag was started by this application; other applications
  // may offer any content type, so a payload meant for this process alone
  // counts only then.
  bool isFromThisApplication() const { return isFromThisApplication_; }
  void setFromThisApplication(bool isFrom) { isFromThisApplication_ = isFrom; }

 private:
  std::vector<DropItemProvider> items_;
  Location location_;
  bool isFromThisApplication_ = false;
};

}  // namespace pelora
