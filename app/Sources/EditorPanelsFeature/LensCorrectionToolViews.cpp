/*
 * Builds the Qt rows for the three lens correction sources and the group that shows one of them at
 * a time. The group observes the applied type, reduces it to a Source and replaces its single
 * shown widget, scoping its store to the matching child. The Lensfun view does the same on a
 * smaller scale, replacing its header content whenever the observed record changes. In both, a
 * lasting holder widget with a layout must exist before the observation starts, because the
 * callback adds to that layout.
 */
#include <QFontDatabase>
#include <QVBoxLayout>

#include "EditorControls/ToolLayouts.h"
#include "EditorPanelsFeature/Controls/ToggleControlView.h"
#include "EditorPanelsFeature/Localization.h"
#include "EditorPanelsFeature/DNGCorrectionsToolView.h"
#include "EditorPanelsFeature/EmbeddedCorrectionsToolView.h"
#include "EditorPanelsFeature/LensCorrectionsToolView.h"
#include "EditorPanelsFeature/LensfunCorrectionsToolView.h"
#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

DNGCorrectionsToolView::DNGCorrectionsToolView(
    StoreView<DNGCorrectionsToolFeature::State, DNGCorrectionsToolFeature::Action> store, QWidget* parent)
    : ToolView(store, parent) {
  using F = DNGCorrectionsToolFeature;
  setContent(new ControlsStack({new ToggleControlView<Control<DNGCorrections::Stage2>>(
      store.scope(&F::State::stage2, &F::stage2::action), localizedLabelMaker("DNG Corrections"))}));
}

EmbeddedCorrectionsToolView::EmbeddedCorrectionsToolView(
    StoreView<EmbeddedCorrectionsToolFeature::State, EmbeddedCorrectionsToolFeature::Action> store, QWidget* parent)
    : ToolView(store, parent) {
  using F = EmbeddedCorrectionsToolFeature;
  // The caption row is plain text with an empty icon and no store behind it; only the two toggles
  // send actions.
  setContent(new ControlsStack({
      makeCaptionRow(QIcon(), QString::fromStdString(localizedText("Manufacturer-embedded correction"))),
      new ToggleControlView<Control<EmbeddedCorrections::Distortion>>(
          store.scope(&F::State::distortion, &F::distortion::action), localizedLabelMaker("Distortion Correction")),
      new ToggleControlView<Control<EmbeddedCorrections::Vignette>>(
          store.scope(&F::State::vignette, &F::vignette::action), localizedLabelMaker("Vignette Correction")),
  }));
}

}  // namespace pelora

namespace pelora {

LensfunCorrectionsToolView::LensfunCorrectionsToolView(
    StoreView<LensfunCorrectionsToolFeature::State, LensfunCorrectionsToolFeature::Action> store, QWidget* parent)
    : ToolView(store, parent), header_(new QWidget) {
  using F = LensfunCorrectionsToolFeature;
  new QVBoxLayout(header_);
  header_->layout()->setContentsMargins(0, 0, 0, 0);
  // Qt passes a parent's font on to children that set none of their own, so header content takes
  // the caption font unless it overrides it.
  header_->setFont(captionFont());
  setContent(new ControlsStack({
      header_,
      new ToggleControlView<Control<LensfunCorrections::Distortion>>(
          store.scope(&F::State::distortion, &F::distortion::action), localizedLabelMaker("Distortion Correction")),
      new ToggleControlView<Control<LensfunCorrections::Vignette>>(
          store.scope(&F::State::vignette, &F::vignette::action), localizedLabelMaker("Vignette Correction")),
  }));
  // Selecting the whole record, not just the type, also catches metadata that arrives after the
  // type is set.
  record_ = store.observe([](const F::State& s) { return s.lensfunRecord(); },
                          [this](const std::optional<LensfunRecord>& record) { showRecord(record); });
}

// Replaces the header content as a whole, so no label from an earlier lens can remain.
void LensfunCorrectionsToolView::showRecord(const std::optional<LensfunRecord>& record) {
  if (headerContent_) {
    // deleteLater() frees the widget only once control is back in the event loop. Hiding it first
    // keeps old and new content from showing together until then.
    headerContent_->hide();
    headerContent_->deleteLater();
  }
  if (!record) {
    // Like the lens's names, the header's message keeps to one line.
    headerContent_ =
        makeCaptionRow(notFoundSymbol(), QString::fromStdString(localizedText("Lens details were not found")), true);
  } else {
    // Maker and model are the lens data's own strings, shown as they are.
    headerContent_ = new QWidget;
    auto* lines = new QVBoxLayout(headerContent_);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(1);
    // The maker is optional: without it the model stands alone, with no empty line above it.
    if (record->make) {
      auto* make = new MiddleElidedLabel(QString::fromStdString(*record->make));
      make->setObjectName("make");
      hierarchicalForegroundStyle(make, HierarchicalLevel::secondary);
      lines->addWidget(make);
    }
    auto* model = new MiddleElidedLabel(QString::fromStdString(record->model));
    model->setObjectName("model");
    // Starts from the caption font so that the size stays the same and only family and weight
    // differ. The style hint guides Qt's choice if the named family cannot be matched.
    QFont font = captionFont();
    font.setFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    font.setStyleHint(QFont::Monospace);
    font.setBold(true);
    model->setFont(font);
    lines->addWidget(model);
  }
  // Adding the widget to the layout makes header_ its parent, which then owns it; it was created
  // without one.
  header_->layout()->addWidget(headerContent_);
}

LensCorrectionsToolView::LensCorrectionsToolView(
    StoreView<LensCorrectionsToolFeature::State, LensCorrectionsToolFeature::Action> store, QWidget* parent)
    : ToolView(store, parent), store_(store), holder_(new QWidget) {
  using S = LensCorrectionsToolFeature::State;
  new QVBoxLayout(holder_);
  holder_->layout()->setContentsMargins(0, 0, 0, 0);
  setContent(new ControlsGroupBox(true, localizedLabel("Lens Corrections"), {holder_}));
  // The observed value is the Source, not the type. Two different Lensfun profiles both give
  // Source::lensfun, and the Lensfun view's own observation picks up the new lens name.
  source_ = store.observe(
      [](const S& s) {
        return s.lensCorrectionType.read([](const std::optional<LensCorrectionType>& type) {
          if (!type) return Source::none;
          if (type->isDNG()) return Source::dng;
          if (type->isEmbedded()) return Source::embedded;
          // Lensfun is the remainder: a type that is neither DNG nor embedded ends up here.
          return Source::lensfun;
        });
      },
      [this](Source source) { show(source); });
}

// Builds the new view from store_, the member copy, since this runs again long after the
// constructor's argument is gone. The switches' values live in the store, so discarding a view
// loses none of them.
void LensCorrectionsToolView::show(Source source) {
  using F = LensCorrectionsToolFeature;
  if (shown_) {
    // Hidden at once because the deletion waits for the event loop; until then the old rows would
    // sit beside the new ones.
    shown_->hide();
    shown_->deleteLater();
  }
  switch (source) {
    case Source::none:
      shown_ = makeCaptionRow(notFoundSymbol(),
                              QString::fromStdString(localizedText("No lens correction data was found for this image.")));
      break;
    case Source::dng:
      shown_ = new DNGCorrectionsToolView(store_.scope(&F::State::dng, &F::dng::action));
      break;
    case Source::embedded:
      shown_ = new EmbeddedCorrectionsToolView(store_.scope(&F::State::embedded, &F::embedded::action));
      break;
    case Source::lensfun:
      shown_ = new LensfunCorrectionsToolView(store_.scope(&F::State::lensfun, &F::lensfun::action));
      break;
  }
  // The views above are created without a parent; this call gives them to holder_.
  holder_->layout()->addWidget(shown_);
}

}  // namespace pelora
