// The cost of one slider report travelling the whole way through a panel
// host: 1,000 reports of the LibRaw input editor's "Temp" slider (not
// debounced), sent through host, editor and highlights tool to a store
// whose host views are alive on an offscreen panel, each report written
// into the photo's shared inputs and followed by the views. The anchor is
// 1,000 bare locked writes of the same numbers into the same shared value,
// measured in the same run; the hosted line reports its time as a multiple
// of it ("xAnchor").
//
// The same for the colour controls editor on its own: 1,000 moves of its
// "Saturation" slider sent to the editor's store with the editor's view
// alive, against 1,000 bare locked writes of the same numbers into a shared
// colour controls tool, both measured in this run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <chrono>

#include "EditorPanelsFeature/EditorPanelFeature/EditorAuditioningLabelViewModifier.h"
#include "EditorPanelsFeature/EditorPanelFeature/EditorEnabledToggle.h"
#include "EditorPanelsFeature/EditorPanelFeature/EditorPanelFeature.h"
#include "EditorPanelsFeature/EditorPanelFeature/EditorResetButton.h"
#include "EditorPanelsFeature/EditorPanelFeature/EditorView.h"
#include "EditorPanelsFeature/Editors/ColorControlsEditorView.h"
#include "FeatureStoreQt/QtMainQueue.h"

namespace pelora {
namespace {

constexpr int kReports = 1000;

QApplication& application() {
  static int argc = 1;
  static char name[] = "EditorPanelsBenchmarks";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* created = new QApplication(argc, argv);
    installQtMainQueue();
    return created;
  }();
  return *app;
}

// The i-th number of a drag across the slider's range.
double reported(int i) { return static_cast<double>(i % 200) / 100.0 - 1.0 + 0.001; }

double& anchorSeconds() {
  static double seconds = 0;
  return seconds;
}

void BM_BareSharedWrites(benchmark::State& state) {
  Shared<EditInputs> inputs;
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kReports; ++i)
      inputs.withLock([&](EditInputs& in) { in.openDomainFromLibRAW.highlightsTemperature.value.amount = reported(i); });
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  anchorSeconds() = total / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * kReports);
}
BENCHMARK(BM_BareSharedWrites)->Unit(benchmark::kMicrosecond);

void BM_HostedTempSliderReports(benchmark::State& state) {
  application();
  using Host = EditorPanelFeature<int>;
  using D = EditorPanelDetailFeature;
  using In = InputLibRAWEditorFeature;
  using Tool = LibRAWHighlightsToolFeature;
  Shared<EditInputs> inputs;
  Shared<std::optional<LensCorrectionType>> lensCorrectionType;
  Shared<EditLensCorrections> lensCorrections;
  Shared<ImageRenderingMetadata> metadata;
  Store<Host> store(*Host::State::input(1, PipelineInputType::usingLibRAW(), inputs, lensCorrectionType,
                                        lensCorrections, metadata.reader(), std::nullopt, true));
  QWidget panel;
  auto* layout = new QVBoxLayout(&panel);
  layout->addWidget(new EditorAuditioningLabelViewModifier(store.view(), new QLabel("Input")));
  layout->addWidget(new EditorEnabledToggle(store.view()));
  layout->addWidget(new EditorResetButton(store.view()));
  layout->addWidget(new EditorView(store.view()));
  panel.resize(260, 600);
  panel.show();
  QApplication::processEvents();

  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kReports; ++i)
      store.send(Host::detail{D::inputLibRAW{In::highlights{
          Tool::highlightsTemperature{Tool::TemperatureSlider::currentValueChanged{reported(i)}}}}});
    // What the writes posted to the main queue: the views following them.
    QApplication::processEvents();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  if (anchorSeconds() > 0) state.counters["xAnchor"] = total / static_cast<double>(state.iterations()) / anchorSeconds();
  state.SetItemsProcessed(state.iterations() * kReports);
}
BENCHMARK(BM_HostedTempSliderReports)->Unit(benchmark::kMillisecond);

// The i-th number of a drag across the saturation's range (0 to 2).
double saturation(int i) { return static_cast<double>(i % 200) / 100.0 + 0.001; }

double& colorAnchorSeconds() {
  static double seconds = 0;
  return seconds;
}

void BM_BareColorControlsWrites(benchmark::State& state) {
  Shared<Control<ColorControls>> control;
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kReports; ++i)
      control.withLock([&](Control<ColorControls>& c) { c.value.baseSat.value.amount = saturation(i); });
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  colorAnchorSeconds() = total / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * kReports);
}
BENCHMARK(BM_BareColorControlsWrites)->Unit(benchmark::kMicrosecond);

void BM_ColorControlsSliderMoves(benchmark::State& state) {
  application();
  using F = ColorControlsEditorFeature;
  Shared<Control<ColorControls>> control;
  Store<F> store(F::State(HueVsStyle::hsl, control, true));
  QWidget panel;
  auto* layout = new QVBoxLayout(&panel);
  layout->addWidget(new ColorControlsEditorView(store.view()));
  panel.resize(260, 900);
  panel.show();
  QApplication::processEvents();

  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kReports; ++i) store.send(F::baseSat{F::SatSlider::currentValueChanged{saturation(i)}});
    // What the writes posted to the main queue: the view following them.
    QApplication::processEvents();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  if (colorAnchorSeconds() > 0)
    state.counters["xAnchor"] = total / static_cast<double>(state.iterations()) / colorAnchorSeconds();
  state.SetItemsProcessed(state.iterations() * kReports);
}
BENCHMARK(BM_ColorControlsSliderMoves)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelora
