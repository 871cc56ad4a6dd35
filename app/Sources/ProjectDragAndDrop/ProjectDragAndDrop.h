// Photos dragged inside the application, and the drop targets of a project
// window that take or refuse a drag by where it started.
//
// A drag of photos carries one `DraggedProjectItems` (its project and the
// ids of the photos) as JSON under its own MIME type, beside the photos'
// file URLs; while it lasts the grid records it in the application-wide
// shared value `draggedProjectItems`. A drop target compares its project
// with that record: photos are taken only by targets of their own project,
// files from anywhere else.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "Coding/Hashing.h"
#include "Coding/UUID.h"
#include "FeatureStore/Store.h"
#include "ProjectDragAndDrop/DropActions.h"
#include "SharedState/Shared.h"
#include "TypedDrop/TypedDrop.h"
#include "URL/URL.h"
#include "UniformTypes/UTType.h"

class QMimeData;

namespace pelora {

// JSON: {"projectUUID":"<upper-case UUID>","projectItemIds":[3,1]}.
struct DraggedProjectItems {
  UUID projectUUID;
  std::vector<std::int64_t> projectItemIds;
  PELORA_RECORD(DraggedProjectItems, projectUUID, projectItemIds)
};

// co.sorvanel.pelora.draggedProjectItems, carried as this MIME type.
const UTType& draggedProjectItemsType();
inline constexpr std::string_view kDraggedProjectItemsMIMEType =
    "application/x-co.sorvanel.pelora.draggedProjectItems";

// The drag of photos in progress, one for the whole application (the
// in-memory key "draggedProjectItems"); empty between drags.
Shared<std::optional<DraggedProjectItems>> draggedProjectItems();

enum class ProjectDragOrigin { sameProject, otherProject };

// Where the recorded drag of photos started, seen from the window of
// `projectUUID`; nothing when no drag is recorded or no project is given.
// Main thread.
std::optional<ProjectDragOrigin> currentProjectDragOrigin(const std::optional<UUID>& projectUUID);

// The message a drop target sends to its feature.
template <class Payload>
struct DropAction {
  // Values were dropped on the target.
  struct Drop {
    Payload values;
    bool operator==(const Drop&) const = default;
  };
  // True: an accepted drag entered the target; false: it left or was dropped.
  struct IsTargeted {
    bool value = false;
    bool operator==(const IsTargeted&) const = default;
  };
  std::variant<Drop, IsTargeted> value;

  static DropAction drop(Payload values) { return {Drop{std::move(values)}}; }
  static DropAction isTargeted(bool targeted) { return {IsTargeted{targeted}}; }

  void hashInto(Hasher& hasher) const {
    hasher.combineBits(value.index());
    if (const auto* dropped = std::get_if<Drop>(&value))
      hasher.combine(dropped->values);
    else
      hasher.combine(std::get<IsTargeted>(value).value);
  }
  bool operator==(const DropAction&) const = default;
};

using ProjectItemsDropAction = DropAction<std::vector<DraggedProjectItems>>;
using URLsDropAction = DropAction<std::vector<URL>>;

// The drop rules of photo targets, with the feature left out: each message
// goes to `send`. Main thread.
//   validate: the drag carries photos, recorded as of this target's project.
//   enter: isTargeted(true) when valid. exit: isTargeted(false).
//   perform: isTargeted(false); without a project, refuse; else answer
//     whether photos are carried and, once they decode, send drop with the
//     payloads of this project (nothing when none is).
class ProjectItemsDropRules : public TypedDropDelegate {
 public:
  using Message = ProjectItemsDropAction;
  ProjectItemsDropRules(std::optional<UUID> projectUUID, std::function<void(ProjectItemsDropAction)> send)
      : projectUUID_(std::move(projectUUID)), send_(std::move(send)) {}

  const std::optional<UUID>& projectUUID() const { return projectUUID_; }
  std::vector<UTType> contentTypes() const override { return {draggedProjectItemsType()}; }
  bool validateDrop(const DropInfo& info) override;
  void dropEntered(const DropInfo& info) override;
  void dropExited(const DropInfo& info) override;
  bool performDrop(const DropInfo& info) override;

 private:
  std::optional<UUID> projectUUID_;
  std::function<void(ProjectItemsDropAction)> send_;
};

// The drop rules of file targets:
//   validate: the drag carries files, and either no photos (files from
//     outside the application) or photos of another project.
//   enter: isTargeted(true) when valid. exit: isTargeted(false).
//   perform: when not valid, refuse and send nothing; else isTargeted(false),
//     answer whether files are carried and, once they decode, send drop with
//     all of them in order.
class FileURLDropRules : public TypedDropDelegate {
 public:
  using Message = URLsDropAction;
  FileURLDropRules(std::optional<UUID> projectUUID, std::function<void(URLsDropAction)> send)
      : projectUUID_(std::move(projectUUID)), send_(std::move(send)) {}

  const std::optional<UUID>& projectUUID() const { return projectUUID_; }
  std::vector<UTType> contentTypes() const override { return {UTType::fileURL()}; }
  bool validateDrop(const DropInfo& info) override;
  void dropEntered(const DropInfo& info) override;
  void dropExited(const DropInfo& info) override;
  bool performDrop(const DropInfo& info) override;

 private:
  std::optional<UUID> projectUUID_;
  std::function<void(URLsDropAction)> send_;
};

// Drop targets of a feature: the messages of `Rules` become actions of the
// feature's store through `toAction`.
template <class Rules, class S, class A>
class StoreDropDelegate : public Rules {
 public:
  using Message = typename Rules::Message;
  StoreDropDelegate(StoreView<S, A> store, std::optional<UUID> projectUUID, std::function<A(Message)> toAction)
      : Rules(std::move(projectUUID), [store, toAction = std::move(toAction)](Message message) {
          store.send(toAction(std::move(message)));
        }) {}
};

// The same, sending `id` along with each message, so that one action can
// serve many rows.
template <class Rules, class S, class A, class ID>
class StoreIdentifiedDropDelegate : public Rules {
 public:
  using Message = typename Rules::Message;
  StoreIdentifiedDropDelegate(StoreView<S, A> store, ID id, std::optional<UUID> projectUUID,
                              std::function<A(ID, Message)> toAction)
      : Rules(std::move(projectUUID),
              [store, id, toAction = std::move(toAction)](Message message) { store.send(toAction(id, std::move(message))); }),
        id_(std::move(id)) {}
  const ID& id() const { return id_; }

 private:
  ID id_;
};

template <class S, class A>
using ProjectItemsDropDelegate = StoreDropDelegate<ProjectItemsDropRules, S, A>;
template <class S, class A, class ID>
using ProjectItemsIdentifiedDropDelegate = StoreIdentifiedDropDelegate<ProjectItemsDropRules, S, A, ID>;
template <class S, class A>
using FileURLDropDelegate = StoreDropDelegate<FileURLDropRules, S, A>;
template <class S, class A, class ID>
using FileURLIdentifiedDropDelegate = StoreIdentifiedDropDelegate<FileURLDropRules, S, A, ID>;

// The local file: URLs of drag data or of the clipboard, in order; empty when
// any URL there cannot be read.
std::vector<URL> readFileURLs(const QMimeData& data);
// Whether the data holds at least one local file: URL.
bool canReadFileURLs(const QMimeData& data);

// The drag data of photos: the payload's JSON under its MIME type and the
// photos' files as text/uri-list. A drag carries one payload, so a drop of
// photos yields one. The caller owns the result (QDrag takes it over).
std::unique_ptr<QMimeData> makePhotoDragMimeData(const DraggedProjectItems& payload, const std::vector<URL>& fileURLs);

}  // namespace pelora
