// What a drop target of a project window does with a drop, announced to the
// whole window while a drag hovers it: `ProjectItemDropAction` for photos of
// the same project, `URLDropAction` for dropped or pasted files, and their
// union `TargetedDropAction`. JSON: one key named after the case, holding
// {"_0": payload} or {} (so {"urls":{"_0":{"importToProject":{}}}}).
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "Coding/Coding.h"
#include "Coding/Hashing.h"
#include "SharedState/Shared.h"

namespace pelora {

// The cases live outside their enumerations: a nested type's default member
// initialisers are not usable until the enclosing type is complete, which
// would leave the variants without a default.
namespace detail {
struct ProjectItemDropAddToGroup {
  std::int64_t groupId = 0;
  PELORA_UNLABELLED_CASE(ProjectItemDropAddToGroup, "addToGroup", groupId)
};
struct ProjectItemDropAddToNewGroup {
  PELORA_EMPTY_CASE(ProjectItemDropAddToNewGroup, "addToNewGroup")
};
struct ProjectItemDropSetToStarred {
  PELORA_EMPTY_CASE(ProjectItemDropSetToStarred, "setToStarred")
};
struct ProjectItemDropSetToRejected {
  PELORA_EMPTY_CASE(ProjectItemDropSetToRejected, "setToRejected")
};
struct URLDropImportToGroup {
  std::int64_t groupId = 0;
  PELORA_UNLABELLED_CASE(URLDropImportToGroup, "importToGroup", groupId)
};
struct URLDropImportToNewGroup {
  PELORA_EMPTY_CASE(URLDropImportToNewGroup, "importToNewGroup")
};
struct URLDropImportToProject {
  PELORA_EMPTY_CASE(URLDropImportToProject, "importToProject")
};
}  // namespace detail

struct ProjectItemDropAction {
  using AddToGroup = detail::ProjectItemDropAddToGroup;
  using AddToNewGroup = detail::ProjectItemDropAddToNewGroup;
  using SetToStarred = detail::ProjectItemDropSetToStarred;
  using SetToRejected = detail::ProjectItemDropSetToRejected;
  std::variant<AddToGroup, AddToNewGroup, SetToStarred, SetToRejected> value;

  static ProjectItemDropAction addToGroup(std::int64_t groupId) { return {AddToGroup{groupId}}; }
  static ProjectItemDropAction addToNewGroup() { return {AddToNewGroup{}}; }
  static ProjectItemDropAction setToStarred() { return {SetToStarred{}}; }
  static ProjectItemDropAction setToRejected() { return {SetToRejected{}}; }
  PELORA_SINGLE_VALUE(ProjectItemDropAction, value)
};

struct URLDropAction {
  using ImportToGroup = detail::URLDropImportToGroup;
  using ImportToNewGroup = detail::URLDropImportToNewGroup;
  using ImportToProject = detail::URLDropImportToProject;
  std::variant<ImportToGroup, ImportToNewGroup, ImportToProject> value;

  static URLDropAction importToGroup(std::int64_t groupId) { return {ImportToGroup{groupId}}; }
  static URLDropAction importToNewGroup() { return {ImportToNewGroup{}}; }
  static URLDropAction importToProject() { return {ImportToProject{}}; }
  PELORA_SINGLE_VALUE(URLDropAction, value)
};

namespace detail {
struct TargetedProjectItems {
  ProjectItemDropAction action;
  PELORA_UNLABELLED_CASE(TargetedProjectItems, "projectItems", action)
};
struct TargetedURLs {
  URLDropAction action;
  PELORA_UNLABELLED_CASE(TargetedURLs, "urls", action)
};
}  // namespace detail

struct TargetedDropAction {
  using ProjectItems = detail::TargetedProjectItems;
  using URLs = detail::TargetedURLs;
  std::variant<ProjectItems, URLs> value;

  static TargetedDropAction projectItems(ProjectItemDropAction action) { return {ProjectItems{std::move(action)}}; }
  static TargetedDropAction urls(URLDropAction action) { return {URLs{std::move(action)}}; }
  PELORA_SINGLE_VALUE(TargetedDropAction, value)
};

// The window's announced drop is held by the sidebar's sections and the
// primary area: its shared value is compiled once, in DropActions.cpp.
PELORA_SHARED_EXTERN(std::optional<TargetedDropAction>)

// The window's announcement: with `isTargeted` it becomes `action`; without,
// it is emptied whatever it held, so a late exit from one target after
// another was entered still clears it. One replacement under the value's lock.
void updateTargetedDropAction(const Shared<std::optional<TargetedDropAction>>& targeted, bool isTargeted,
                              const TargetedDropAction& action);

}  // namespace pelora

template <>
struct std::hash<pelora::TargetedDropAction> {
  std::size_t operator()(const pelora::TargetedDropAction& action) const noexcept;
};
