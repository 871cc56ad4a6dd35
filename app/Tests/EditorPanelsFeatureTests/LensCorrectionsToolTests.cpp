/*
 * Tests how the lens corrections tool decides what to show from three shared inputs: the edit, the
 * applied correction type and the photo's lens metadata. The view shows the rows that belong to
 * the type's source, and the tests read the texts back from the widgets in screen order. For
 * Lensfun, the type's ID is looked up in the metadata's records to fill a header with make and
 * model, or with a message when nothing matches. New types and metadata reach the view when the
 * main queue is drained, without an action being sent.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>

#include "EditorPanelsFeature/DNGCorrectionsToolView.h"
#include "EditorPanelsFeature/EmbeddedCorrectionsToolView.h"
#include "EditorPanelsFeature/LensCorrectionsToolView.h"
#include "EditorPanelsFeature/LensfunCorrectionsToolView.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

using testing::drainMainQueue;
using testing::Fixture;
using L = LensCorrectionsToolFeature;
using Type = std::optional<LensCorrectionType>;
using Metadata = std::optional<LensCorrectionsMetadata>;

// The small integer becomes a UUID, so a case can name the same record in the type and in the
// metadata. `make` may be missing, and the header then shows the model alone.
LensfunRecord record(std::uint64_t id, std::optional<std::string> make, std::string model) {
  LensfunRecord r;
  r.id = UUID::fromInteger(id);
  r.make = std::move(make);
  r.model = std::move(model);
  return r;
}

// `std::nullopt` gives metadata without a record list, which is a different input from an empty
// list.
LensCorrectionsMetadata withRecords(std::optional<std::vector<LensfunRecord>> records) {
  LensCorrectionsMetadata metadata;
  metadata.lensfunRecords = std::move(records);
  return metadata;
}

// Visible texts under `widget`, top to bottom; elided labels give their full text.
std::vector<std::string> shownTexts(QWidget& widget) {
  std::vector<std::pair<int, std::string>> found;
  for (QLabel* label : widget.findChildren<QLabel*>()) {
    // A `QLabel` that shows just a picture has an empty text, so this skips icons along with
    // hidden labels.
    if (!label->isVisibleTo(&widget) || label->text().isEmpty()) continue;
    const auto* elided = dynamic_cast<MiddleElidedLabel*>(label);
    found.emplace_back(label->mapTo(&widget, QPoint(0, 0)).y(),
                       (elided ? elided->fullText() : label->text()).toStdString());
  }
  // Compares y alone and is stable, so labels at the same height keep the order of `findChildren`
  // instead of being sorted by their text.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (auto& [y, text] : found) out.push_back(text);
  return out;
}

TEST(LensCorrectionsToolTests, TheLensfunRecordIsTheFirstWithTheAppliedProfile) {
  const UUID known = UUID::fromInteger(7);
  struct Case {
    const char* name;
    Type type;
    Metadata metadata;
    std::optional<std::string> model;
  };
  // A missing input and a mismatch must both give no record. In the last case the IDs are 8, 7 and
  // 7 and the type asks for 7: the 8 is passed over and the first 7 wins, which gives "First".
  const Case cases[] = {
      {"no metadata", LensCorrectionType::lensfun(known), std::nullopt, std::nullopt},
      {"no type", std::nullopt, withRecords({{record(7, "Sigma", "A")}}), std::nullopt},
      {"another source", LensCorrectionType::dng(), withRecords({{record(7, "Sigma", "A")}}), std::nullopt},
      {"no records", LensCorrectionType::lensfun(known), withRecords(std::nullopt), std::nullopt},
      {"unknown id", LensCorrectionType::lensfun(known), withRecords({{record(8, "Sigma", "A")}}), std::nullopt},
      {"two with one id", LensCorrectionType::lensfun(known),
       withRecords({{record(8, "Sigma", "X"), record(7, "Sigma", "First"), record(7, "Sigma", "Second")}}), "First"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shared<EditLensCorrections> lens;
    const L::State state(lens, Shared<Type>(c.type), Shared<Metadata>(c.metadata).reader(), true);
    const auto found = state.lensfun.lensfunRecord();
    // Reduced to the model, because that is what tells the two records with ID 7 apart.
    EXPECT_EQ(found ? std::optional(found->model) : std::nullopt, c.model);
  }
}

TEST(LensCorrectionsToolTests, TheGroupShowsTheAppliedSourcesRows) {
  const UUID known = UUID::fromInteger(7);
  // Record 9 has no make, for the header that consists of the model alone. ID 8 is not in the
  // list, so the unknown case finds nothing.
  Shared<Metadata> metadata(withRecords({{record(7, "Sigma", "24mm F1.4 DG HSM | A"), record(9, std::nullopt, "Lensbaby")}}));
  struct Case {
    const char* name;
    Type type;
    std::vector<std::string> texts;
  };
  // Each list starts with the group's title, followed by the rows from top to bottom. An unknown
  // Lensfun ID changes the header but keeps the two correction rows, while no type at all leaves
  // just a message.
  const Case cases[] = {
      {"dng", LensCorrectionType::dng(), {"LENS CORRECTIONS", "DNG Corrections"}},
      {"embedded",
       LensCorrectionType::embedded(),
       {"LENS CORRECTIONS", "Manufacturer-embedded correction", "Distortion Correction", "Vignette Correction"}},
      {"lensfun",
       LensCorrectionType::lensfun(known),
       {"LENS CORRECTIONS", "Sigma", "24mm F1.4 DG HSM | A", "Distortion Correction", "Vignette Correction"}},
      {"lensfun without a make",
       LensCorrectionType::lensfun(UUID::fromInteger(9)),
       {"LENS CORRECTIONS", "Lensbaby", "Distortion Correction", "Vignette Correction"}},
      {"lensfun, unknown id",
       LensCorrectionType::lensfun(UUID::fromInteger(8)),
       {"LENS CORRECTIONS", "Lens details were not found", "Distortion Correction", "Vignette Correction"}},
      {"none", std::nullopt, {"LENS CORRECTIONS", "No lens correction data was found for this image."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shared<EditLensCorrections> lens;
    Fixture<L> f(L::State(lens, Shared<Type>(c.type), metadata.reader(), true));
    auto* view = f.show(new LensCorrectionsToolView(f.store->view()));
    EXPECT_EQ(shownTexts(*view), c.texts);
    // Turns the case name into a file name: "lensfun, unknown id" gives
    // `raw-input-lens-lensfun-unknown-id.png`.
    f.save(QString("raw-input-lens-%1.png").arg(c.name).replace(' ', '-').replace(',', ""));
  }
  // Without lens data the Lensfun rows say so and keep their switches.
  Fixture<L> f(L::State(Shared<EditLensCorrections>(), Shared<Type>(LensCorrectionType::lensfun(known)),
                        Shared<Metadata>().reader(), true));
  auto* view = f.show(new LensCorrectionsToolView(f.store->view()));
  EXPECT_EQ(shownTexts(*view), (std::vector<std::string>{"LENS CORRECTIONS", "Lens details were not found",
                                                         "Distortion Correction", "Vignette Correction"}));
}

TEST(LensCorrectionsToolTests, AChangedTypeSwapsTheRowsOverTheSameStates) {
  Shared<EditLensCorrections> lens;
  Shared<Type> type(LensCorrectionType::dng());
  Fixture<L> f(L::State(lens, type, Shared<Metadata>().reader(), EnabledContext(true)));
  auto* view = f.show(new LensCorrectionsToolView(f.store->view()));
  EXPECT_TRUE(dynamic_cast<DNGCorrectionsToolView*>(view->shownSource()));
  // Copied before the type changes, to show that swapping the rows leaves the tool's state equal
  // to what it was.
  const L::State before = f.store->state();

  type.set(LensCorrectionType::embedded());
  drainMainQueue();
  EXPECT_TRUE(dynamic_cast<EmbeddedCorrectionsToolView*>(view->shownSource()));
  EXPECT_EQ(f.store->state(), before);
  EXPECT_TRUE(f.sent().empty());
  EXPECT_EQ(lens.get(), EditLensCorrections::defaultValue());

  // The container's switch disables the whole group, the shown rows included.
  lens.withLock([](EditLensCorrections& l) { l.isEnabled = false; });
  drainMainQueue();
  EXPECT_FALSE(view->isEnabled());
  // `isEnabledTo` takes in the widgets between the rows and the window, so it is false here
  // because the group above the rows is disabled.
  EXPECT_FALSE(view->shownSource()->isEnabledTo(view->window()));
  lens.withLock([](EditLensCorrections& l) { l.isEnabled = true; });
  drainMainQueue();
  EXPECT_TRUE(view->isEnabled());
}

TEST(LensCorrectionsToolTests, ALongModelStaysOnOneLineElidedInTheMiddle) {
  // 5 + 190 + 5 = 200 characters. The distinct ends let the checks below see that both survive the
  // cut.
  const std::string model = "Begin" + std::string(190, 'x') + "Close";
  Shared<Metadata> metadata(withRecords({{record(7, "Maker", model)}}));
  Fixture<L> f(L::State(Shared<EditLensCorrections>(), Shared<Type>(LensCorrectionType::lensfun(UUID::fromInteger(7))),
                        metadata.reader(), true));
  auto* view = f.show(new LensCorrectionsToolView(f.store->view()));
  MiddleElidedLabel* shown = nullptr;
  for (QLabel* label : view->findChildren<QLabel*>())
    if (auto* elided = dynamic_cast<MiddleElidedLabel*>(label); elided && elided->objectName() == "model") shown = elided;
  // The search above leaves a null pointer if no elided label is named "model", so the test has to
  // stop here before using it.
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->fullText().toStdString(), model);
  // One line of text plus two pixels of slack; a wrapped label would need at least two line
  // heights.
  EXPECT_LE(shown->height(), QFontMetrics(shown->font()).height() + 2);
  EXPECT_TRUE(shown->text().startsWith("Begin"));
  EXPECT_TRUE(shown->text().endsWith("Close"));
  // U+2026 is the ellipsis. With both ends intact, it has to stand between them.
  EXPECT_TRUE(shown->text().contains(QChar(0x2026)));
  f.save("raw-input-lens-long-model.png");
}

// The lens header follows the photo's lens data and the applied profile as
// they change, with no action of the tool.
TEST(LensCorrectionsToolTests, TheLensHeaderFollowsNewLensDataAndAnotherProfile) {
  Shared<Metadata> metadata;
  // The type names profile 7 while the metadata still is empty, so the header starts with the
  // message.
  Shared<Type> type(LensCorrectionType::lensfun(UUID::fromInteger(7)));
  Fixture<L> f(L::State(Shared<EditLensCorrections>(), type, metadata.reader(), true));
  auto* view = f.show(new LensCorrectionsToolView(f.store->view()));
  // Asks for the shown source at each call, because a new type can replace the widget. Any other
  // source gives an empty list, which fails the comparisons.
  auto header = [&] {
    auto* lensfun = dynamic_cast<LensfunCorrectionsToolView*>(view->shownSource());
    return lensfun ? shownTexts(*lensfun->header()) : std::vector<std::string>{};
  };
  EXPECT_EQ(header(), std::vector<std::string>{"Lens details were not found"});

  // With type 7 the header has two texts, "Sigma" and "A". Record 9 has no make, so moving the
  // type to it leaves "B" alone.
  metadata.set(withRecords({{record(7, "Sigma", "A"), record(9, std::nullopt, "B")}}));
  drainMainQueue();
  EXPECT_EQ(header(), (std::vector<std::string>{"Sigma", "A"}));
  type.set(LensCorrectionType::lensfun(UUID::fromInteger(9)));
  drainMainQueue();
  EXPECT_EQ(header(), std::vector<std::string>{"B"});
  EXPECT_TRUE(f.sent().empty());
}

// The lens header keeps each of its texts to one line, its message too.
TEST(LensCorrectionsToolTests, TheLensHeadersMessageStaysOnOneLineInANarrowPanel) {
  Fixture<L> f(L::State(Shared<EditLensCorrections>(), Shared<Type>(LensCorrectionType::lensfun(UUID::fromInteger(7))),
                        Shared<Metadata>().reader(), true));
  auto* view = f.show(new LensCorrectionsToolView(f.store->view()));
  // Narrows the panel after it has been shown. Activating the layout and sending the posted events
  // brings the new width to the label before it is measured.
  f.panel.resize(110, f.panel.height());
  f.panel.layout()->activate();
  QCoreApplication::sendPostedEvents();
  auto* message = view->findChild<QLabel*>("message");
  ASSERT_TRUE(message);
  EXPECT_LE(message->height(), QFontMetrics(message->font()).height() + 2);
  // `text()` is the shortened form with the ellipsis, while `fullText()` below still holds the
  // whole message.
  EXPECT_TRUE(message->text().contains(QChar(0x2026)));
  const auto* elided = dynamic_cast<MiddleElidedLabel*>(message);
  ASSERT_TRUE(elided);
  EXPECT_EQ(elided->fullText(), "Lens details were not found");
  f.save("raw-input-lens-narrow-message.png");
}

}  // namespace
}  // namespace pelora
