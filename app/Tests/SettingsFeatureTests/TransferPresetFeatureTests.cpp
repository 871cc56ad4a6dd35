#include <gtest/gtest.h>

#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "FeatureStoreTesting/TestStore.h"
#include "SettingsFeature/Transfer/TransferPresetFeature.h"
#include "SettingsModel/TransferConfiguration.h"
#include "SettingsTestDatabase.h"

namespace pelora {
namespace {

using F = TransferPresetFeature;

class TransferPresetFeatureTest : public ::testing::Test {
 protected:
  std::function<void(DependencyValues&)> prepare() {
    return [this](DependencyValues& values) {
      testing::TestMachine{}.install(values);
      values.set<DefaultDatabaseKey>(database);
    };
  }
  TransferPreset create(const std::string& pathTemplate, std::vector<std::string> folders = {}) {
    return database.write([&](Connection& c) {
      return withDependencies(prepare(), [&] {
        TransferPreset preset = createTransferPreset(c, "Card", TransferPathTemplate{pathTemplate},
                                                     CopiedFilePolicy::verifySourceAndDestination,
                                                     ExistingFilePolicy::verifyByContent);
        std::vector<RootURL> roots;
        for (const auto& folder : folders) roots.push_back(RootURL::fromFileSystemPath(folder));
        if (!roots.empty())
          saveTransferPresetSettings(c, preset.id, roots, TransferPathTemplate{pathTemplate},
                                     CopiedFilePolicy::verifySourceAndDestination, ExistingFilePolicy::verifyByContent);
        return preset;
      });
    });
  }
  F::State make(const TransferPreset& preset, bool isNew = false) {
    return withDependencies(prepare(), [&] { return F::State(preset, isNew); });
  }

  Database database = testing::migratedSettingsDatabase();
};

TEST_F(TransferPresetFeatureTest, WithoutAConfigurationTheFormTakesTheDefaults) {
  TransferPreset unknown;
  unknown.name = "Gone";
  for (bool isNew : {false, true}) {
    const F::State state = make(unknown, isNew);
    ASSERT_TRUE(state.settings);
    EXPECT_TRUE(state.settings->rootURLs.empty());
    EXPECT_EQ(state.settings->templateText, "{path}/{original}");
    EXPECT_EQ(state.settings->copiedFilePolicy, CopiedFilePolicy::verifyDestination);
    EXPECT_EQ(state.settings->existingFilePolicy, ExistingFilePolicy::verifyBySize);
    EXPECT_FALSE(state.settings->isChoosingDestination);
    EXPECT_EQ(state.name.get(), "Gone");
    EXPECT_EQ(state.isNew, isNew);
    EXPECT_FALSE(state.hasAppeared);
  }
}

TEST_F(TransferPresetFeatureTest, AStoredPresetGivesItsTemplatePoliciesAndFolders) {
  struct Case {
    std::string stored, shown;
  };
  for (const Case& c : {Case{"", "{path}/{original}"}, Case{"  ", "{path}/{original}"},
                        Case{"  a/{path} ", "  a/{path} "}}) {
    const F::State state = make(create(c.stored));
    EXPECT_EQ(state.settings->templateText, c.shown) << "stored: '" << c.stored << "'";
    EXPECT_EQ(state.settings->copiedFilePolicy, CopiedFilePolicy::verifySourceAndDestination);
    EXPECT_EQ(state.settings->existingFilePolicy, ExistingFilePolicy::verifyByContent);
  }

  // A folder bound elsewhere here shows there; one unbound here, as registered.
  const TransferPreset preset = create("{original}", {"/Cards/A", "/Cards/B"});
  database.write([](Connection& c) {
    c.execute(R"(UPDATE "pathBindings" SET "currentUrl" = 'file:///Moved/A/' WHERE "currentUrl" = 'file:///Cards/A/')");
    c.execute(R"(DELETE FROM "pathBindings" WHERE "currentUrl" = 'file:///Cards/B/')");
  });
  const F::State state = make(preset);
  EXPECT_EQ(state.settings->rootURLs.elements(),
            (std::vector<RootURL>{RootURL::fromFileSystemPath("/Moved/A"), RootURL::fromFileSystemPath("/Cards/B")}));
}

TEST_F(TransferPresetFeatureTest, OnlyAChangedNameReachesTheNameHook) {
  auto calls = std::make_shared<std::vector<std::pair<std::string, std::string>>>();
  F feature;
  feature.onNameChange = [calls](const std::string& from, const std::string& to, F::State&) {
    calls->emplace_back(from, to);
    return Effect<F::Action>::none();
  };
  TestStore<F> store(make(create("{original}")), feature, prepare());
  store.setExhaustivity(Exhaustivity::off);
  store.send(F::settings{TransferSettingsFeature::copiedFilePolicyChanged{CopiedFilePolicy::skipVerification}});
  EXPECT_EQ(store.state().settings->copiedFilePolicy, CopiedFilePolicy::skipVerification);
  store.send(F::onAppear{});
  EXPECT_TRUE(store.state().hasAppeared);
  EXPECT_TRUE(calls->empty());
  store.send(F::nameChanged{"Trip"});
  store.send(F::nameChanged{"Trip"});
  EXPECT_EQ(*calls, (std::vector<std::pair<std::string, std::string>>{{"Card", "Trip"}}));
  EXPECT_EQ(store.state().name.get(), "Trip");
}

}  // namespace
}  // namespace pelora
