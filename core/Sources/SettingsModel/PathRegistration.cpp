/*
 * Writes, rewrites, looks up and deletes the two records behind a settings folder: the
 * registration and its per-machine bindings. registerPath inserts the registration and then this
 * machine's binding, taking bookmark and volume name from bindingDetails. bindAsFile rewrites both
 * rows when the location is a file, and deleteIfUnreferenced removes a registration that no
 * settings row names. The functions keep no state and open no transaction, so a caller that needs
 * several statements to succeed or fail together has to provide one.
 */
#include "SettingsModel/PathRegistration.h"

#include <filesystem>

#include "Dependencies/BuiltinDependencies.h"
#include "Database/JSONColumn.h"
#include "Dependencies/Dependencies.h"
#include "SettingsModel/PathBindingClient.h"

namespace pelora {

std::pair<PathRegistration, PathBinding> registerPath(Connection& connection, const RootURL& root) {
  const auto& distribution = dependency<DistibutionClient>();
  MachineID machineId = distribution.machineID();
  std::optional<std::string> machineName = distribution.machineName();

  // The registration goes in first because the binding below needs its id, and with no id in the
  // draft only the returned row holds it.
  PathRegistration registration = insertReturning(
      connection, PathRegistration::Draft{.id = std::nullopt,
                                          .originalUrl = root,
                                          .machineId = machineId,
                                          .machineName = machineName,
                                          .createdAt = dependency<DateGenerator>().now()});

  auto [bookmark, volume] = bindingDetails(root);
  PathBinding binding = insertReturning(connection, PathBinding::Draft{.id = std::nullopt,
                                                                       .pathRegistrationId = registration.id,
                                                                       .machineId = machineId,
                                                                       .machineName = machineName,
                                                                       .currentUrl = root,
                                                                       .bookmark = std::move(bookmark),
                                                                       .volumeName = std::move(volume),
                                                                       .updatedAt = dependency<DateGenerator>().now()});
  return {std::move(registration), std::move(binding)};
}

BindingDetails bindingDetails(const RootURL& root) {
  const auto& client = dependency<PathBindingClient>();
  BindingDetails details;
  // Each client call has its own try block, so a folder whose bookmark cannot be made may still
  // get its volume name, and the other way round.
  try {
    details.bookmark = client.makeBookmark(root.url());
  } catch (const std::exception&) {
  }
  try {
    details.volumeName = client.getVolumeName(root.url());
  } catch (const std::exception&) {
  }
  return details;
}

std::string storedLocationText(const RootURL& location) {
  std::error_code error;
  // The error_code overload reports a missing file or a failed lookup as false instead of
  // throwing, so such a location is stored in its folder form.
  if (std::filesystem::is_regular_file(location.path(), error))
    return AbsoluteURL::fromFileSystemPath(location.path()).rawValue();
  return location.rawValue();
}

void bindAsFile(Connection& connection, const PathRegistration::ID& registrationId, const RootURL& file) {
  const std::string text = AbsoluteURL::fromFileSystemPath(file.path()).rawValue();
  std::optional<BookmarkedURL> bookmark;
  try {
    bookmark = dependency<PathBindingClient>().makeBookmark(URL::fileURL(file.path(), DirectoryHint::notDirectory));
  } catch (const std::exception&) {
  }
  connection.execute("UPDATE \"pathRegistrations\" SET \"originalUrl\" = ? WHERE \"id\" = ?", text, registrationId);
  const MachineID machineId = dependency<DistibutionClient>().machineID();
  // Without a new bookmark the column is set to NULL, since the old one would otherwise stay
  // beside a location it was not made for. An UPDATE that matches no row changes nothing, so a
  // machine without a binding does not gain one here.
  if (bookmark)
    connection.execute(
        "UPDATE \"pathBindings\" SET \"currentUrl\" = ?, \"bookmark\" = ? WHERE \"pathRegistrationId\" = ? AND "
        "\"machineId\" = ?",
        text, JSONColumn<BookmarkedURL>{*bookmark}, registrationId, machineId);
  else
    connection.execute(
        "UPDATE \"pathBindings\" SET \"currentUrl\" = ?, \"bookmark\" = NULL WHERE \"pathRegistrationId\" = ? "
        "AND \"machineId\" = ?",
        text, registrationId, machineId);
}

std::optional<PathBinding> localBinding(Connection& connection, const PathRegistration::ID& registrationId) {
  MachineID machineId = dependency<DistibutionClient>().machineID();
  return Select<PathBinding>::all()
      .where("\"pathRegistrationId\" = ?", registrationId)
      .where("\"machineId\" = ?", machineId)
      .limit(1)
      .fetchOne(connection);
}

void deleteIfUnreferenced(Connection& connection, const PathRegistration::ID& registrationId) {
  // The one bound id serves all six uses of ?1. Test and delete share a statement, so no reference
  // can be added between them. A further table that refers to registrations needs its own NOT
  // EXISTS clause here to be counted.
  connection.execute(
      "DELETE FROM \"pathRegistrations\" WHERE \"id\" = ?1"
      " AND NOT EXISTS (SELECT 1 FROM \"projectTemplates\" WHERE \"rootPathRegistrationId\" = ?1)"
      " AND NOT EXISTS (SELECT 1 FROM \"exportPresets\" WHERE \"rootPathRegistrationId\" = ?1)"
      " AND NOT EXISTS (SELECT 1 FROM \"transferPresetDestinations\" WHERE \"pathRegistrationId\" = ?1)"
      " AND NOT EXISTS (SELECT 1 FROM \"importSources\" WHERE \"pathRegistrationId\" = ?1)"
      " AND NOT EXISTS (SELECT 1 FROM \"lightroomCatalogRoots\" WHERE \"pathRegistrationId\" = ?1)",
      registrationId);
}

}  // namespace pelora
