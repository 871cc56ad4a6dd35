/*
 * Builds the immutable effect trees that a store later interprets, rewrites them as a child's
 * effects become its parent's, and handles what effect bodies throw. The make functions create
 * nodes and start nothing, and a null pointer stands for an effect that does nothing.
 * transformEffect copies a tree at each level of composition, extending its scope paths and
 * wrapping its action callbacks, so an action sent deep inside passes through the mappings from
 * the innermost outwards. The scope paths it extends are sequences of ids ordered from the
 * outermost component, and containment is a prefix test.
 */
#include "FeatureStore/Effect.h"

#include <string>

#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {

std::string_view effectKindName(EffectKind kind) {
  switch (kind) {
    case EffectKind::none: return "none";
    case EffectKind::send: return "send";
    case EffectKind::run: return "run";
    case EffectKind::merge: return "merge";
    case EffectKind::concatenate: return "concatenate";
    case EffectKind::cancellable: return "cancellable";
    case EffectKind::cancel: return "cancel";
    case EffectKind::cancelPath: return "cancelPath";
    case EffectKind::debounce: return "debounce";
    case EffectKind::throttle: return "throttle";
  }
  // Reached only by a value outside the enumeration. The switch has no default, so a compiler that
  // checks enum switches can point out a kind added without a name.
  return "unknown";
}

void DismissEffect::operator()() const {
  // The live and test values are both empty; transformEffect fills in the function while a body
  // runs under a transform that has a dismiss action.
  if (dismiss)
    dismiss();
  else
    reportIssue("Dismiss was called outside the effect of a presented feature; nothing is dismissed.");
}

namespace detail {

EffectTransform::EffectTransform() = default;
EffectTransform::~EffectTransform() = default;
EffectTransform::EffectTransform(const EffectTransform&) = default;
EffectTransform& EffectTransform::operator=(const EffectTransform&) = default;

EffectPtr transformEffect(const EffectPtr& effect, const EffectTransform& transform) {
  if (!effect) return nullptr;
  // Nodes are shared and const, so the change goes into a copy; other holders of the original tree
  // see no difference.
  auto node = std::make_shared<EffectNode>(*effect);
  node->path = effect->path.prefixed(transform.prefix);
  switch (effect->kind) {
    case EffectKind::send:
      // A send's action is mapped right here, while a run's actions are mapped one by one as they
      // are sent.
      if (transform.action) node->action = transform.action(effect->action);
      break;
    case EffectKind::run:
      if ((transform.action || transform.dismissAction) && effect->consume) {
        // The lambda owns copies of the callbacks, because it can be called long after `effect`
        // and `transform` are gone.
        node->consume = [inner = effect->consume, map = transform.action, dismissAction = transform.dismissAction](
                            const ErasedSend& outer, std::function<void()> started, std::function<void()> returned) {
          ErasedSend mapped = map ? ErasedSend([outer, map](std::any action) { outer(map(std::move(action))); })
                                  : outer;
          if (!dismissAction) return inner(mapped, std::move(started), std::move(returned));
          // The consumption keeps the dependencies in force where it starts.
          std::optional<Task<void>> task;
          // The task leaves through the optional because it is created inside the callback that
          // has the override in force.
          withDependencies(
              [&](DependencyValues& values) {
                values.set<DismissEffect>(DismissEffect{[outer, dismissAction] { outer(*dismissAction); }});
              },
              [&] { task.emplace(inner(mapped, std::move(started), std::move(returned))); });
          return std::move(*task);
        };
      } else if (transform.action || transform.dismissAction) {
        node->body = [inner = effect->body, map = transform.action, dismissAction = transform.dismissAction](
                         const ErasedSend& outer, std::stop_token token) {
          ErasedSend mapped = map ? ErasedSend([outer, map](std::any action) { outer(map(std::move(action))); })
                                  : outer;
          if (dismissAction) {
            withDependencies(
                [&](DependencyValues& values) {
                  // Dismissal goes through `outer`, not `mapped`: the dismiss action is already
                  // the parent's, and mapping it again would treat it as a child's. With nested
                  // presentations the innermost override is applied last, so a body dismisses its
                  // nearest presentation.
                  values.set<DismissEffect>(DismissEffect{[outer, dismissAction] { outer(*dismissAction); }});
                },
                [&] { inner(mapped, std::move(token)); });
          } else {
            inner(mapped, std::move(token));
          }
        };
      }
      break;
    // The other kinds carry no action of their own; their path is already prefixed and their
    // children are handled below.
    default:
      break;
  }
  for (auto& child : node->children) child = transformEffect(child, transform);
  return node;
}

EffectPtr makeMerge(std::vector<EffectPtr> effects) {
  std::vector<EffectPtr> flat;
  for (auto& effect : effects) {
    if (!effect || effect->kind == EffectKind::none) continue;
    // One level of unfolding is enough, since a merge built here never has a merge as a child:
    // merging (a, b), none and c gives a, b, c. The children carry their own paths, so dropping
    // the inner node loses no scoping.
    if (effect->kind == EffectKind::merge)
      flat.insert(flat.end(), effect->children.begin(), effect->children.end());
    else
      flat.push_back(std::move(effect));
  }
  if (flat.empty()) return nullptr;
  if (flat.size() == 1) return flat.front();
  auto node = std::make_shared<EffectNode>();
  node->kind = EffectKind::merge;
  node->children = std::move(flat);
  return node;
}

EffectPtr makeConcatenate(std::vector<EffectPtr> effects) {
  std::vector<EffectPtr> kept;
  for (auto& effect : effects)
    if (effect && effect->kind != EffectKind::none) kept.push_back(std::move(effect));
  // A nested concatenation stays as a single child, which keeps the order. As with merge, no
  // effects give null and a single one is returned unwrapped.
  if (kept.empty()) return nullptr;
  if (kept.size() == 1) return kept.front();
  auto node = std::make_shared<EffectNode>();
  node->kind = EffectKind::concatenate;
  node->children = std::move(kept);
  return node;
}

EffectPtr makeSend(std::any action, std::source_location location) {
  auto node = std::make_shared<EffectNode>();
  node->kind = EffectKind::send;
  node->action = std::move(action);
  node->location = location;
  return node;
}

namespace {

// A run effect made here, with the task-locals in force here.
std::shared_ptr<EffectNode> runNode(std::source_location location) {
  auto node = std::make_shared<EffectNode>();
  node->kind = EffectKind::run;
  // Captured now because the body runs later on another thread; transformEffect copies it along,
  // so mapping an effect keeps the context of its creation.
  node->context = TaskLocalContext::current();
  node->location = location;
  return node;
}

}  // namespace

EffectPtr makeRun(RunBody body, std::source_location location) {
  auto node = runNode(location);
  node->body = std::move(body);
  return node;
}

EffectPtr makeConsume(ConsumeBody consume, std::source_location location) {
  auto node = runNode(location);
  // `body` stays empty. A set `consume` is what tells the two forms of a run effect apart, as in
  // transformEffect.
  node->consume = std::move(consume);
  return node;
}

EffectPtr makeCancellable(EffectPtr effect, AnyID id, bool cancelInFlight) {
  auto node = std::make_shared<EffectNode>();
  node->kind = EffectKind::cancellable;
  node->children.push_back(std::move(effect));
  node->id = std::move(id);
  node->cancelInFlight = cancelInFlight;
  // `effect` must not be null, and it has been moved from by now, so the location is read through
  // the child.
  node->location = node->children.front()->location;
  return node;
}

EffectPtr makeCancel(AnyID id, std::source_location location) {
  auto node = std::make_shared<EffectNode>();
  node->kind = EffectKind::cancel;
  node->id = std::move(id);
  node->location = location;
  return node;
}

EffectPtr makeCancelPath(ScopePath path) {
  auto node = std::make_shared<EffectNode>();
  node->kind = EffectKind::cancelPath;
  node->path = std::move(path);
  return node;
}

EffectPtr makeDebounce(EffectPtr effect, AnyID id, std::chrono::nanoseconds duration, std::source_location location) {
  auto node = std::make_shared<EffectNode>();
  node->kind = EffectKind::debounce;
  node->children.push_back(std::move(effect));
  node->id = std::move(id);
  node->duration = duration;
  // The wrapper keeps a context of its own, separate from that of any run effect inside it.
  node->context = TaskLocalContext::current();
  node->location = location;
  return node;
}

EffectPtr makeThrottle(EffectPtr effect, AnyID id, std::chrono::nanoseconds duration, bool latest,
                       std::source_location location) {
  auto node = std::make_shared<EffectNode>();
  node->kind = EffectKind::throttle;
  node->children.push_back(std::move(effect));
  node->id = std::move(id);
  node->duration = duration;
  node->latest = latest;
  node->context = TaskLocalContext::current();
  node->location = location;
  return node;
}

void runGuarded(const std::function<void()>& body, const std::function<void(std::exception_ptr)>& onError,
                const std::stop_token& token, const std::source_location& location) {
  try {
    body();
  } catch (...) {
    // A body that throws once it was asked to stop was cancelled, whatever it threw.
    if (token.stop_requested()) return;
    auto error = std::current_exception();
    if (onError) {
      try {
        onError(error);
      } catch (const std::exception& failure) {
        // A failing handler is reported here instead of letting its exception leave runGuarded.
        reportIssue(std::string("An effect's error handler threw: ") + failure.what(), location);
      } catch (...) {
        reportIssue("An effect's error handler threw an unknown exception.", location);
      }
      return;
    }
    reportIssue("An effect threw an error that no handler received: " + describeError(error, "unknown exception"),
                location);
  }
}

}  // namespace detail

// Takes ownership: `model` must come from `new` and have no other owner, as the last shared
// pointer deletes it.
std::shared_ptr<const AnyID::Base> AnyID::adopt(const Base* model) { return std::shared_ptr<const Base>(model); }

ScopePath ScopePath::of(AnyID component) { return ScopePath({std::move(component)}); }
ScopePath ScopePath::of(AnyID first, AnyID second) { return ScopePath({std::move(first), std::move(second)}); }
ScopePath::ScopePath(const ScopePath&) = default;
ScopePath::ScopePath(ScopePath&&) noexcept = default;
ScopePath& ScopePath::operator=(const ScopePath&) = default;
ScopePath& ScopePath::operator=(ScopePath&&) noexcept = default;
ScopePath::~ScopePath() = default;

ScopePath ScopePath::prefixed(const ScopePath& prefix) const {
  if (prefix.components_.empty()) return *this;
  std::vector<AnyID> joined = prefix.components_;
  // The prefix goes in front because composition works outwards: b/c prefixed with a becomes
  // a/b/c.
  joined.insert(joined.end(), components_.begin(), components_.end());
  return ScopePath(std::move(joined));
}

ScopePath ScopePath::appending(AnyID component) const {
  std::vector<AnyID> joined = components_;
  joined.push_back(std::move(component));
  return ScopePath(std::move(joined));
}

bool ScopePath::isWithin(const ScopePath& other) const {
  // Also keeps the index below in range. A path is within itself and within the empty root path;
  // a/b/c is within a/b, but a/b is not within a/b/c.
  if (other.components_.size() > components_.size()) return false;
  for (std::size_t i = 0; i < other.components_.size(); ++i)
    if (!(components_[i] == other.components_[i])) return false;
  return true;
}

std::string ScopePath::description() const {
  if (components_.empty()) return "(root)";
  std::string out;
  for (const auto& component : components_) {
    if (!out.empty()) out += '/';
    out += component.description();
  }
  return out;
}

}  // namespace pelora
