// The release channel and release version of a build of the application,
// with their text, JSON and stored forms (the raw text in each), and the
// tag that joins them ("beta/1.2.3").
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "Coding/Coding.h"

namespace pelora {

// Channels have no order: two channels are equal or different. The raw text
// is matched exactly (enumFromText<ReleaseChannel>): "Beta" names no channel.
enum class ReleaseChannel { dev, beta, release };
PELORA_ENUM_TEXTS(ReleaseChannel, {dev, "dev"}, {beta, "beta"}, {release, "release"})

// The version text exactly as a build declares it; any text is a version.
struct ReleaseVersion {
  std::string rawValue;

  static ReleaseVersion local() { return {"local"}; }

  PELORA_SINGLE_VALUE(ReleaseVersion, rawValue)
  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hasher.combine(rawValue);
  }
};

// A channel written as a fixed text in the source: a text that names no
// channel does not build.
consteval ReleaseChannel releaseChannel(std::string_view text) {
  if (auto channel = enumFromText<ReleaseChannel>(text)) return *channel;
  throw std::logic_error("not a release channel");
}

namespace detail {
// The channel and version text of a tag's text form. Slashes at the start are
// skipped, the first slash after the channel ends it, and the rest (further
// slashes included) is the version, which must not be empty.
constexpr std::optional<std::pair<ReleaseChannel, std::string_view>> splitReleaseTag(std::string_view text) {
  auto start = text.find_first_not_of('/');
  if (start == std::string_view::npos) return std::nullopt;
  text.remove_prefix(start);
  auto slash = text.find('/');
  if (slash == std::string_view::npos || slash + 1 == text.size()) return std::nullopt;
  auto channel = enumFromText<ReleaseChannel>(text.substr(0, slash));
  if (!channel) return std::nullopt;
  return std::pair{*channel, text.substr(slash + 1)};
}
}  // namespace detail

// A tag written as a fixed text in the source; a text that is not a tag does
// not build.
struct FixedReleaseTag {
  consteval FixedReleaseTag(const char* literal) : text(literal) {  // NOLINT: implicit by design
    if (!detail::splitReleaseTag(text)) throw std::logic_error("not a release tag");
  }
  std::string_view text;
};

// A channel with a version. Text form: the channel's raw text, "/", the
// version text unchanged. Nothing is escaped, so a version holding a slash
// still round-trips; an empty version formats but does not parse back.
struct ReleaseTag {
  ReleaseChannel channel = ReleaseChannel::dev;
  ReleaseVersion version;

  static std::optional<ReleaseTag> parse(std::string_view text) {
    auto parts = detail::splitReleaseTag(text);
    if (!parts) return std::nullopt;
    return ReleaseTag{parts->first, {std::string(parts->second)}};
  }
  static ReleaseTag fixed(FixedReleaseTag tag) { return *parse(tag.text); }

  std::string description() const {
    return std::string(enumText(channel)) + "/" + version.rawValue;
  }

  bool operator==(const ReleaseTag&) const = default;
  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hasher.combine(static_cast<int>(channel));
    hasher.combine(version.rawValue);
  }
};

}  // namespace pelora
