// A support folder of its own and a fresh shared-value cache for each test,
// so the paste configuration's file starts absent; "another process" is a
// second cache over the same folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "ApplicationDirectories/ApplicationDirectories.h"
#include "Dependencies/Dependencies.h"
#include "FeatureStore/Effect.h"
#include "PasteConfigFeature/PasteConfig.h"
#include "SharedState/SharedReferences.h"
#include "TestSupport/TestSupport.h"
#include "URL/URL.h"

namespace pelora::testing {

class PasteFixture : public ::testing::Test {
 protected:
  PasteFixture() { values = valuesWithFreshCache(); }

  DependencyValues valuesWithFreshCache() {
    DependencyValues v = DependencyValues::current();
    const URL url = URL::fileURL(support.path().string(), true);
    v.set<ApplicationDirectories>(ApplicationDirectories{[url] { return url; }, [url] { return url; }});
    v.set<SharedReferencesKey>(SharedReferences::make({}));
    v.set<DismissEffect>(DismissEffect{[count = dismissals] { ++*count; }});
    return v;
  }
  template <class F>
  decltype(auto) run(F&& body) {
    return withDependencies(values, std::forward<F>(body));
  }
  // Writes pending file changes.
  void flush() {
    run([] { dependency<SharedReferencesKey>()->flush(); });
  }
  // What a new process reads.
  PasteConfig readAgain() {
    return withDependencies(valuesWithFreshCache(), [] { return sharedPasteConfig().get(); });
  }

  std::filesystem::path file() const { return pasteConfigFilePath(support.path()); }
  void writeFile(const std::string& text) const { std::ofstream(file(), std::ios::binary) << text; }
  std::string fileText() const {
    std::ifstream in(file(), std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
  }

  TemporaryDirectory support;
  std::shared_ptr<int> dismissals = std::make_shared<int>(0);
  DependencyValues values;
};

}  // namespace pelora::testing
