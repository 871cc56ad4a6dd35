/*
 * Works out where an application keeps its data and its caches, and hands the answer out as two
 * closures that return fixed URLs. The naming rule sits in live, which liveValue feeds with the
 * environment, the main bundle and the XDG folders. testValue bypasses that rule and builds on a
 * random temporary folder.
 */
#include "BundleDirectories/BundleDirectories.h"

#include <cstdio>
#include <cstdlib>

#include "Coding/UUID.h"
#include "XDGDirectories/XDGDirectories.h"

namespace pelora {

BundleDirectories BundleDirectories::live(bool sandboxed, const MainBundle& bundle, const URL& applicationSupport,
                                          const URL& caches) {
  // Returns before the name is looked up, so a sandboxed bundle may lack both names.
  if (sandboxed) return {[applicationSupport] { return applicationSupport; }, [caches] { return caches; }};
  std::optional<std::string> name = bundle.infoString("BundleDirectoryName");
  if (!name || name->empty()) name = bundle.bundleIdentifier;
  if (!name || name->empty()) {
    std::fputs(
        "BundleDirectories: cannot namespace per-app directories — Bundle.main has neither a `BundleDirectoryName` "
        "Info.plist key nor a `bundleIdentifier`.\n",
        stderr);
    std::abort();
  }
  URL support = applicationSupport.appending(*name, DirectoryHint::isDirectory);
  URL cache = caches.appending(*name, DirectoryHint::isDirectory);
  return {[support] { return support; }, [cache] { return cache; }};
}

BundleDirectories BundleDirectories::liveValue() {
  // Only the variable's presence counts: set to an empty string, it still means sandboxed.
  static const BundleDirectories value =
      live(std::getenv("APP_SANDBOX_CONTAINER_ID") != nullptr, MainBundle::application(),
           URL::fileURL(xdg::dataHome(), true), URL::fileURL(xdg::cacheHome(), true));
  return value;
}

BundleDirectories BundleDirectories::testValue() {
  // One UUID serves both folders, so they stay siblings under the same base.
  static const BundleDirectories value = [] {
    URL base = URL::fileURL(xdg::temporaryDirectory(), true)
                   .appending("BundleDirectories-" + UUID::random().uuidString(), DirectoryHint::isDirectory);
    URL support = base.appending("Application Support", DirectoryHint::isDirectory);
    URL caches = base.appending("Caches", DirectoryHint::isDirectory);
    return BundleDirectories{[support] { return support; }, [caches] { return caches; }};
  }();
  return value;
}

}  // namespace pelora
