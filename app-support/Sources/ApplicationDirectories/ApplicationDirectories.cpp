/*
 * Chooses where an application keeps its support files and caches, and hands both places out as
 * functions returning a captured URL. `live` decides between the given roots and a folder per
 * application below them; `liveValue` feeds it the XDG directories, while `testValue` builds paths
 * under the temporary directory.
 */
#include "ApplicationDirectories/ApplicationDirectories.h"

#include <cstdio>
#include <cstdlib>

#include "Coding/UUID.h"
#include "XDGDirectories/XDGDirectories.h"

namespace pelora {

ApplicationDirectories ApplicationDirectories::live(bool sandboxed, const ApplicationResources& application, const URL& applicationSupport,
                                          const URL& caches) {
  // The roots are used as they are here, and no application name is needed.
  if (sandboxed) return {[applicationSupport] { return applicationSupport; }, [caches] { return caches; }};
  std::optional<std::string> name = application.infoString("ApplicationDirectoryName");
  // An empty entry counts as missing, so the identifier takes its place.
  if (!name || name->empty()) name = application.applicationIdentifier;
  if (!name || name->empty()) {
    std::fputs(
        "ApplicationDirectories: cannot namespace per-app directories — the application has neither an `ApplicationDirectoryName` "
        "entry nor an identifier.\n",
        stderr);
    // Without a name the files would land directly in roots that other applications use too.
    std::abort();
  }
  URL support = applicationSupport.appending(*name, DirectoryHint::isDirectory);
  URL cache = caches.appending(*name, DirectoryHint::isDirectory);
  return {[support] { return support; }, [cache] { return cache; }};
}

ApplicationDirectories ApplicationDirectories::liveValue() {
  // The environment is read on the first call only; later changes to it have no effect.
  static const ApplicationDirectories value =
      live(std::getenv("APP_SANDBOX_CONTAINER_ID") != nullptr, ApplicationResources::application(),
           URL::fileURL(xdg::dataHome(), true), URL::fileURL(xdg::cacheHome(), true));
  return value;
}

ApplicationDirectories ApplicationDirectories::testValue() {
  // The random part is drawn once, so callers in one process share the paths and parallel
  // processes do not collide.
  static const ApplicationDirectories value = [] {
    URL base = URL::fileURL(xdg::temporaryDirectory(), true)
                   .appending("ApplicationDirectories-" + UUID::random().uuidString(), DirectoryHint::isDirectory);
    URL support = base.appending("Application Support", DirectoryHint::isDirectory);
    URL caches = base.appending("Caches", DirectoryHint::isDirectory);
    return ApplicationDirectories{[support] { return support; }, [caches] { return caches; }};
  }();
  return value;
}

}  // namespace pelora
