// Which build is running (its release channel, version and application
// identifier) and which machine it runs on, read through the dependency
// client `DistibutionClient`.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Coding/Coding.h"
#include "Dependencies/Dependencies.h"
#include "DistributionClient/ReleaseChannel.h"

namespace pelora {

struct ApplicationResources;

struct DistributionEnvironment {
  ReleaseChannel channel = ReleaseChannel::dev;
  ReleaseVersion version;
  std::string applicationID;

  ReleaseTag tag() const { return {channel, version}; }

  // The environment the application's entries declare: the channel is the entry
  // "DistributionChannel" matched exactly ("dev" for a missing entry or any
  // other text); the version is "ShortVersion" unchanged
  // ("0.0.0" when missing). Nothing else decides the channel.
  static DistributionEnvironment fromApplication(const ApplicationResources& application);
  // The current environment of the registry's `distributionClient`.
  static DistributionEnvironment current();

  bool operator==(const DistributionEnvironment&) const = default;
  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hasher.combine(static_cast<int>(channel));
    hasher.combine(version.rawValue);
    hasher.combine(applicationID);
  }
};

// The identifier of the machine, keying per-machine rows. Equality is that of
// the text, case included; its coded form is the bare text.
struct MachineID {
  std::string rawValue;

  PELORA_SINGLE_VALUE(MachineID, rawValue)
  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hasher.combine(rawValue);
  }
};

namespace machine_identity {

// The application's identifier for the derivation below.
inline constexpr std::string_view kApplicationID = "4f1c2a7e-8b3d-4c59-9e26-d07a5b13c8f4";

// The application-specific identifier of a machine: HMAC-SHA256 keyed by the
// 16 bytes of the machine id (32 hexadecimal digits, as in /etc/machine-id)
// over the 16 bytes of kApplicationID, first 16 bytes, with the version-4 and
// variant bits set, as upper-case canonical text. The machine id itself never
// leaves the machine. Nothing for text that is not a machine id.
std::optional<MachineID> derive(std::string_view machineIDText);

// The derived identifier from the first readable machine-id file; else the
// identifier kept in `storedFile`, made at random and stored (atomically,
// first writer wins) when there is none. Nothing when no machine-id file is
// readable and the stored one can be neither read nor written.
std::optional<MachineID> resolve(const std::vector<std::filesystem::path>& machineIDFiles,
                                 const std::filesystem::path& storedFile);

// PRETTY_HOSTNAME of a machine-info file's text (KEY=value lines, values
// optionally quoted); nothing when absent or empty.
std::optional<std::string> prettyHostname(std::string_view machineInfo);

}  // namespace machine_identity

// Registered as `distributionClient`. A client built without an operation
// (`DistibutionClient{}`) reports "Unimplemented: 'DistibutionClient.<op>'"
// on each call and answers a placeholder.
struct DistibutionClient {
  std::function<DistributionEnvironment()> currentDistributionEnvironment = unimplementedEnvironment();
  std::function<MachineID()> machineID = unimplementedMachineID();
  std::function<std::optional<std::string>()> machineName =
      unimplemented<std::optional<std::string>()>("DistibutionClient.machineName");

  static constexpr std::string_view dependencyName = "distributionClient";
  static DistibutionClient liveValue();
  // Fixed answers, reporting nothing: dev / "test" / the application identifier (or
  // "com.test.app"), machine "test-machine", no machine name.
  static DistibutionClient testValue();

 private:
  static std::function<DistributionEnvironment()> unimplementedEnvironment();
  static std::function<MachineID()> unimplementedMachineID();
};

}  // namespace pelora
