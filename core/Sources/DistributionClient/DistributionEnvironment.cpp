/*
 * Answers which build is running and which machine it runs on. The machine identifier comes from
 * the first source that works: one derived from the system's machine id, a random one kept in the
 * state folder, or one that lasts as long as the process. The machine's name comes from the
 * machine-info file, else from the host name. The client's live value leads to these functions,
 * and its test value gives a fixed identifier and no name.
 */
#include "DistributionClient/DistributionEnvironment.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <mutex>
#include <sstream>

#include "AtomicFiles/AtomicFiles.h"
#include "Coding/UUID.h"
#include "ApplicationResources/ApplicationResources.h"
#include "UserFiles/UserFiles.h"
#include "XDGDirectories/XDGDirectories.h"

namespace pelora {

namespace fs = std::filesystem;

DistributionEnvironment DistributionEnvironment::fromApplication(const ApplicationResources& application) {
  // Absent and unknown channel texts both end as `dev`. A missing version reads as "0.0.0" and a
  // missing application identifier as empty text.
  DistributionEnvironment environment;
  auto channelText = application.infoString("DistributionChannel").value_or("dev");
  environment.channel = enumFromText<ReleaseChannel>(channelText).value_or(ReleaseChannel::dev);
  environment.version = {application.infoString("ShortVersion").value_or("0.0.0")};
  environment.applicationID = application.applicationIdentifier.value_or("");
  return environment;
}

DistributionEnvironment DistributionEnvironment::current() {
  return dependency<DistibutionClient>().currentDistributionEnvironment();
}

namespace machine_identity {
namespace {

// A line or a few: what lies there otherwise (a FIFO, a device, a folder, a
// large file) is refused at once and counts as no file.
std::optional<std::string> readFile(const fs::path& path) {
  // A thrown failure becomes none, so callers go on to their next source.
  try {
    return readUserFile(path.string(), 64 * 1024);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The result is a view into `text` and must not outlive it; blank text gives an empty view.
std::string_view trimmed(std::string_view text) {
  auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  auto end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

// A stored identifier is accepted only in the canonical form we write.
std::optional<MachineID> storedIdentifier(const fs::path& file) {
  auto text = readFile(file);
  if (!text) return std::nullopt;
  auto value = trimmed(*text);
  auto uuid = UUID::fromString(value);
  // Comparing with the UUID's own text turns away other spellings, so that one identifier has one
  // text wherever it is compared.
  if (!uuid || uuid->uuidString() != value) return std::nullopt;
  return MachineID{std::string(value)};
}

}  // namespace

// Computes HMAC-SHA256 of the application's UUID with the machine id as key. The same machine id
// gives the same result at every launch with nothing stored, and the machine id cannot be read
// back from it.
std::optional<MachineID> derive(std::string_view machineIDText) {
  machineIDText = trimmed(machineIDText);
  // Anything but 32 hex digits gives none; the text "uninitialized", with 13 characters, ends here
  // and `resolve` tries the next file.
  if (machineIDText.size() != 32) return std::nullopt;
  std::array<unsigned char, 16> key{};
  for (std::size_t i = 0; i < 32; ++i) {
    char c = machineIDText[i];
    int nibble = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (nibble < 0) return std::nullopt;
    // Two digits fill one byte, the high one first: "3f" makes 0x03, then 0x03 << 4 | 0x0F = 0x3F.
    key[i / 2] = static_cast<unsigned char>(key[i / 2] << 4 | nibble);
  }
  const UUID::Bytes application = UUID::fromString(kApplicationID)->bytes();
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), application.data(), application.size(),
            digest.data(), &length) ||
      length < 16) {
    return std::nullopt;
  }
  UUID::Bytes bytes{};
  // SHA-256 gives 32 bytes, of which a UUID takes the first 16.
  std::copy_n(digest.begin(), 16, bytes.begin());
  // Sets the version (4) and variant bits of a random-form UUID and keeps the other bits: 0xC7
  // becomes 0x47 in byte 6 and 0x87 in byte 8.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  return MachineID{UUID(bytes).uuidString()};
}

// Files are tried in the given order, and one that is unreadable or malformed is passed over. A
// derived identifier is not written to `storedFile`, which matters only when no system file
// serves.
std::optional<MachineID> resolve(const std::vector<fs::path>& machineIDFiles, const fs::path& storedFile) {
  for (const auto& file : machineIDFiles) {
    if (auto text = readFile(file)) {
      if (auto identifier = derive(*text)) return identifier;
    }
  }
  if (auto stored = storedIdentifier(storedFile)) return stored;
  // Made once and kept: rows written under the identifier must be found again
  // at the next launch. Linking the written file into place fails when another
  // process got there first; its identifier then wins.
  std::error_code error;
  // The error is not examined here: without the folder the write below cannot succeed.
  fs::create_directories(storedFile.parent_path(), error);
  auto candidate = UUID::random().uuidString();
  // The temporary file lies beside the final one because a hard link cannot cross file systems;
  // the process id keeps two processes launching together from sharing it.
  auto temporary = storedFile;
  temporary += ".new-" + std::to_string(::getpid());
  try {
    writeFileAtomically(temporary, candidate + "\n");
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // Unlike a rename, `link` never replaces an existing name. Once linked, both names lead to the
  // same file, so removing the temporary one leaves the stored identifier in place.
  bool linked = ::link(temporary.c_str(), storedFile.c_str()) == 0;
  fs::remove(temporary, error);
  if (linked) return MachineID{candidate};
  return storedIdentifier(storedFile);
}

// The last assignment wins, and an empty last one hides those before it. For example,
// PRETTY_HOSTNAME="Back Office" gives Back Office without the quotes.
std::optional<std::string> prettyHostname(std::string_view machineInfo) {
  std::istringstream lines{std::string(machineInfo)};
  std::string line;
  std::optional<std::string> found;
  while (std::getline(lines, line)) {
    auto text = trimmed(line);
    constexpr std::string_view key = "PRETTY_HOSTNAME=";
    if (!text.starts_with(key)) continue;
    text.remove_prefix(key.size());
    // The length check keeps a lone quote, which is both first and last character, from counting
    // as a pair.
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front()) {
      text = text.substr(1, text.size() - 2);
    }
    found = std::string(text);
  }
  // An empty name counts as none, so `liveMachineName` goes on to the host name.
  if (found && found->empty()) return std::nullopt;
  return found;
}

}  // namespace machine_identity

namespace {

MachineID liveMachineID() {
  // The files are consulted again on each call; a lasting identifier rests on their contents, not
  // on a cache.
  auto resolved = machine_identity::resolve({"/etc/machine-id", "/var/lib/dbus/machine-id"},
                                            fs::path(xdg::stateHome()) / "Pelora" / "machine-id");
  if (resolved) return *resolved;
  // Nowhere to keep one: at least the life of the process sees one identifier.
  static const MachineID processIdentifier{UUID::random().uuidString()};
  return processIdentifier;
}

std::optional<std::string> liveMachineName() {
  if (auto info = machine_identity::readFile("/etc/machine-info")) {
    if (auto name = machine_identity::prettyHostname(*info)) return name;
  }
  std::array<char, 256> host{};
  // One byte less than the array is offered, so the zero-filled last byte ends the text even if
  // the name was cut.
  if (::gethostname(host.data(), host.size() - 1) != 0 || host[0] == '\0') return std::nullopt;
  return std::string(host.data());
}

}  // namespace

DistibutionClient DistibutionClient::liveValue() {
  return {
      .currentDistributionEnvironment = [] { return DistributionEnvironment::fromApplication(ApplicationResources::application()); },
      .machineID = liveMachineID,
      .machineName = liveMachineName,
  };
}

// The fixed identifier and absent name keep tests independent of the machine they run on; the
// application identifier still comes from the resources when there is one.
DistibutionClient DistibutionClient::testValue() {
  return {
      .currentDistributionEnvironment =
          [] {
            return DistributionEnvironment{ReleaseChannel::dev, {"test"},
                                           ApplicationResources::application().applicationIdentifier.value_or("com.test.app")};
          },
      .machineID = [] { return MachineID{"test-machine"}; },
      .machineName = [] { return std::optional<std::string>(); },
  };
}

std::function<DistributionEnvironment()> DistibutionClient::unimplementedEnvironment() {
  return [] {
    reportUnimplemented("DistibutionClient.currentDistributionEnvironment");
    return DistributionEnvironment{ReleaseChannel::dev, ReleaseVersion::local(),
                                   ApplicationResources::application().applicationIdentifier.value_or("")};
  };
}

std::function<MachineID()> DistibutionClient::unimplementedMachineID() {
  return [] {
    reportUnimplemented("DistibutionClient.machineID");
    // After the report the caller still gets the live identifier, with the same reading and, if
    // need be, storing of files.
    return liveMachineID();
  };
}

}  // namespace pelora
