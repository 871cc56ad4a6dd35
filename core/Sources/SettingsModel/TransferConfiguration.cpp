/*
 * Reads transfer presets together with their destination folders and writes changes back. Fetching
 * loads the presets first and then their destinations in one joined query, grouped by preset and
 * resolved for one machine. Saving matches the wanted folders against the registrations in use,
 * rewrites the destination rows in full and finally drops registrations nothing refers to. Those
 * steps depend on each other, so they belong in a single write transaction.
 */
#include "SettingsModel/TransferConfiguration.h"

#include <map>
#include <set>

#include "DatabaseTables/TableStatements.h"
#include "Dependencies/Dependencies.h"
#include "SettingsModel/ExportConfiguration.h"
#include "SettingsModel/SettingsSQL.h"
#include "UnicodeText/UnicodeText.h"

namespace pelora {

namespace {

using settings_sql::parameterList;

// Strips one leading space character per round and stops at the first other character. " \t" is
// used up in two rounds and is blank; " a" fails in the second. Empty text is blank, while a lone
// line break is not.
bool isBlank(std::string_view text) {
  // The white-space characters without line breaks: space, tab and the
  // space separators (no-break space, the en/em spaces, ideographic space).
  static const std::string_view spaces[] = {" ",      "\t",     "\u00a0", "\u1680", "\u2000", "\u2001",
                                            "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007",
                                            "\u2008", "\u2009", "\u200a", "\u202f", "\u205f", "\u3000"};
  while (!text.empty()) {
    bool matched = false;
    for (auto space : spaces)
      if (text.starts_with(space)) {
        // Removes the whole encoded character, which can be several bytes: in UTF-8 the
        // ideographic space takes three.
        text.remove_prefix(space.size());
        matched = true;
        break;
      }
    if (!matched) return false;
  }
  return true;
}

}  // namespace

std::vector<RootURL> TransferConfiguration::destinationURLs() const {
  std::vector<RootURL> urls;
  for (const auto& destination : destinations) urls.push_back(destination.url());
  return urls;
}

// An absent and a blank template both mean the default. Blankness is only tested: a template that
// passes is returned unchanged, with its outer spaces.
TransferPathTemplate effectivePathTemplate(const TransferPreset& preset) {
  if (preset.relativePathTemplate && !isBlank(preset.relativePathTemplate->rawValue))
    return *preset.relativePathTemplate;
  return TransferPathTemplate::defaultValue();
}

// Fills the gaps of the stored preset, so that the result has a value for each setting: an absent
// policy becomes verifyDestination or verifyBySize.
TransferSettings TransferConfiguration::transferSettings() const {
  return {.destinations = destinationURLs(),
          .templateValue = effectivePathTemplate(transferPreset),
          .copiedFilePolicy = transferPreset.copiedFilePolicy.value_or(CopiedFilePolicy::verifyDestination),
          .existingFilePolicy = transferPreset.existingFilePolicy.value_or(ExistingFilePolicy::verifyBySize)};
}

// A preset without destinations gets no entry in the result, so callers must look ids up with find
// and treat a miss as an empty list.
std::unordered_map<TransferPreset::ID, std::vector<TransferConfigurationDestination>> fetchDestinations(
    Connection& connection, const std::vector<TransferPreset::ID>& presetIds, const MachineID& machineId) {
  std::unordered_map<TransferPreset::ID, std::vector<TransferConfigurationDestination>> byPreset;
  if (presetIds.empty()) return byPreset;
  // The machine condition sits in the ON clause on purpose. In WHERE it would drop destinations
  // that have no binding on this machine; here they stay, with the binding columns NULL. As a
  // registration has at most one binding per machine, each destination yields one row.
  std::string sql =
      "SELECT " + Selection<TransferPresetDestination>::columnsOf("transferPresetDestinations").sql() + ", " +
      Selection<PathRegistration>::columnsOf("pathRegistrations").sql() + ", " +
      Selection<PathBinding>::columnsOf("pathBindings").sql() +
      " FROM \"transferPresetDestinations\""
      " JOIN \"pathRegistrations\""
      " ON \"transferPresetDestinations\".\"pathRegistrationId\" = \"pathRegistrations\".\"id\""
      " LEFT JOIN \"pathBindings\" ON \"pathRegistrations\".\"id\" = \"pathBindings\".\"pathRegistrationId\""
      " AND \"pathBindings\".\"machineId\" = ?"
      " WHERE \"transferPresetDestinations\".\"transferPresetId\" IN (" +
      parameterList(presetIds.size()) +
      ")"
      " ORDER BY \"transferPresetDestinations\".\"position\"";
  auto statement = connection.cachedStatement(sql);
  // Parameters are numbered by their place in the text: the machine comes first, in the join, and
  // the ids follow. Three ids take the numbers 2, 3 and 4.
  statement->bind(1, machineId);
  for (std::size_t i = 0; i < presetIds.size(); ++i) statement->bind(static_cast<int>(i) + 2, presetIds[i]);
  RowReader row(*statement);
  while (statement->step()) {
    // Decoding goes by column order, so the tuple must list the types in the order of the three
    // selections above.
    auto [destination, registration, binding] =
        row.decodeRow<std::tuple<TransferPresetDestination, PathRegistration, std::optional<PathBinding>>>();
    // Copied out because the destination is moved from in the next statement. Rows arrive sorted
    // by position across all presets, for example A0, B0, A1; appending each to its own preset
    // keeps A as 0, 1.
    auto presetId = destination.transferPresetId;
    byPreset[presetId].push_back({std::move(destination), std::move(registration), std::move(binding)});
  }
  return byPreset;
}

// The machine is read once, when the request is made, so later fetches of the same request do not
// consult the dependency again.
TransferConfigurationRequest::TransferConfigurationRequest(TransferPreset::ID presetId)
    : presetId(std::move(presetId)), machineId(dependency<DistibutionClient>().machineID()) {}

TransferConfigurationRequest::Value TransferConfigurationRequest::fetch(Connection& connection) const {
  auto preset = Select<TransferPreset>::all().where("\"id\" IN (?)", presetId).limit(1).fetchOne(connection);
  // An unknown preset gives an absent value, whereas a known one without destinations gives a
  // configuration with an empty list.
  if (!preset) return std::nullopt;
  auto destinations = fetchDestinations(connection, {presetId}, machineId);
  TransferConfiguration configuration{std::move(*preset), {}};
  if (auto found = destinations.find(presetId); found != destinations.end())
    configuration.destinations = std::move(found->second);
  return configuration;
}

TransferConfigurations::TransferConfigurations() : machineId(dependency<DistibutionClient>().machineID()) {}

// Takes two queries however many presets there are. The result keeps the database's order by name,
// since the loop follows the presets and uses the map only for lookup.
TransferConfigurations::Value TransferConfigurations::fetch(Connection& connection) const {
  auto presets = Select<TransferPreset>::all().orderBy("\"name\"").fetchAll(connection);
  std::vector<TransferPreset::ID> ids;
  for (const auto& preset : presets) ids.push_back(preset.id);
  auto destinations = fetchDestinations(connection, ids, machineId);
  Value configurations;
  for (auto& preset : presets) {
    TransferConfiguration configuration{std::move(preset), {}};
    // The id is read from the configuration because the preset has already been moved into it.
    if (auto found = destinations.find(configuration.transferPreset.id); found != destinations.end())
      configuration.destinations = std::move(found->second);
    configurations.push_back(std::move(configuration));
  }
  return configurations;
}

// The table has no UNIQUE rule on names, so distinct names rest on passing all the existing ones
// to uniquePresetName before the insert.
TransferPreset createTransferPreset(Connection& connection, std::string_view name,
                                    const TransferPathTemplate& pathTemplate, CopiedFilePolicy copiedFilePolicy,
                                    ExistingFilePolicy existingFilePolicy) {
  auto names = connection.fetchAll<std::string>("SELECT \"name\" FROM \"transferPresets\"");
  return insertReturning(connection,
                         TransferPreset::Draft{.id = std::nullopt,
                                               .name = uniquePresetName(name, {names.begin(), names.end()}),
                                               .relativePathTemplate = pathTemplate,
                                               .copiedFilePolicy = copiedFilePolicy,
                                               .existingFilePolicy = existingFilePolicy});
}

void saveTransferPresetSettings(Connection& connection, const TransferPreset::ID& presetId,
                                const std::vector<RootURL>& folders, const TransferPathTemplate& pathTemplate,
                                CopiedFilePolicy copiedFilePolicy, ExistingFilePolicy existingFilePolicy) {
  // The policies are wrapped so that they are stored as JSON text. An id that matches no preset
  // updates nothing, and inserting folders for it afterwards then fails on the foreign key.
  connection.execute(
      "UPDATE \"transferPresets\" SET \"relativePathTemplate\" = ?, \"copiedFilePolicy\" = ?, "
      "\"existingFilePolicy\" = ? WHERE \"id\" IN (?)",
      pathTemplate, JSONColumn<CopiedFilePolicy>{copiedFilePolicy}, JSONColumn<ExistingFilePolicy>{existingFilePolicy},
      presetId);
  replaceTransferPresetDestinations(connection, presetId, folders);
}

// Keeps the registration of a folder that stays in the list, and with it the bindings other
// machines have for it. Only folders not matched below are registered anew.
void replaceTransferPresetDestinations(Connection& connection, const TransferPreset::ID& presetId,
                                       const std::vector<RootURL>& folders) {
  MachineID machineId = dependency<DistibutionClient>().machineID();
  auto current = connection.fetchAll<std::tuple<TransferPresetDestination, PathRegistration>>(
      "SELECT " + Selection<TransferPresetDestination>::columnsOf("transferPresetDestinations").sql() + ", " +
          Selection<PathRegistration>::columnsOf("pathRegistrations").sql() +
          " FROM \"transferPresetDestinations\" JOIN \"pathRegistrations\""
          " ON \"transferPresetDestinations\".\"pathRegistrationId\" = \"pathRegistrations\".\"id\""
          " WHERE \"transferPresetDestinations\".\"transferPresetId\" = ?",
      presetId);

  std::map<PathRegistration::ID, RootURL> bound;
  // Without current destinations there is nothing to look up, and the IN list would be empty.
  if (!current.empty()) {
    std::string sql = "SELECT " + Selection<PathBinding>::columnsOf("pathBindings").sql() +
                      " FROM \"pathBindings\" WHERE \"machineId\" = ? AND \"pathRegistrationId\" IN (" +
                      parameterList(current.size()) + ")";
    auto statement = connection.cachedStatement(sql);
    statement->bind(1, machineId);
    for (std::size_t i = 0; i < current.size(); ++i)
      statement->bind(static_cast<int>(i) + 2, std::get<1>(current[i]).id);
    RowReader row(*statement);
    while (statement->step()) {
      auto binding = row.decodeRow<PathBinding>();
      bound.insert_or_assign(binding.pathRegistrationId, binding.currentUrl);
    }
  }
  // Locations compare as paths, canonically equivalent spellings equal.
  std::map<std::string, PathRegistration::ID> byLocation;
  for (const auto& [destination, registration] : current) {
    auto found = bound.find(registration.id);
    // A folder is known by where this machine finds it, and by its original location only when it
    // has no binding here. If it was registered as /a and is bound here to /b, then /b matches it
    // and /a counts as a new folder.
    const RootURL& location = found != bound.end() ? found->second : registration.originalUrl;
    byLocation.insert_or_assign(nfcNormalized(location.path()), destination.pathRegistrationId);
  }

  std::vector<PathRegistration::ID> chosen;
  for (const auto& folder : folders) {
    if (auto found = byLocation.find(nfcNormalized(folder.path())); found != byLocation.end()) {
      chosen.push_back(found->second);
    } else {
      chosen.push_back(registerPath(connection, folder).first.id);
    }
  }

  // The old rows go first because the new ones reuse positions from 0 and often the same
  // registrations, which the UNIQUE rules would refuse. With an empty list the preset simply ends
  // up without destinations.
  connection.execute("DELETE FROM \"transferPresetDestinations\" WHERE \"transferPresetId\" = ?", presetId);
  if (!chosen.empty()) {
    std::string sql =
        "INSERT INTO \"transferPresetDestinations\" (\"id\", \"transferPresetId\", \"pathRegistrationId\", "
        "\"position\") VALUES ";
    // The NULL id is replaced by the column's uuid() default. Two folders give two groups and six
    // parameters, bound in the order preset, registration, position.
    for (std::size_t i = 0; i < chosen.size(); ++i) sql += i ? ", (NULL, ?, ?, ?)" : "(NULL, ?, ?, ?)";
    auto statement = connection.cachedStatement(sql);
    int index = 1;
    for (std::size_t i = 0; i < chosen.size(); ++i) {
      statement->bind(index++, presetId);
      statement->bind(index++, chosen[i]);
      statement->bind(index++, static_cast<std::int64_t>(i));
    }
    statement->execute();
  }

  // Comes after the rewrite, because a registration still referred to cannot be deleted. Those
  // chosen again are skipped; the others go only if no other record uses them.
  std::set<PathRegistration::ID> kept(chosen.begin(), chosen.end());
  for (const auto& [destination, registration] : current)
    if (!kept.contains(destination.pathRegistrationId)) deleteIfUnreferenced(connection, destination.pathRegistrationId);
}

void deleteTransferPreset(Connection& connection, const TransferPreset::ID& presetId) {
  // The ids must be collected before the delete, as the cascade removes the destination rows that
  // hold them. The registrations themselves are not touched by it and are cleaned up one by one
  // afterwards.
  auto registrations = connection.fetchAll<PathRegistration::ID>(
      "SELECT \"pathRegistrationId\" FROM \"transferPresetDestinations\" WHERE \"transferPresetId\" = ?", presetId);
  connection.execute("DELETE FROM \"transferPresets\" WHERE \"id\" IN (?)", presetId);
  for (const auto& registration : registrations) deleteIfUnreferenced(connection, registration);
}

}  // namespace pelora
