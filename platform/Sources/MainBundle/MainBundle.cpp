#include "MainBundle/MainBundle.h"

namespace pelora {

const MainBundle& MainBundle::application() {
  static const MainBundle bundle = [] {
    MainBundle made{"co.sorvanel.Pelora",
                    {
                        {"BundleDirectoryName", "Pelora"},
                        {"CFBundleName", "Pelora"},
                        {"CFBundleDisplayName", "Pelora"},
                    }};
    // An empty configured value leaves its entry out, as a missing key.
    auto put = [&](const char* key, std::string_view value) {
      if (!value.empty()) made.info.emplace(key, std::string(value));
    };
    put("DistributionChannel", PELORA_DISTRIBUTION_CHANNEL);
    put("CFBundleShortVersionString", PELORA_SHORT_VERSION);
    put("CFBundleVersion", PELORA_BUNDLE_VERSION);
    put("NSHumanReadableCopyright", PELORA_COPYRIGHT);
    put("UpdateFeedHost", PELORA_UPDATE_FEED_HOST);
    return made;
  }();
  return bundle;
}

}  // namespace pelora
