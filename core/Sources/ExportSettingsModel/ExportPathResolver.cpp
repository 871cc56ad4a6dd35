/*
 * Turns a path template and a batch of photos into one outcome per photo, or into the first error
 * met. resolve parses the template, collects the photos' contexts and hands them to a Resolution,
 * whose chooseRunWideVersions has to run before the first resolveItem, because photo paths contain
 * the numbers it picks. Both build paths through prefixOf, which takes version numbers from the
 * shared VersionPlan. Photos are settled in order, and a path given out as created or replaced is
 * remembered in claimed_, so a later photo finds it taken. fixedDirectoryComponents works apart
 * from this and asks nothing about existing files.
 */
#include "ExportSettingsModel/ExportPathResolver.h"

#include <map>
#include <optional>
#include <set>
#include <unordered_set>
#include <utility>

#include "Dependencies/Dependencies.h"
#include "URL/URL.h"

namespace pelora {

namespace ExportPathResolver {

// The member path is declared before message_ and so is filled first; the message reads this->path
// because the parameter has been moved from by then.
UnusablePath::UnusablePath(std::string path)
    : path(std::move(path)), message_("The export path template gives an unusable path: '" + this->path + "'") {}

InvalidTemplate::InvalidTemplate(std::vector<TemplateIssue> issues)
    : issues(std::move(issues)),
      message_("The export path template is not valid: " +
               (this->issues.empty() ? std::string() : this->issues.front().message())) {}

// The reference points into error and is valid only while error lives and is not assigned to.
const std::exception& exception(const Error& error) {
  return std::visit([](const auto& e) -> const std::exception& { return e; }, error);
}

void throwError(const Error& error) {
  // Inside the visitor e has its concrete type, so a handler for UnusablePath catches it; throwing
  // what exception() returns would slice it to std::exception.
  std::visit([](const auto& e) { throw e; }, error);
  throw std::logic_error("unreachable");
}

namespace {

using Components = std::vector<Template::PathComponent>;

bool uses(const Template::PathComponent& component, std::string_view key) {
  return component.tokenKeys.find(std::string(key)) != component.tokenKeys.end();
}

// Every token of the component is run-wide or a sequence; one without
// tokens is run-wide too.
bool isRunWide(const Template::PathComponent& component) {
  // "{date}-{version}" passes; "{seq}" fails, since the token set defines seq as a scalar and its
  // value differs per photo.
  for (const auto& key : component.tokenKeys)
    if (!ExportTokens::runWideKeys().contains(key) && !ExportTokens::sequenceKeys().contains(key)) return false;
  return true;
}

// The version numbers chosen so far in one resolution.
struct VersionPlan {
  // Keyed by component index; filled once and then kept for every photo.
  std::map<std::size_t, std::int64_t> runWide;
  // Belongs to the photo being resolved; resolveItem clears it first.
  std::map<std::size_t, std::int64_t> item;
  // The number under trial for one component, set just while a probe builds its candidates.
  std::optional<std::pair<std::size_t, std::int64_t>> pinned;

  std::optional<std::int64_t> versionOf(std::size_t component) const {
    // The pinned number comes first so that a trial is seen at once. The two maps cannot both hold
    // a component, because their loops pick by opposite answers of isRunWide.
    if (pinned && pinned->first == component) return pinned->second;
    if (auto found = runWide.find(component); found != runWide.end()) return found->second;
    if (auto found = item.find(component); found != item.end()) return found->second;
    return std::nullopt;
  }
};

// The components [0, count) of one photo's path joined with "/"; a
// component that comes out empty still takes its place.
std::string resolvedPrefix(const Components& components, std::size_t count, ExportTokenResolver& resolver,
                           const VersionPlan& plan) {
  std::string path;
  for (std::size_t i = 0; i < count; ++i) {
    if (i) path += '/';
    // Set anew for each level, as one resolver serves them all and two levels may carry different
    // numbers. A level without a number yet gets nullopt, and its version token goes to the
    // fallback.
    resolver.version = plan.versionOf(i);
    path += components[i].resolve(resolver, TokenFallback::token(), Template::defaultSeparators());
  }
  return path;
}

// A path that names a file below the export folder: not empty, not ending in
// "/", without "." or ".." levels. Empty levels (a leading or doubled "/")
// stay below the folder. The system reads a path only up to a NUL ("..<NUL>x"
// is ".."), so a path holding one names something else and is refused.
bool isUsable(std::string_view path) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return false;
  while (true) {
    std::size_t slash = path.find('/');
    // "a//b" passes with an empty middle level, "a/" fails because its last level is empty, and
    // "a/../b" fails at "..".
    std::string_view level = path.substr(0, slash);
    if (level == "." || level == "..") return false;
    if (slash == std::string_view::npos) return !level.empty();
    path.remove_prefix(slash + 1);
  }
}

class Resolution {
 public:
  Resolution(const Components& components, const ExportBatchContext& batch,
             std::vector<ExportItemContext> contexts, const std::function<bool(const std::string&)>& pathExists)
      : components_(components),
        contexts_(std::move(contexts)),
        pathExists_(pathExists),
        locale_(dependency<LocaleKey>()),
        timeZone_(dependency<TimeZoneKey>()),
        batch_(batch) {}

  // Picks, from left to right, one number for each run-wide level with a version, so that all
  // photos share it. Later levels are probed with the earlier numbers already in their prefix.
  std::optional<Error> chooseRunWideVersions() {
    for (std::size_t c = 0; c < components_.size(); ++c) {
      if (!isRunWide(components_[c]) || !uses(components_[c], "version")) continue;
      // When every level up to this one is run-wide, the prefix is the same
      // for every photo and one photo stands for all.
      bool samePrefix = true;
      for (std::size_t i = 0; i <= c; ++i) samePrefix = samePrefix && isRunWide(components_[i]);
      // The minimum keeps an empty batch at 0 photos, so prefixOf does not index into an empty
      // contexts_.
      std::size_t photos = samePrefix ? std::min<std::size_t>(contexts_.size(), 1) : contexts_.size();
      auto found = TokenProbing::probe(
          probeLimit,
          [&](std::int64_t n) {
            plan_.pinned = {c, n};
            std::vector<std::string> prefixes;
            std::unordered_set<std::string> seen;
            for (std::size_t p = 0; p < photos; ++p) {
              // Includes the level being probed. Under "{filename}/{version}/..." the prefixes
              // differ per photo, so the number is tested against each distinct one.
              auto prefix = prefixOf(p, c + 1);
              if (seen.insert(prefix).second) prefixes.push_back(std::move(prefix));
            }
            // Left set, the pin would override the number finally stored for this level.
            plan_.pinned.reset();
            return prefixes;
          },
          [&](const std::string& prefix) { return pathExists_(prefix); });
      if (auto* exhausted = std::get_if<TokenProbing::ProbeExhausted>(&found)) return *exhausted;
      plan_.runWide[c] = std::get<std::int64_t>(found);
    }
    return std::nullopt;
  }

  // Settles one photo: numbers for its own version levels first, then the collision strategy for
  // whatever path results. With "{preset}/{version}" the number is run-wide, so the second photo
  // gets the same path as the first and goes to the strategy.
  std::variant<Outcome, Error> resolveItem(std::size_t photo, CollisionStrategy strategy) {
    plan_.item.clear();
    for (std::size_t c = 0; c < components_.size(); ++c) {
      if (isRunWide(components_[c]) || !uses(components_[c], "version")) continue;
      auto found = TokenProbing::probe(
          probeLimit,
          [&](std::int64_t n) {
            plan_.pinned = {c, n};
            // The whole path is tested, not just the levels up to c, since what must be free is
            // the file itself.
            std::vector<std::string> candidates{prefixOf(photo, components_.size())};
            plan_.pinned.reset();
            return candidates;
          },
          [&](const std::string& path) { return isTaken(path); });
      if (auto* exhausted = std::get_if<TokenProbing::ProbeExhausted>(&found)) return *exhausted;
      plan_.item[c] = std::get<std::int64_t>(found);
    }
    std::string path = prefixOf(photo, components_.size());
    if (!isUsable(path)) return UnusablePath(path);
    // A free path is created whatever the strategy; only a taken one reaches the switch.
    if (!isTaken(path)) return claimed(Outcome::created(std::move(path)));
    switch (strategy) {
      case CollisionStrategy::overwrite:
        return claimed(Outcome::replaced(std::move(path)));
      case CollisionStrategy::skip:
        // Not claimed, because isTaken already reports this path as taken.
        return Outcome::skipped(std::move(path));
      case CollisionStrategy::autoSuffix:
        break;
    }
    // Starts at 2, the plain path counting as the first. With probeLimit 10000 that makes at most
    // 9999 candidates before giving up.
    for (std::int64_t n = 2; n <= probeLimit; ++n) {
      std::string candidate = numberedPath(path, n);
      if (!isUsable(candidate)) return UnusablePath(candidate);
      if (!isTaken(candidate)) return claimed(Outcome::created(std::move(candidate)));
    }
    return TokenProbing::ProbeExhausted(probeLimit);
  }

 private:
  std::string prefixOf(std::size_t photo, std::size_t count) {
    // Uses the locale and time zone read once in the constructor, so every path of the run is
    // formatted alike.
    ExportTokenResolver resolver(batch_, contexts_[photo], std::nullopt, locale_, timeZone_);
    return resolvedPrefix(components_, count, resolver, plan_);
  }

  // Claimed paths are compared as exact strings and looked up first, which spares a pathExists_
  // call for them.
  bool isTaken(const std::string& path) const { return claimed_.contains(path) || pathExists_(path); }

  Outcome claimed(Outcome outcome) {
    claimed_.insert(outcome.path);
    return outcome;
  }

  // Held by reference, like pathExists_ and batch_; the caller's objects must outlive the
  // Resolution.
  const Components& components_;
  std::vector<ExportItemContext> contexts_;
  const std::function<bool(const std::string&)>& pathExists_;
  Locale locale_;
  TimeZone timeZone_;
  const ExportBatchContext& batch_;
  VersionPlan plan_;
  std::unordered_set<std::string> claimed_;
};

}  // namespace

Result resolve(std::string_view templateText, const ExportBatchContext& batch, CollisionStrategy strategy,
               std::size_t itemCount, const std::function<ExportItemContext(std::size_t, std::int64_t)>& itemContext,
               const std::function<bool(const std::string&)>& pathExists) {
  auto parsed = TemplateParser::parse(templateText);
  // Unreadable text or an unknown token would otherwise become literal
  // folder and file names.
  if (auto issues = parsed.issues(ExportTokens::tokenSet()); !issues.empty()) return InvalidTemplate(std::move(issues));
  const Components components = parsed.templateValue.pathComponents();

  std::vector<ExportItemContext> contexts;
  contexts.reserve(itemCount);
  // All contexts are gathered up front, because choosing a run-wide number can need the prefixes
  // of every photo.
  for (std::size_t i = 0; i < itemCount; ++i) contexts.push_back(itemContext(i, static_cast<std::int64_t>(i) + 1));

  Resolution resolution(components, batch, std::move(contexts), pathExists);
  if (auto error = resolution.chooseRunWideVersions()) return std::move(*error);
  std::vector<Outcome> outcomes;
  outcomes.reserve(itemCount);
  for (std::size_t i = 0; i < itemCount; ++i) {
    auto outcome = resolution.resolveItem(i, strategy);
    // One failing photo discards the outcomes collected so far; the caller gets the error alone.
    if (auto* error = std::get_if<Error>(&outcome)) return std::move(*error);
    outcomes.push_back(std::move(std::get<Outcome>(outcome)));
  }
  return outcomes;
}

std::vector<std::string> fixedDirectoryComponents(std::string_view templateText, const ExportBatchContext& batch) {
  auto components = TemplateParser::parse(templateText).templateValue.pathComponents();
  std::vector<std::string> names;
  // A single component is the file name, so there is no folder to report.
  if (components.size() < 2) return names;
  ExportTokenResolver resolver(batch, ExportItemContext{.filename = std::nullopt, .ext = {}, .position = 0,
                                                        .captureDateTime = std::nullopt},
                               std::nullopt);
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    const auto& component = components[i];
    // Stops at the first level that depends on a photo or on probing:
    // "{preset}/{date}/{filename}/x.jpg" gives the preset's name and the date.
    if (!isRunWide(component) || uses(component, "version")) break;
    std::string name;
    for (const auto& segment : component.segments) {
      if (!segment.isToken()) {
        name += segment.text;
        continue;
      }
      auto value = resolver.resolve(segment.text);
      // A missing value, such as no project name, ends the list before this level, and the partly
      // built name is dropped.
      if (!value) return names;
      name += *value;
    }
    if (name.empty()) break;
    names.push_back(TokenTemplating::replacingControlCharacters(name));
  }
  return names;
}

}  // namespace ExportPathResolver

}  // namespace pelora
