/*
 * Checks the path from a picked scope kind to what the scopes view shows and what is remembered. A
 * pick, made through the menu or sent as an action, changes the shared selection in the store's
 * state; the view then swaps its current scope, and the preferences keep the choice as JSON text.
 * Measurements arrive separately, from a ScopesModel that renders a photo and publishes on the
 * main queue. That queue is a TestScheduler here, so a test has to advance it before queued work
 * takes effect. Several tests pass a null model, because the selection and layout work without
 * one.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>

#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreTesting/TestStore.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"
#include "ScopesFeature/ScopeViews.h"
#include "ScopesFeature/ScopesFeature.h"
#include "ScopesFeature/ScopesView.h"
#include "ScopesTesting.h"
#include "SharedState/SharedReferences.h"
#include "SharedState/UserPreferences.h"
#include "TestSupport/TestSupport.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
using testing::application;
using testing::drawn;

std::shared_ptr<TestScheduler> mainQueue() {
  // The cast gives null if the main queue dependency is not a TestScheduler, so callers rely on
  // the test setup having installed one.
  return std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>());
}

// Which kind of scope the view shows.
std::optional<ScopeKind> shownKind(const ScopesView& view) {
  QWidget* scope = view.currentScope();
  // isVisibleTo asks whether the scope would appear once the view is shown, so this also works for
  // views that a test never shows.
  if (!scope->isVisibleTo(const_cast<ScopesView*>(&view))) return std::nullopt;
  if (dynamic_cast<ScopesHistogramView*>(scope)) return ScopeKind::histogram;
  if (dynamic_cast<ScopesWaveformView*>(scope)) return ScopeKind::waveform;
  if (dynamic_cast<ScopesColorWaveformView*>(scope)) return ScopeKind::colorWaveform;
  return std::nullopt;
}

struct MenuRow {
  std::string text;
  bool checked;
  bool operator==(const MenuRow&) const = default;
};

std::vector<MenuRow> menuRows(ScopesView& view) {
  // The caller owns the menu that makeScopeMenu returns. A new one is built for every reading, so
  // the check marks reflect the selection at that moment.
  std::unique_ptr<QMenu> menu(view.makeScopeMenu());
  std::vector<MenuRow> rows;
  for (QAction* action : menu->actions()) rows.push_back({action->text().toStdString(), action->isChecked()});
  return rows;
}

void pick(ScopesView& view, ScopeKind kind) {
  std::unique_ptr<QMenu> menu(view.makeScopeMenu());
  // The kind's numeric value is used as the row index, so the menu must list the kinds in the
  // order of the enum. Reordering one without the other would pick the wrong scope.
  menu->actions().at(static_cast<int>(kind))->trigger();
}

TEST(ScopesFeatureTests, KindsKeepTheirTextsAndLabels) {
  struct Case {
    ScopeKind kind;
    const char* raw;
    const char* label;
  };
  for (const Case& c : {Case{ScopeKind::histogram, "histogram", "Histogram"},
                        Case{ScopeKind::waveform, "waveform", "Waveform"},
                        Case{ScopeKind::colorWaveform, "colorWaveform", "Color"}}) {
    // This text is what the preferences store, so changing it would make selections saved earlier
    // unreadable. The label is independent of it: colorWaveform is shown as Color.
    EXPECT_EQ(encodeJSON(c.kind), std::string("\"") + c.raw + "\"");
    EXPECT_EQ(label(c.kind), c.label);
  }
}

TEST(ScopesFeatureTests, APickIsWrittenToTheSharedSelectionAndNothingElse) {
  const auto model = ScopesModel::make();
  TestStore<ScopesFeature> store(ScopesFeature::State{scopeSelection(), model});
  // The closure describes the expected change to the state, here the selection alone.
  store.send(ScopesFeature::selectedScopeChanged{ScopeKind::colorWaveform},
             [](ScopesFeature::State& state) { state.selectedScope.set(ScopeKind::colorWaveform); });
  EXPECT_EQ(store.state().model, model);
  // The preference holds the JSON encoding, so the quotation marks are part of the stored text.
  EXPECT_EQ(dependency<UserPreferencesKey>()->text("scopeSelection"), "\"colorWaveform\"");
}

TEST(ScopesFeatureTests, MissingOrUnknownPreferencesShowTheHistogram) {
  application();
  EXPECT_EQ(scopeSelection().get(), ScopeKind::histogram);
  Store<ScopesFeature> store(ScopesFeature::State{scopeSelection(), nullptr});
  ScopesView view(store.view());
  EXPECT_EQ(shownKind(view), ScopeKind::histogram);
  EXPECT_EQ(menuRows(view), (std::vector<MenuRow>{{"Histogram", true}, {"Waveform", false}, {"Color", false}}));

  auto preferences = UserPreferences::inMemory();
  // Well-formed JSON, but not the text of any kind, so decoding has to fall back to the default.
  preferences->setText("scopeSelection", "\"vectorscope\"");
  withDependencies(
      [&](DependencyValues& values) {
        values.set<UserPreferencesKey>(preferences);
        // Shared references are replaced together with the preferences, so that a selection
        // already held in memory cannot stand in for the one to be read.
        values.set<SharedReferencesKey>(SharedReferences::make({}));
      },
      [] { EXPECT_EQ(scopeSelection().get(), ScopeKind::histogram); });
}

TEST(ScopesFeatureTests, AKindPickedInOneViewShowsInEveryViewAndIsRemembered) {
  application();
  pelora::testing::TemporaryDirectory folder;
  const auto path = folder.path() / "preferences.json";
  const auto queue = mainQueue();
  auto inPreferences = [&](std::shared_ptr<UserPreferences> preferences) {
    // The references are made inside the returned function, so each use starts with none loaded,
    // while the preferences are the ones passed in.
    return [preferences](DependencyValues& values) {
      values.set<UserPreferencesKey>(preferences);
      values.set<SharedReferencesKey>(SharedReferences::make({}));
    };
  };
  withDependencies(inPreferences(UserPreferences::file(path)), [&] {
    Store<ScopesFeature> first(ScopesFeature::State{scopeSelection(), nullptr});
    Store<ScopesFeature> second(ScopesFeature::State{scopeSelection(), nullptr});
    ScopesView a(first.view());
    ScopesView b(second.view());
    // The pick goes through the first view only. The second store receives no action and can learn
    // of the change just through the shared selection.
    pick(a, ScopeKind::waveform);
    queue->advance();
    EXPECT_EQ(shownKind(a), ScopeKind::waveform);
    EXPECT_EQ(shownKind(b), ScopeKind::waveform);
    EXPECT_EQ(menuRows(b), (std::vector<MenuRow>{{"Histogram", false}, {"Waveform", true}, {"Color", false}}));
  });
  // The next launch.
  withDependencies(inPreferences(UserPreferences::file(path)), [&] {
    // Nothing in memory is carried over from the block above, so the waveform can come only from
    // the file.
    Store<ScopesFeature> store(ScopesFeature::State{scopeSelection(), nullptr});
    ScopesView view(store.view());
    EXPECT_EQ(shownKind(view), ScopeKind::waveform);
  });
}

TEST(ScopesFeatureTests, ARightClickOpensThePicker) {
  application();
  Store<ScopesFeature> store(ScopesFeature::State{scopeSelection(), nullptr});
  ScopesView view(store.view());
  // The 302 pixels are 300 for the scope and one for the hairline margin on each side.
  view.resize(302, view.heightForWidth(302));
  view.show();
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(40, 40), view.mapToGlobal(QPoint(40, 40)));
  QApplication::sendEvent(&view, &click);
  // The menu is found as a child of the view, so it must be created with the view as its parent.
  auto* menu = view.findChild<QMenu*>();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  ASSERT_EQ(menu->actions().size(), 3);
  // Row 2 is Color. No advance of the main queue follows, so the picking view has to update at
  // once.
  menu->actions().at(2)->trigger();
  menu->close();
  EXPECT_EQ(store.state().selectedScope.get(), ScopeKind::colorWaveform);
  EXPECT_EQ(shownKind(view), ScopeKind::colorWaveform);
}

TEST(ScopesFeatureTests, ScopesTakeTheOfferedWidthAndTheirOwnHeight) {
  application();
  Store<ScopesFeature> store(ScopesFeature::State{scopeSelection(), nullptr});
  ScopesView view(store.view());
  // Until a width is known the scope is 100 high (plus the hairline margin).
  EXPECT_EQ(view.sizeHint().height(), 102);
  // Shown, so each resize is measured at once.
  view.show();
  struct Case {
    ScopeKind kind;
    int height;
  };
  for (const Case& c : {Case{ScopeKind::histogram, 150}, Case{ScopeKind::waveform, 300},
                        Case{ScopeKind::colorWaveform, 300}}) {
    store.send(ScopesFeature::selectedScopeChanged{c.kind});
    // The height depends on the current kind, so the kind must be sent before asking. At 300 wide
    // the histogram takes half the width, 150, and the other two are square.
    view.resize(302, view.heightForWidth(302));
    EXPECT_EQ(view.currentScope()->geometry(), QRect(1, 1, 300, c.height)) << encodeJSON(c.kind);
    EXPECT_EQ(view.height(), c.height + 2);
  }
}

TEST(ScopesFeatureTests, WithoutAModelOnlyTheHairlineOrTheGraticuleShows) {
  application();
  Store<ScopesFeature> store(ScopesFeature::State{scopeSelection(), nullptr});
  ScopesView view(store.view());
  for (const ScopeKind kind : {ScopeKind::histogram, ScopeKind::waveform}) {
    store.send(ScopesFeature::selectedScopeChanged{kind});
    view.resize(302, view.heightForWidth(302));
    // Skips the opening quotation mark of the JSON text and keeps four letters, giving hist and
    // wave.
    const QImage image = drawn(view, "scopes-view-empty-" + encodeJSON(kind).substr(1, 4));
    // Taken after the resize, because the last row differs by kind: 151 for the histogram and 301
    // for the waveform.
    const int bottom = view.height() - 1;
    for (const QPoint ring : {QPoint(0, 0), QPoint(150, 0), QPoint(0, 60), QPoint(301, 60), QPoint(150, bottom)}) {
      EXPECT_NEAR(image.pixelColor(ring).alphaF(), 0.1, 0.01) << ring.x() << "," << ring.y();
      EXPECT_EQ(image.pixelColor(ring).red(), 255);
    }
    // The first and last pixels inside the ring are included, so a hairline thicker than one pixel
    // would fail.
    for (const QPoint inside : {QPoint(1, 1), QPoint(150, 60), QPoint(300, bottom - 1)}) {
      EXPECT_EQ(image.pixelColor(inside).alpha(), 0) << inside.x() << "," << inside.y();
    }
  }
  store.send(ScopesFeature::selectedScopeChanged{ScopeKind::colorWaveform});
  view.resize(302, view.heightForWidth(302));
  const QImage plot = drawn(view, "scopes-view-empty-color");
  // This point lies on the ring of the other two kinds; the colour plot has no hairline.
  EXPECT_EQ(plot.pixelColor(0, 60).alpha(), 0);
  EXPECT_EQ(plot.pixelColor(150, 150).alpha(), 0);
  // The red target, 10 px inside the scope.
  EXPECT_EQ(plot.pixelColor(151, 11).alpha(), 255);
}

TEST(ScopesFeatureTests, ViewsRedrawWithEachPublishedResult) {
  application();
  // A photo of hues across its width and brightness down its height.
  const ImagePtr photo = testing::pixelImage(300, 200, [](int x, int y) {
    const float hue = static_cast<float>(x) / 300.0f * 6.0f;
    const float level = 1.0f - static_cast<float>(y) / 200.0f;
    auto ramp = [&](float centre) {
      // Distance around a hue circle of length 6, from 0 to 3. For hue 5.5 and centre 0,
      // fmod(14.5, 6) - 3 is -0.5, so the distance is 0.5 and not 5.5. Adding 9 keeps the argument
      // of fmod positive.
      const float d = std::fabs(std::fmod(hue - centre + 9.0f, 6.0f) - 3.0f);
      // Full within 1 of the centre and gone beyond 2, then squeezed into 0.1 to 0.9 so that no
      // channel reaches either limit.
      return std::clamp(2.0f - d, 0.0f, 1.0f) * 0.8f + 0.1f;
    };
    return PixelF{ramp(0) * level, ramp(2) * level, ramp(4) * level, 1};
  });
  PhotoRenderingClient client;
  // Answers with the same photo whatever configuration is asked for, and hands the requested scale
  // back.
  client.resolveForDisplay = [photo](double scale, const RenderConfig&) {
    return std::optional<DisplayRenderResponse>(DisplayRenderResponse{scale, photo});
  };
  const auto model = withDependencies([&](DependencyValues& values) { values.set<PhotoRenderingClient>(client); },
                                      [] { return ScopesModel::make(); });
  Store<ScopesFeature> store(ScopesFeature::State{scopeSelection(), model});
  ScopesView view(store.view());
  view.resize(302, view.heightForWidth(302));
  model->request(testing::scopesPhoto("a", 300, 200));
  const auto queue = mainQueue();
  // The result is computed away from this thread, so the test first waits for the publication to
  // be queued and then delivers it. Advancing at once could find the queue empty.
  ASSERT_TRUE(queue->waitForPending(10s));
  queue->advance();
  ASSERT_TRUE(model->result());

  const auto* histogram = dynamic_cast<ScopesHistogramView*>(view.currentScope());
  ASSERT_NE(histogram, nullptr);
  EXPECT_EQ(histogram->binsR(), model->result()->histogramBinsR);
  drawn(view, "scopes-view-histogram");
  store.send(ScopesFeature::selectedScopeChanged{ScopeKind::waveform});
  view.resize(302, view.heightForWidth(302));
  // The waveform view was not current when the result was published, so switching to it must also
  // hand it the latest image.
  EXPECT_EQ(dynamic_cast<ScopesWaveformView*>(view.currentScope())->image(), model->result()->waveformImage);
  drawn(view, "scopes-view-waveform");
  store.send(ScopesFeature::selectedScopeChanged{ScopeKind::colorWaveform});
  EXPECT_EQ(dynamic_cast<ScopesColorWaveformView*>(view.currentScope())->image(),
            model->result()->colorWaveformImage);
  drawn(view, "scopes-view-color");

  // The model is idle, so the result is cleared within this call and the view follows without the
  // queue being advanced.
  model->request(std::nullopt);
  EXPECT_FALSE(dynamic_cast<ScopesColorWaveformView*>(view.currentScope())->image());
}

}  // namespace
}  // namespace pelora
