/*
 * Checks the status shown for a path binding: its message for the projects folder, its message for
 * other locations, its equality, and its conversion from the live PathBindingState. A status
 * carries plain text where the state holds a scoped URL or an exception, so two statuses can be
 * compared by value.
 */
#include "SettingsModel/PathBindingStatus.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace pelora {
namespace {

using Status = PathBindingStatus;

TEST(PathBindingStatus, EachStatusHasItsProjectsFolderAndLocationTexts) {
  // An empty expected text means that the status has nothing to tell the user, as with pending and
  // open.
  struct Case {
    Status status;
    std::optional<std::string> projectsFolder;
    std::optional<std::string> location;
  };
  // An empty volume name still counts as a name and gives a pair of quotes with nothing between
  // them; only a missing name selects the general wording. The error text of an unresolvable
  // status does not show in either message, so filled and empty texts give the same result.
  const std::vector<Case> cases{
      {Status::Offline{"Archive"},
       "\"Archive\" isn't connected. Reconnect it, or choose a different location in Settings.",
       "\"Archive\" isn't connected. Reconnect it, or choose a different location."},
      {Status::Offline{""}, "\"\" isn't connected. Reconnect it, or choose a different location in Settings.",
       "\"\" isn't connected. Reconnect it, or choose a different location."},
      {Status::Offline{std::nullopt},
       "The projects folder isn't available. Please choose a different location in Settings.",
       "Isn't available. Reconnect it, or choose a different location."},
      {Status::Unresolvable{"The file doesn't exist."},
       "Couldn't open the projects folder. Please choose a different location in Settings.",
       "Couldn't be opened. Choose a different location."},
      {Status::Unresolvable{""}, "Couldn't open the projects folder. Please choose a different location in Settings.",
       "Couldn't be opened. Choose a different location."},
      {Status::Missing{},
       "A projects folder isn't set up on this machine. Please choose a different location in Settings.",
       "Missing on this computer. Choose its location."},
      {Status::Pending{}, std::nullopt, std::nullopt},
      {Status::Open{}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // The variant index in the failure output shows which kind of status failed, though not which
    // payload.
    EXPECT_EQ(c.status.projectsFolderMessage(), c.projectsFolder) << c.status.value.index();
    EXPECT_EQ(c.status.locationMessage(), c.location) << c.status.value.index();
  }
}

TEST(PathBindingStatus, ComparesCaseAndPayload) {
  EXPECT_NE(Status(Status::Offline{std::nullopt}), Status(Status::Offline{""}));
  EXPECT_EQ(Status(Status::Offline{"A"}), Status(Status::Offline{"A"}));
  EXPECT_NE(Status(Status::Unresolvable{"a"}), Status(Status::Unresolvable{"b"}));
  EXPECT_NE(Status(Status::Open{}), Status(Status::Pending{}));
}

TEST(PathBindingStatus, ComesFromAStateKeepingTheVolumeNameAndTheErrorsDescription) {
  auto scoped = ScopedURL::make(URL::fileURL("/tmp/", true));
  EXPECT_EQ(Status(PathBindingState{PathBindingState::Open{scoped}}), Status(Status::Open{}));
  EXPECT_EQ(Status(PathBindingState{PathBindingState::Offline{"Card"}}), Status(Status::Offline{"Card"}));
  EXPECT_EQ(Status(PathBindingState{PathBindingState::Offline{}}), Status(Status::Offline{}));
  // Exception pointers are equal only when they refer to the same exception object. The status
  // keeps the text from what() instead, so equal descriptions make equal statuses.
  PathBindingState unresolvable{
      PathBindingState::Unresolvable{std::make_exception_ptr(std::runtime_error("The folder is gone."))}};
  EXPECT_EQ(Status(unresolvable), Status(Status::Unresolvable{"The folder is gone."}));

  // Copying an open state shares its scoped URL and does not make a second one: the pointer is
  // still the same after two copies.
  PathBindingState copy = PathBindingState{PathBindingState::Open{scoped}};
  PathBindingState second = copy;
  EXPECT_EQ(std::get<PathBindingState::Open>(second.value).scopedURL.get(), scoped.get());
}

}  // namespace
}  // namespace pelora
