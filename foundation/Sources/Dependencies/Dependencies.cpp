#include "Dependencies/Dependencies.h"

#include <cxxabi.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "IssueReporting/IssueReporting.h"

template class pelora::TaskLocal<std::optional<pelora::DependencyValues>>;

namespace pelora {

std::string_view dependencyContextName(DependencyContext context) {
  switch (context) {
    case DependencyContext::live:
      return "live";
    case DependencyContext::preview:
      return "preview";
    case DependencyContext::test:
      return "test";
  }
  return "live";
}

namespace detail {

TaskLocal<std::optional<DependencyValues>> currentDependencyValues;

DependencyKeyInfo::DependencyKeyInfo(const std::type_info& key, const std::string_view* name, ErasedMaker live,
                                     ErasedMaker test, ErasedMaker preview)
    : type(key),
      name(name != nullptr ? std::string(*name) : demangledTypeName(key)),
      live(live),
      test(test),
      preview(preview) {}

DependencyKeyInfo::~DependencyKeyInfo() = default;

const void* currentDependency(const DependencyKeyInfo& key) {
  const auto& bound = currentDependencyValues.get();
  if (bound) return bound->valueFor(key);
  return DependencyValues::current().valueFor(key);
}

namespace {

// One key's default in one context. Its own lock makes the default exactly
// once however many threads ask for it first at the same moment, without
// holding the cache's lock while it is made (a default may read other
// dependencies, which need that lock).
struct Entry {
  std::mutex mutex;
  ErasedValue value;
};

struct Cache {
  std::mutex mutex;
  std::unordered_map<std::type_index, std::shared_ptr<Entry>> entries;
};

struct Registry {
  std::mutex mutex;
  DependencyContext defaultContext = DependencyContext::live;
  std::unordered_map<std::type_index, ErasedFactory> registeredLive;
  std::shared_ptr<Cache> caches[3] = {std::make_shared<Cache>(), std::make_shared<Cache>(),
                                      std::make_shared<Cache>()};
  // Caches replaced by a reset stay alive: references handed out from them
  // must not dangle while work of an earlier test winds down.
  std::vector<std::shared_ptr<Cache>> retired;
};

Registry& registry() {
  static Registry* instance = new Registry();  // outlives detached work at exit
  return *instance;
}

ErasedFactory registeredLiveFactory(const DependencyKeyInfo& key) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  auto found = r.registeredLive.find(key.type);
  return found == r.registeredLive.end() ? ErasedFactory() : found->second;
}

ErasedValue makeLive(const DependencyKeyInfo& key) {
  if (auto registered = registeredLiveFactory(key)) return registered();
  if (key.live) return key.live();
  reportIssue("No live value for dependency '" + key.name + "'; using its test value");
  return key.test();
}

ErasedValue makeDefault(const DependencyKeyInfo& key, DependencyContext context) {
  switch (context) {
    case DependencyContext::live:
      return makeLive(key);
    case DependencyContext::preview:
      if (key.preview) return key.preview();
      if (key.live || registeredLiveFactory(key)) return makeLive(key);
      return key.test();
    case DependencyContext::test:
      if (key.test) return key.test();
      reportIssue("Dependency '" + key.name + "' has no test value; using its live value");
      return makeLive(key);
  }
  return makeLive(key);
}

}  // namespace

std::string demangledTypeName(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled != nullptr ? demangled : type.name();
  std::free(demangled);
  // Issues name a key as its code does: without namespaces (unless it is a
  // template, whose arguments need them).
  if (name.find('<') == std::string::npos) {
    if (auto last = name.rfind("::"); last != std::string::npos) name.erase(0, last + 2);
  }
  return name;
}

ErasedValue defaultDependencyValue(const DependencyKeyInfo& key, DependencyContext context) {
  std::shared_ptr<Cache> cache;
  {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    cache = r.caches[static_cast<int>(context)];
  }
  std::shared_ptr<Entry> entry;
  {
    std::lock_guard lock(cache->mutex);
    auto& slot = cache->entries[key.type];
    if (!slot) slot = std::make_shared<Entry>();
    entry = slot;
  }
  std::lock_guard lock(entry->mutex);
  // A default that throws is not kept: the next use tries again.
  if (!entry->value) entry->value = makeDefault(key, context);
  return entry->value;
}

void registerLiveDependency(const DependencyKeyInfo& key, ErasedFactory factory) {
  std::shared_ptr<Cache> liveCache;
  {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.registeredLive[key.type] = std::move(factory);
    liveCache = r.caches[static_cast<int>(DependencyContext::live)];
  }
  // The old value may still be referenced: keep it, but answer the new one.
  std::lock_guard lock(liveCache->mutex);
  if (auto found = liveCache->entries.find(key.type); found != liveCache->entries.end()) {
    auto& r = registry();
    auto retiredValues = std::make_shared<Cache>();
    retiredValues->entries.emplace(key.type, std::move(found->second));
    liveCache->entries.erase(found);
    std::lock_guard registryLock(r.mutex);
    r.retired.push_back(std::move(retiredValues));
  }
}

}  // namespace detail

DependencyValues DependencyValues::current() {
  if (const auto& bound = detail::currentDependencyValues.get()) return *bound;
  DependencyValues values;
  values.context_ = defaultDependencyContext();
  return values;
}

const void* DependencyValues::valueFor(const detail::DependencyKeyInfo& key) const {
  if (overrides_) {
    if (auto found = overrides_->find(key.type); found != overrides_->end()) return found->second.get();
  }
  // Defaults live as long as the process (or the test) keeps them cached.
  return detail::defaultDependencyValue(key, context_).get();
}

void DependencyValues::setValueFor(const detail::DependencyKeyInfo& key, detail::ErasedValue value) {
  auto changed = overrides_ ? std::make_shared<Overrides>(*overrides_) : std::make_shared<Overrides>();
  (*changed)[key.type] = std::move(value);
  overrides_ = std::move(changed);
}

bool DependencyValues::isOverriddenFor(const detail::DependencyKeyInfo& key) const {
  return overrides_ && overrides_->contains(key.type);
}

DependencyContext currentDependencyContext() { return DependencyValues::current().context(); }

void setDefaultDependencyContext(DependencyContext context) {
  auto& r = detail::registry();
  std::lock_guard lock(r.mutex);
  r.defaultContext = context;
}

DependencyContext defaultDependencyContext() {
  auto& r = detail::registry();
  std::lock_guard lock(r.mutex);
  return r.defaultContext;
}

void resetDependencyDefaults() {
  auto& r = detail::registry();
  std::lock_guard lock(r.mutex);
  for (auto& cache : r.caches) {
    r.retired.push_back(std::move(cache));
    cache = std::make_shared<detail::Cache>();
  }
}

UnimplementedError::UnimplementedError(std::string endpoint)
    : endpoint_(std::move(endpoint)), message_("Unimplemented: '" + endpoint_ + "'") {}

void reportUnimplemented(std::string_view endpoint, std::source_location location) {
  reportIssue("Unimplemented: '" + std::string(endpoint) + "'", location);
}

}  // namespace pelora
