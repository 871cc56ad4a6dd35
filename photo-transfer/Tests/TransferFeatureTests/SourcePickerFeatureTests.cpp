// The source picker with the test store: the selection kept in step with the
// cards and cameras listed, the listings and their failures, and the folder
// dialog.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "FeatureStoreTesting/TestStore.h"
#include "IssueReporting/IssueReporting.h"
#include "TransferFeature/SourcePickerFeature.h"
#include "TransferFeature/TransferPreferenceKeys.h"
#include "TransferModel/SourceVolumeClient.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;

// The path is built as a folder URL, with a trailing "/". Cards made with the same name compare
// equal, so tests rebuild them instead of storing them.
SourceVolume card(const std::string& name, bool isCameraCard = true) {
  return SourceVolume{URL::fileURL("/media/jo/" + name, true), name, true, true, isCameraCard, std::nullopt, std::nullopt};
}
// The dereference relies on the volume's URL being a file URL, which card() guarantees.
SourceRoot rootOf(const SourceVolume& volume) { return SourceRoot::folder(*RootURL::fromURL(volume.url)); }
// Without a slot the source is the whole camera; with one it is a single slot of it.
SourceRoot camera(const std::string& id, std::optional<std::string> slot = std::nullopt) {
  return SourceRoot::camera({id, std::move(slot)});
}
// The report the picker sends its parent when the source changes; nullopt says that nothing is
// chosen any more.
SourcePickerFeature::Action told(std::optional<SourceRoot> source) { return SourcePickerFeature::delegate{SourcePickerFeature::Delegate::didChangeSource{std::move(source)}}; }

// Cameras whose slots are "A" and "B".
std::function<void(DependencyValues&)> cameraSlots() {
  return [](DependencyValues& values) {
    auto client = SourceCameraClient::testValue();
    // The slots are answered for whatever id is asked, so the tests need no matching list of
    // cameras in the client.
    client.slots = [](const std::string& id) {
      return std::vector<CameraSource>{{id, std::string("A")}, {id, std::string("B")}};
    };
    values.set<SourceCameraClient>(client);
  };
}

TEST(SourcePickerTest, TheSelectionFollowsTheListedCardsAndCameras) {
  TestStore<SourcePickerFeature> store(SourcePickerFeature::State(), SourcePickerFeature{}, cameraSlots());
  // Nothing mounted or connected: nothing chosen, nothing told.
  store.send(SourcePickerFeature::volumesLoaded{{}}, [](SourcePickerFeature::State& s) { s.volumes = std::vector<SourceVolume>{}; });
  // No state change is given here and no report is received: an empty listing with nothing chosen
  // must leave the picker silent.
  store.send(SourcePickerFeature::camerasLoaded{{}});

  // A camera first: chosen whole, before its slots arrive, and kept then.
  const ConnectedCamera x{"cam-1", std::string("X-T5")};
  // The first camera is chosen in the same step that lists it, with no slot, because the slots are
  // fetched by a later effect.
  store.send(SourcePickerFeature::camerasLoaded{{x}}, [&](SourcePickerFeature::State& s) {
    s.cameras = {x};
    s.selection = camera("cam-1");
  });
  // The report comes before slotsLoaded, so the parent learns of the camera without waiting for
  // its slots.
  store.receive(told(camera("cam-1")));
  store.receive(SourcePickerFeature::slotsLoaded{"cam-1", {"A", "B"}},
                [](SourcePickerFeature::State& s) { s.slotNames["cam-1"] = {"A", "B"}; });
  // A card arriving later does not take its place.
  store.send(SourcePickerFeature::volumesLoaded{{card("CARD")}}, [](SourcePickerFeature::State& s) { s.volumes = std::vector<SourceVolume>{card("CARD")}; });

  // A slot the camera does not list stays chosen while the camera is here.
  store.send(SourcePickerFeature::sourceCameraButtonTapped{"cam-1", std::string("C")},
             [](SourcePickerFeature::State& s) { s.selection = camera("cam-1", "C"); });
  // The known slots are "A" and "B", yet "C" is accepted as tapped: the choice is not checked
  // against slotNames.
  store.receive(told(camera("cam-1", "C")));
  // Listing the same camera again must not reset the choice to the whole camera. What keeps the
  // selection is the camera's id, not its slot.
  store.send(SourcePickerFeature::camerasLoaded{{x}});
  // The camera leaves: the first card takes over, and the slots go.
  store.send(SourcePickerFeature::camerasLoaded{{}}, [](SourcePickerFeature::State& s) {
    s.cameras.clear();
    s.slotNames.clear();
    s.selection = rootOf(card("CARD"));
  });
  // Losing the chosen source is reported once, with its replacement; there is no report of an
  // empty choice in between.
  store.receive(told(rootOf(card("CARD"))));
  // The card is unmounted: nothing is left to choose.
  store.send(SourcePickerFeature::volumesLoaded{{}}, [](SourcePickerFeature::State& s) {
    s.volumes = std::vector<SourceVolume>{};
    s.selection.reset();
  });
  store.receive(told(std::nullopt));
}

TEST(SourcePickerTest, TheFirstCardIsChosenAndAnEqualListingTellsNothing) {
  TestStore<SourcePickerFeature> store{SourcePickerFeature::State()};
  const std::vector<SourceVolume> two{card("A"), card("B")};
  store.send(SourcePickerFeature::volumesLoaded{two}, [&](SourcePickerFeature::State& s) {
    s.volumes = two;
    s.selection = rootOf(card("A"));
  });
  store.receive(told(rootOf(card("A"))));
  // The listing equals the one held and the selection still stands, so neither a state change nor
  // a report may follow.
  store.send(SourcePickerFeature::volumesLoaded{two});
  // Tapping the chosen card again tells the form again.
  store.send(SourcePickerFeature::sourceFolderButtonTapped{card("A").url});
  store.receive(told(rootOf(card("A"))));
  // selectedSource resolves the chosen root back to the listed volume, so a view gets the whole
  // card and not just its URL.
  EXPECT_EQ(store.state().selectedSource(), (SourcePickerFeature::SelectedSource{SourcePickerFeature::SelectedSource::Volume{card("A")}}));
}

TEST(SourcePickerTest, ListingsKeepCardsOnlyAndOnlyTheLatestLands) {
  // Listings run as effects and may overlap, so the counter is atomic, and it is shared because
  // the closure outlives this scope's copy of it.
  auto calls = std::make_shared<std::atomic<int>>(0);
  TestStore<SourcePickerFeature> store(SourcePickerFeature::State(), SourcePickerFeature{}, [calls](DependencyValues& values) {
    SourceVolumeClient client;
    client.mountedVolumes = [calls] {
      // The number is taken before the sleep, so a listing that is later replaced has still used
      // up its number.
      const int call = ++*calls;
      // The sleep is on the store's clock, which stands still until the test advances it. That
      // holds the listings open long enough to be overtaken.
      dependency<ContinuousClockKey>()->sleep(1s);
      // Each listing tells itself apart by its second card.
      return std::vector<SourceVolume>{card("DISK", false), card("CARD"), card("CARD" + std::to_string(call))};
    };
    client.changes = [] {
      return AsyncStream<SourceVolumeClient::Change>::of({std::monostate{}, std::monostate{}, std::monostate{}});
    };
    values.set<SourceVolumeClient>(client);
  });
  store.send(SourcePickerFeature::task{});
  // One volumesDidChange comes from the task itself and three from the changes stream, so four
  // listings are asked for before any can answer.
  for (int i = 0; i < 4; ++i) store.receive(SourcePickerFeature::volumesDidChange{});
  store.advance(1s);
  // The fourth listing names "CARD4". DISK is missing because it is not a camera card, and the
  // results of listings one to three must not arrive.
  const std::vector<SourceVolume> last{card("CARD"), card("CARD4")};
  store.receive(SourcePickerFeature::volumesLoaded{last}, [&](SourcePickerFeature::State& s) {
    s.volumes = last;
    s.selection = rootOf(card("CARD"));
  });
  store.receive(told(rootOf(card("CARD"))));
}

TEST(SourcePickerTest, FailedListingsAreReported) {
  TestStore<SourcePickerFeature> store(SourcePickerFeature::State(), SourcePickerFeature{}, [](DependencyValues& values) {
    SourceVolumeClient volumes;
    volumes.mountedVolumes = []() -> std::vector<SourceVolume> { throw std::runtime_error("no mount table"); };
    values.set<SourceVolumeClient>(volumes);
    auto cameras = SourceCameraClient::testValue();
    // The error is thrown from the slots call, so the camera itself is still listed and chosen
    // below.
    cameras.slots = [](const std::string& id) -> std::vector<CameraSource> {
      throw SourceCameraError::notConnected(id);
    };
    values.set<SourceCameraClient>(cameras);
  });
  {
    // The expected issue is scoped to this block, so the camera failure further down cannot be
    // counted as this one.
    ExpectedIssues issue("mounted volumes");
    store.send(SourcePickerFeature::volumesDidChange{});
    // A failed listing still answers, with an empty list: volumes goes from unset to empty.
    store.receive(SourcePickerFeature::volumesLoaded{{}}, [](SourcePickerFeature::State& s) { s.volumes = std::vector<SourceVolume>{}; });
    EXPECT_EQ(issue.matched(), 1);
  }
  ExpectedIssues issue("camera slots");
  const ConnectedCamera x{"cam-1", std::nullopt};
  store.send(SourcePickerFeature::camerasLoaded{{x}}, [&](SourcePickerFeature::State& s) {
    s.cameras = {x};
    s.selection = camera("cam-1");
  });
  store.receive(told(camera("cam-1")));
  // A failed slot request sends no action to wait for, so the store is finished before the issue
  // count is read.
  store.finish();
  EXPECT_EQ(issue.matched(), 1);
}

TEST(SourcePickerTest, TheFolderDialogChoosesListsAndRemembersItsFirstFolder) {
  const URL trips = URL::fileURL("/home/jo/Trips", true);
  const URL other = URL::fileURL("/home/jo/Other", true);
  TestStore<SourcePickerFeature> store{SourcePickerFeature::State()};
  store.send(SourcePickerFeature::chooseFolderButtonTapped{}, [](SourcePickerFeature::State& s) { s.isChoosingFolder = true; });
  // Three folders are returned and the first wins: trips is listed, chosen and remembered, while
  // both copies of other are ignored.
  store.send(SourcePickerFeature::sourceImporterResponse{SourcePickerFeature::ImporterResult::success({trips, other, other})}, [&](SourcePickerFeature::State& s) {
    s.isChoosingFolder = false;
    s.folders = {trips};
    s.selection = SourceRoot::folder(*RootURL::fromURL(trips));
    s.lastUsedFolder.set(trips);
  });
  store.receive(told(SourceRoot::folder(*RootURL::fromURL(trips))));
  // The same folder again (without its trailing "/"): chosen, not listed twice.
  store.send(SourcePickerFeature::sourceImporterResponse{SourcePickerFeature::ImporterResult::success({URL::fileURL("/home/jo/Trips", false)})},
             [&](SourcePickerFeature::State& s) { s.lastUsedFolder.set(URL::fileURL("/home/jo/Trips", false)); });
  store.receive(told(SourceRoot::folder(*RootURL::fromURL(trips))));
  // A URL that is no file URL closes the dialog and changes nothing else.
  store.send(SourcePickerFeature::chooseFolderButtonTapped{}, [](SourcePickerFeature::State& s) { s.isChoosingFolder = true; });
  // The URL parses, so fromString can be dereferenced, but it has no file scheme and therefore
  // cannot become a folder root.
  store.send(SourcePickerFeature::sourceImporterResponse{SourcePickerFeature::ImporterResult::success({*URL::fromString("camera://cam-1/A")})},
             [](SourcePickerFeature::State& s) { s.isChoosingFolder = false; });
  {
    ExpectedIssues issue("source importer");
    // The failure is reported as an issue and expects no state change; the dialog is already
    // closed at this point.
    store.send(SourcePickerFeature::sourceImporterResponse{SourcePickerFeature::ImporterResult::failure("denied")});
    EXPECT_EQ(issue.matched(), 1);
  }
  // A new picker lists the remembered folder once and chooses nothing.
  withDependencies(
      [&](DependencyValues& values) { values = store.dependencies(); },
      [&] {
        // This is the spelling without the trailing "/", because the second dialog answer was the
        // last to be stored. Reading it needs the store's own dependencies, which hold the
        // preference.
        const URL remembered = *lastUsedTransferSourceFolder().get();
        // The same folder is passed in and also found in the preference, and the list must hold it
        // once.
        SourcePickerFeature::State fresh(std::nullopt, {remembered});
        EXPECT_EQ(fresh.folders, std::vector<URL>{remembered});
        EXPECT_EQ(SourcePickerFeature::State().folders, std::vector<URL>{remembered});
        EXPECT_FALSE(SourcePickerFeature::State().selection.has_value());
      });
}

}  // namespace
}  // namespace pelora
