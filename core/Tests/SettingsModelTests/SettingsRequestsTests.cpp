/*
 * Checks at compile time that the settings requests satisfy ObservableRequest, and at run time
 * that a request's equality and hash follow the machine it was made on. The test builds the same
 * eight requests three times, twice on machine "a" and once on "b", and compares them position by
 * position.
 */
#include <gtest/gtest.h>

#include "Database/Observation.h"
#include "SettingsModel/ExportConfiguration.h"
#include "SettingsModel/ImportSources.h"
#include "SettingsModel/ProjectConfiguration.h"
#include "SettingsModel/TransferConfiguration.h"
#include "SettingsTestDatabase.h"

namespace pelora {

static_assert(ObservableRequest<ExportConfigurationRequest>);
static_assert(ObservableRequest<ExportConfigurations>);
static_assert(ObservableRequest<LocatedImportSourcesRequest>);
static_assert(ObservableRequest<LocatedImportSourceRequest>);
static_assert(ObservableRequest<AllProjectConfigurations>);
static_assert(ObservableRequest<DefaultProjectConfiguration>);
static_assert(ObservableRequest<DefaultProjectsRoot>);
static_assert(ObservableRequest<TransferConfigurationRequest>);
static_assert(ObservableRequest<TransferConfigurations>);

namespace {

template <class Request>
void expectSharedOnlyOnTheSameMachine(const Request& here, const Request& again, const Request& elsewhere) {
  EXPECT_EQ(here, again);
  // Unequal requests may share a hash, so nothing is asked of the hash of `elsewhere`.
  EXPECT_EQ(std::hash<Request>()(here), std::hash<Request>()(again));
  EXPECT_NE(here, elsewhere);
}

// Requests read the machine when they are made, so equal requests made on
// one machine share one observation and a request keeps its machine.
TEST(SettingsRequests, RequestsCarryTheMachineTheyWereMadeOn) {
  ExportPreset::ID preset{UUID::fromString("11111111-1111-4111-8111-111111111111").value()};
  // A lambda, so that the constructors run inside onTestMachine, while that machine's dependencies
  // are installed.
  auto make = [&] {
    return std::tuple{ExportConfigurationRequest(preset), ExportConfigurations(), LocatedImportSourcesRequest(),
                      LocatedImportSourceRequest(ImportSource::ID{}), AllProjectConfigurations(),
                      DefaultProjectConfiguration(), TransferConfigurationRequest(TransferPreset::ID{}),
                      TransferConfigurations()};
  };
  auto here = testing::onTestMachine({.id = "a"}, make);
  auto again = testing::onTestMachine({.id = "a"}, make);
  auto elsewhere = testing::onTestMachine({.id = "b"}, make);
  EXPECT_EQ(std::get<0>(here).machineId, MachineID{"a"});
  // The count passed below must match the tuple: 8 gives I = 0 to 7, and a ninth request would go
  // uncompared until it is raised.
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (expectSharedOnlyOnTheSameMachine(std::get<I>(here), std::get<I>(again), std::get<I>(elsewhere)), ...);
  }(std::make_index_sequence<8>());
  // On one machine, different preset ids are enough to keep two requests apart.
  EXPECT_NE(ExportConfigurationRequest(preset, MachineID{"a"}), ExportConfigurationRequest(ExportPreset::ID{}, MachineID{"a"}));
}

}  // namespace
}  // namespace pelora
