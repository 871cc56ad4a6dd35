/*
 * Reads version texts into numbers and orders them. The comparison picks its reader by channel, a
 * whole number for dev and a semantic version otherwise, and falls back to matching the raw texts
 * when either side cannot be read. Unreadable text travels up as an empty optional, from the
 * number reader through the version parser to the comparison.
 */
#include "DistributionClient/SemanticVersion.h"

#include <charconv>
#include <vector>

namespace pelora {

std::optional<std::int64_t> wholeNumber(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  // Stops empty text and a lone sign, so text.front() below has a character to read.
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // from_chars takes the minus sign but not the plus sign.
  if (text.front() == '+') text.remove_prefix(1);
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits alone do not guarantee a fit: "9223372036854775808" is one past the 64-bit maximum and
  // gives nothing.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

namespace {

// The pieces are views into the caller's text and must not outlive it. With keepEmpty there is at
// least one piece, even for empty text, so parse can take pieces[0] unchecked.
std::vector<std::string_view> split(std::string_view text, char separator, bool keepEmpty) {
  std::vector<std::string_view> pieces;
  while (true) {
    auto at = text.find(separator);
    auto piece = text.substr(0, at);
    if (keepEmpty || !piece.empty()) pieces.push_back(piece);
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + 1);
  }
}

// The number after `prefix`; nothing when it is missing or not a number.
std::optional<std::int64_t> labelledNumber(std::string_view piece, std::string_view prefix) {
  // The prefix is not checked here: callers test starts_with first, since substr throws on a piece
  // shorter than the prefix.
  return wholeNumber(piece.substr(prefix.size()));
}

}  // namespace

std::optional<SemanticVersion> SemanticVersion::parse(std::string_view text) {
  auto pieces = split(text, '-', true);
  auto core = split(pieces[0], '.', false);
  // "1..2.3" still gives three numbers, while "-1.2.3" has an empty first piece and is refused.
  if (core.size() != 3) return std::nullopt;
  SemanticVersion version;
  std::int64_t* fields[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    auto number = wholeNumber(core[i]);
    if (!number) return std::nullopt;
    *fields[i] = *number;
  }
  if (pieces.size() == 1 || !pieces[1].starts_with("beta.")) return version;
  auto beta = labelledNumber(pieces[1], "beta.");
  if (!beta) return std::nullopt;
  PreRelease preRelease{*beta, std::nullopt};
  if (pieces.size() > 2 && pieces[2].starts_with("rc.")) {
    auto rc = labelledNumber(pieces[2], "rc.");
    if (!rc) return std::nullopt;
    preRelease.rc = *rc;
  }
  version.preRelease = preRelease;
  return version;
}

std::strong_ordering operator<=>(const SemanticVersion::PreRelease& a, const SemanticVersion::PreRelease& b) {
  if (auto order = a.beta <=> b.beta; order != 0) return order;
  // A beta's release candidates come before the beta itself.
  if (a.rc.has_value() != b.rc.has_value()) return a.rc ? std::strong_ordering::less : std::strong_ordering::greater;
  // Both sides have a candidate number here or neither does, so testing one is enough to read
  // both.
  return a.rc ? *a.rc <=> *b.rc : std::strong_ordering::equal;
}

std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b) {
  if (auto order = a.major <=> b.major; order != 0) return order;
  if (auto order = a.minor <=> b.minor; order != 0) return order;
  if (auto order = a.patch <=> b.patch; order != 0) return order;
  // A final release comes after every pre-release of its numbers.
  if (a.preRelease.has_value() != b.preRelease.has_value()) {
    return a.preRelease ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  return a.preRelease ? *a.preRelease <=> *b.preRelease : std::strong_ordering::equal;
}

namespace {

// The result describes the current side: stored 5 and current 7 give newer.
template <class T>
VersionComparison::Case ordered(const T& stored, const T& current) {
  if (stored == current) return VersionComparison::compatible;
  return stored < current ? VersionComparison::newer : VersionComparison::older;
}

}  // namespace

std::optional<VersionComparison::Case> VersionComparison::compare(const ReleaseTag& stored, const ReleaseTag& current) {
  if (stored.channel != current.channel) return std::nullopt;
  const auto& storedText = stored.version.rawValue;
  const auto& currentText = current.version.rawValue;
  if (stored.channel == ReleaseChannel::dev) {
    auto a = wholeNumber(storedText);
    auto b = wholeNumber(currentText);
    if (a && b) return ordered(*a, *b);
  } else {
    auto a = SemanticVersion::parse(storedText);
    auto b = SemanticVersion::parse(currentText);
    if (a && b) {
      // Release 1.2.3 and 1.2.9 are compatible in either direction; 1.2.9 stored and 1.3.0 running
      // goes on to give newer.
      if (stored.channel == ReleaseChannel::release && a->major == b->major && a->minor == b->minor) {
        return VersionComparison::compatible;
      }
      return ordered(*a, *b);
    }
  }
  // Reached when at least one side is unreadable: "local" matches "local", but "local" against
  // "12" has no answer.
  if (storedText == currentText) return VersionComparison::compatible;
  return std::nullopt;
}

}  // namespace pelora
