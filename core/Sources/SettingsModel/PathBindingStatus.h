// The live state of a folder bound on this machine, and the status with the
// user's texts that features show for it.
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "BookmarkedURL/BookmarkedURL.h"

namespace pelora {

// The state of one bound folder. Not comparable (an error has no equality);
// copies of an `open` state share one ScopedURL, which holds access to the
// folder while any copy lives. Cases, in order, are the variant's
// alternatives: test with std::holds_alternative, extract with std::get_if,
// embed by constructing, enumerate by index (each names itself in caseName).
struct PathBindingState {
  // The folder resolved on this machine.
  struct Open {
    static constexpr std::string_view caseName = "open";
    std::shared_ptr<ScopedURL> scopedURL;
  };
  // The folder lies on a volume that is not mounted.
  struct Offline {
    static constexpr std::string_view caseName = "offline";
    std::optional<std::string> volumeName;
  };
  // The volume is there but the folder cannot be reached (its bookmark does
  // not resolve, it was deleted or moved into a Trash).
  struct Unresolvable {
    static constexpr std::string_view caseName = "unresolvable";
    std::exception_ptr error;
  };
  using Case = std::variant<Open, Offline, Unresolvable>;

  Case value;
};

// The text of an error for the user: what() of a std::exception, else a
// fixed text.
std::string localizedDescription(const std::exception_ptr& error);

// What a feature shows for a bound folder; compared case and payload.
struct PathBindingStatus {
  struct Offline {
    std::optional<std::string> volumeName;
    bool operator==(const Offline&) const = default;
  };
  struct Unresolvable {
    std::string message;
    bool operator==(const Unresolvable&) const = default;
  };
  // Nothing known yet.
  struct Pending {
    bool operator==(const Pending&) const = default;
  };
  struct Open {
    bool operator==(const Open&) const = default;
  };
  // No binding to show on this machine, or its states have ended.
  struct Missing {
    bool operator==(const Missing&) const = default;
  };
  using Case = std::variant<Offline, Unresolvable, Pending, Open, Missing>;

  Case value = Pending{};

  PathBindingStatus() = default;
  // A status is its case: `PathBindingStatus status = PathBindingStatus::Open{};`.
  template <class C>
    requires std::is_constructible_v<Case, C&&>
  PathBindingStatus(C&& status) : value(std::forward<C>(status)) {}  // NOLINT(google-explicit-constructor)
  // `open` for open, `offline` with the same name, `unresolvable` with the
  // error's description.
  explicit PathBindingStatus(const PathBindingState& state);

  // The user's text for the projects folder; nothing when all is well.
  std::optional<std::string> projectsFolderMessage() const;
  // The user's text for any other bound location; nothing when all is well.
  std::optional<std::string> locationMessage() const;

  bool operator==(const PathBindingStatus&) const = default;
};

}  // namespace pelora
