/*
 * Runs the source list sheet on a working store and checks both its widgets and the exact actions
 * they send. The fixture joins a shared list of sources, a reducer that records each action before
 * passing it on, and the sheet itself; a test acts on a widget and then takes the recorded
 * actions. Changes to the shared list bypass the reducer and show in the sheet after
 * testing::settle(). Further tests present the sheet from a small host feature and follow its
 * closing, then check the picker's colours and symbols by reading pixels from drawn images.
 */
#include "CatalogPickerViews/SourceListViews.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QPainter>
#include <QTest>
#include <filesystem>

#include "CatalogPickerViews/CatalogPickerView.h"
#include "CatalogReadingStyles/CatalogPickerStyling.h"
#include "FeatureStoreQt/QtMainQueue.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "ViewTesting.h"

namespace pelora {
namespace {


// The source list's reducer, noting what it is sent.
struct SourceListRecording {
  using State = SourceListFeature::State;
  using Action = SourceListFeature::Action;
  // Copies of this struct share one log, so the fixture's copy can read what the copy given to the
  // store records. The pointer also lets the const reduce append to it.
  std::shared_ptr<std::vector<Action>> sent = std::make_shared<std::vector<Action>>();
  Effect<Action> reduce(State& state, const Action& action) const {
    // Recorded before reducing, so an action is noted even when it changes nothing.
    sent->push_back(action);
    return SourceListFeature{}.reduce(state, action);
  }
};

// Each call makes a new random identifier. A test that compares sources or their ids must keep the
// values it made and not build them again.
CatalogPickerSource source(const char* name, CatalogSource location) { return {UUID::random(), name, std::move(location)}; }

// One source of each kind, in a fixed order. The first two can be edited and the photo library
// can't, which the context menu checks rely on.
std::vector<CatalogPickerSource> threeSources() {
  return {source("Family", CatalogSource::lightroom({AbsoluteURL::fromFileSystemPath("/Users/a/Family.lrcat"), {}})),
          source("Card Dumps", CatalogSource::folder(RootURL::fromFileSystemPath("/Volumes/Photos/Card Dumps"))),
          source("Apple Photos", CatalogSource::photosLibrary())};
}

struct Fixture {
  explicit Fixture(std::vector<CatalogPickerSource> initial, bool canEdit)
      : sources(std::move(initial)), store(SourceListFeature::State(sources.reader(), canEdit), recording, {}, QtMainQueue::make()) {
    sheet = std::make_unique<SourceListSheetView>(store.view());
    sheet->show();
    // The sheet draws its list differently in an inactive window, so each test starts with the
    // window active.
    QApplication::setActiveWindow(sheet.get());
    testing::settle();
  }
  // Hands over the recorded actions and leaves the log empty, so each check sees just what was
  // sent since the one before.
  std::vector<SourceListFeature::Action> take() { return std::exchange(*recording.sent, {}); }
  QPoint centre(QWidget* widget) const { return widget->rect().center(); }

  // The order of the members matters. The application must exist before any widget, and the
  // sources and the recorder before the store built from them. Destruction runs in reverse, so the
  // sheet goes before the store it views.
  QApplication& app = testing::application();
  Shared<std::vector<CatalogPickerSource>> sources;
  SourceListRecording recording;
  Store<SourceListRecording> store;
  std::unique_ptr<SourceListSheetView> sheet;
};

// Reads the names from the buttons, not from the shared list, so it tells what is shown and in
// which order.
std::vector<std::string> names(const SourceListPlainView& list) {
  std::vector<std::string> out;
  for (auto* button : list.buttons()) out.push_back(button->source().name);
  return out;
}

TEST(SourceListSheetView, WithoutSourcesItOffersAddSourcesAndNoBar) {
  // Add Sources is offered even when canEdit is false; with an empty list both settings must look
  // and act the same.
  for (bool canEdit : {true, false}) {
    Fixture f({}, canEdit);
    EXPECT_EQ(f.sheet->size(), SourceListSheetView::kSize);
    EXPECT_FALSE(f.sheet->showsList());
    EXPECT_TRUE(f.sheet->emptyText()->isVisible());
    EXPECT_EQ(f.sheet->emptyText()->text(), "Set up existing folders, your Photo Library folder, and Lightroom Classic catalogs.");
    EXPECT_TRUE(f.sheet->addSourcesButton()->isVisible());
    EXPECT_FALSE(f.sheet->bottomBar()->isVisible());
    testing::saveGrab(*f.sheet, canEdit ? "SourceListSheetEmpty" : "SourceListSheetEmptyNoEditing");
    QTest::mouseClick(f.sheet->addSourcesButton(), Qt::LeftButton);
    // The missing identifier means that no particular source was picked; the Edit item of a single
    // source sends that source's id.
    EXPECT_EQ(f.take(), std::vector<SourceListFeature::Action>{SourceListFeature::editButtonTapped{std::nullopt}});
    // The tap leaves the list's own state as it was, so opening an editor is left to whoever
    // receives the action.
    EXPECT_EQ(f.store.state(), SourceListFeature::State(f.sources.reader(), canEdit));
  }
}

TEST(SourceListSheetView, SourcesShowAsButtonsInOrderWithEditingWhereItApplies) {
  const auto sources = threeSources();
  Fixture f(sources, true);
  EXPECT_TRUE(f.sheet->showsList());
  EXPECT_TRUE(f.sheet->bottomBar()->isVisible());
  EXPECT_TRUE(f.sheet->manageSourcesButton()->isVisible());
  EXPECT_EQ(f.sheet->manageSourcesButton()->text(), "Manage Sources");
  EXPECT_EQ(names(*f.sheet->list()), (std::vector<std::string>{"Family", "Card Dumps", "Apple Photos"}));
  const auto buttons = f.sheet->list()->buttons();
  // Full width, 10 apart.
  EXPECT_EQ(buttons[0]->width(), f.sheet->list()->width());
  // QRect::bottom() is the last row inside the rectangle, hence the extra 1. With a button from 0
  // to 39 and the next at 50, the gap is 50 - 39 - 1 = 10.
  EXPECT_EQ(buttons[1]->y() - buttons[0]->geometry().bottom() - 1, 10);
  testing::saveGrab(*f.sheet, "SourceListSheet");

  QTest::mouseClick(buttons[1], Qt::LeftButton);
  EXPECT_EQ(f.take(), std::vector<SourceListFeature::Action>{SourceListFeature::sourceTapped{sources[1]}});

  for (int i : {0, 1}) {
    // The menu is made without a parent, so the test owns it and has to delete it.
    std::unique_ptr<QMenu> menu(buttons[std::size_t(i)]->makeContextMenu(nullptr));
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Edit\u2026");
    menu->actions()[0]->trigger();
    EXPECT_EQ(f.take(), std::vector<SourceListFeature::Action>{SourceListFeature::editButtonTapped{sources[std::size_t(i)].id}});
  }
  // Where nothing can be edited the result is null and not an empty menu, so callers must check it
  // before use.
  EXPECT_EQ(buttons[2]->makeContextMenu(nullptr), nullptr) << "nothing to edit on the photo library";

  QTest::mouseClick(f.sheet->manageSourcesButton(), Qt::LeftButton);
  EXPECT_EQ(f.take(), std::vector<SourceListFeature::Action>{SourceListFeature::editButtonTapped{std::nullopt}});
  EXPECT_EQ(f.store.state(), SourceListFeature::State(f.sources.reader(), true));
}

TEST(SourceListSheetView, WithoutEditingThereIsNoEditItemNorManageSources) {
  Fixture f(threeSources(), false);
  // The bottom bar depends on there being sources, not on editing. Without editing it stays, and
  // only its Manage Sources button is hidden.
  EXPECT_TRUE(f.sheet->bottomBar()->isVisible());
  EXPECT_FALSE(f.sheet->manageSourcesButton()->isVisible());
  for (auto* button : f.sheet->list()->buttons()) EXPECT_EQ(button->makeContextMenu(nullptr), nullptr);
  testing::saveGrab(*f.sheet, "SourceListSheetNoEditing");
}

TEST(SourceListSheetView, EscapeAndTheCloseSymbolOnlySendCancel) {
  Fixture f(threeSources(), true);
  QTest::keyClick(f.sheet.get(), Qt::Key_Escape);
  QTest::mouseClick(f.sheet->closeButton(), Qt::LeftButton);
  EXPECT_EQ(f.take(), (std::vector<SourceListFeature::Action>{SourceListFeature::cancelButtonTapped{}, SourceListFeature::cancelButtonTapped{}}));
  // The sheet doesn't hide itself. It reports the cancel twice, once for each gesture, and stays
  // up until its owner acts.
  EXPECT_TRUE(f.sheet->isVisible());
}

TEST(SourceListSheetView, FollowsTheSharedListAsItChanges) {
  auto sources = threeSources();
  Fixture f({sources[0]}, true);
  // The list is changed from outside the sheet, with no action sent; the empty take() at the end
  // confirms this.
  f.sources.withLock([&](auto& list) { list.push_back(sources[1]); });
  testing::settle();
  EXPECT_EQ(names(*f.sheet->list()), (std::vector<std::string>{"Family", "Card Dumps"}));
  f.sources.withLock([&](auto& list) { list.insert(list.begin(), sources[2]); });
  testing::settle();
  EXPECT_EQ(names(*f.sheet->list()), (std::vector<std::string>{"Apple Photos", "Family", "Card Dumps"}));
  // Emptying the list brings back the empty view and hides the bar, so the sheet has to switch in
  // both directions.
  f.sources.set({});
  testing::settle();
  EXPECT_FALSE(f.sheet->showsList());
  EXPECT_FALSE(f.sheet->bottomBar()->isVisible());
  EXPECT_TRUE(f.take().empty());
}

TEST(SourceListSheetView, AnInactiveWindowDrawsTheListAtHalfStrengthKeepingTheFill) {
  Fixture f(threeSources(), true);
  ASSERT_TRUE(f.sheet->isActiveWindow());
  EXPECT_EQ(f.sheet->list()->graphicsEffect(), nullptr);
  // Activating another window is what makes the sheet inactive.
  QWidget other;
  other.show();
  QApplication::setActiveWindow(&other);
  testing::settle();
  ASSERT_FALSE(f.sheet->isActiveWindow());
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(f.sheet->list()->graphicsEffect());
  ASSERT_TRUE(effect);
  EXPECT_DOUBLE_EQ(effect->opacity(), 0.5);
  testing::saveGrab(*f.sheet, "SourceListSheetInactive");
  // The button paints its own fill, whatever the window's state.
  SourceButton* button = f.sheet->list()->buttons()[0];
  // The opacity effect sits on the list, not on the button, so grabbing the button alone gives its
  // colour undimmed.
  const QImage image = testing::grab(*button);
  // A point near the left edge at half height, meant to hit the fill and not the icon or text.
  const QColor fill = image.pixelColor(4, image.height() / 2);
  EXPECT_NEAR(fill.redF(), 0.23, 0.01);
  QApplication::setActiveWindow(f.sheet.get());
  testing::settle();
  // On return the effect is taken away altogether, not set to full opacity.
  EXPECT_EQ(f.sheet->list()->graphicsEffect(), nullptr);
}

// A host holding the list in a presentation, as the import dialog does.
struct Host {
  struct State {
    Presentation<SourceListFeature::State> sourceList;
    PELORA_RECORD(State, sourceList)
  };
  // The host's only action, which wraps what the presented list sends. It has the same name as the
  // state field it belongs to.
  struct sourceList {
    PresentationAction<SourceListFeature::Action> action;
    PELORA_UNLABELLED_CASE(sourceList, "sourceList", action)
  };
  using Action = std::variant<sourceList>;
  Effect<Action> reduce(State& state, const Action& action) const {
    const auto body = reducer<Host>([](State& s, const Action& a) -> Effect<Action> {
                        // An action about the presentation itself, such as a dismissal, carries no
                        // child action, so the pointer can be null and is tested before use.
                        const auto* child = std::get<sourceList>(a).action.presentedAction();
                        // Clearing the state is what closes the sheet. Cancel has no such effect
                        // within the list's own feature, so without this line Escape would leave
                        // the sheet open.
                        if (child && std::holds_alternative<SourceListFeature::cancelButtonTapped>(*child)) s.sourceList = std::nullopt;
                        return {};
                      }).ifLet(&State::sourceList, &sourceList::action, SourceListFeature{});
    return body.reduce(state, action);
  }
};

TEST(SourceListSheet, IsShownWindowModallyAndReportsItsCloseAfterward) {
  testing::application();
  Shared<std::vector<CatalogPickerSource>> sources(threeSources());
  Host::State initial;
  initial.sourceList = SourceListFeature::State(sources.reader(), true);
  Store<Host> store(initial, Host{}, {}, QtMainQueue::make());
  QWidget window;
  window.show();
  int dismissed = 0;
  // The list is already present in the state, so the presenter has its sheet as soon as it is
  // made.
  auto* presenter = sourceListSheet(&window, presented(store.view(), &Host::State::sourceList, &Host::sourceList::action),
                                    [&] { ++dismissed; });
  QDialog* sheet = presenter->sheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
  EXPECT_EQ(sheet->size(), SourceListSheetView::kSize);
  // Escape sends cancel, which this host answers by taking the list away.
  QTest::keyClick(sheet->findChild<SourceListSheetView*>(), Qt::Key_Escape);
  EXPECT_FALSE(store.state().sourceList);
  // The state is cleared at once, but the dismissal is reported only after events have run, and
  // then exactly once. Code that depends on the callback must not expect it straight after the
  // key.
  EXPECT_EQ(dismissed, 0);
  testing::settle();
  EXPECT_EQ(dismissed, 1);
  // The presenter is asked again because the sheet pointer taken earlier must not be used once the
  // sheet is gone.
  EXPECT_EQ(presenter->sheet(), nullptr);

  // Closed by the window: the binding becomes absent.
  Store<Host> second(initial, Host{}, {}, QtMainQueue::make());
  int secondDismissed = 0;
  auto* other = sourceListSheet(&window, presented(second.view(), &Host::State::sourceList, &Host::sourceList::action),
                                [&] { ++secondDismissed; });
  ASSERT_TRUE(other->sheet());
  // Here the closing starts at the dialog and not in the state. The state must follow at once, and
  // the callback again comes once, after settling.
  other->sheet()->close();
  EXPECT_FALSE(second.state().sourceList);
  testing::settle();
  EXPECT_EQ(secondDismissed, 1);
}

TEST(CatalogPickerStyles, TheModifierPaintsTertiaryTextGreyAtSeventyPercentOverTheBackground) {
  testing::application();
  QWidget root;
  root.resize(200, 60);
  styleCatalogPicker(&root, CatalogPickerStyles::standard());
  // Full block characters give large areas of solid text colour, so some pixels show the blended
  // colour without softened edges.
  auto* label = new QLabel(QStringLiteral("\u2588\u2588\u2588\u2588"), &root);
  hierarchicalForegroundStyle(label, HierarchicalLevel::tertiary);
  label->setGeometry(0, 0, 200, 60);
  label->setFont(catalogPickerFont(40));
  root.show();
  testing::settle();
  const QColor tertiary = styleEnvironment(label).foreground(HierarchicalLevel::tertiary);
  EXPECT_NEAR(tertiary.redF(), 0.55, 0.005);
  EXPECT_NEAR(tertiary.alphaF(), 0.7, 0.005);
  const QImage image = testing::grab(root);
  // The background, and the text blended over it: 0.55 × 0.7 + 0.13 × 0.3.
  EXPECT_NEAR(image.pixelColor(199, 59).redF(), 0.13, 0.01);
  // The place of the glyphs depends on the font, so the whole image is searched for one pixel
  // within 0.01 of 0.385 + 0.039 = 0.424.
  bool found = false;
  for (int x = 0; x < image.width() && !found; ++x)
    for (int y = 0; y < image.height() && !found; ++y)
      found = std::abs(image.pixelColor(x, y).redF() - (0.55 * 0.7 + 0.13 * 0.3)) < 0.01;
  EXPECT_TRUE(found);
  EXPECT_EQ(catalogPickerStyles(label), CatalogPickerStyles::standard());
  CatalogPickerStyles inner = CatalogPickerStyles::standard();
  inner.warning = CatalogPickerStyles::Color{1, 0, 0, 1};
  // Styles set on the label itself take the place of those it had from the root.
  setCatalogPickerStyles(label, inner);
  EXPECT_EQ(catalogPickerStyles(label), inner);
  // What the modifier set stays that of the value it read.
  EXPECT_NEAR(styleEnvironment(label).foreground(HierarchicalLevel::tertiary).alphaF(), 0.7, 0.005);
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

TEST(CatalogPickerSymbols, EverySymbolDrawsInTheColourAsked) {
  testing::application();
  const char* names[] = {"l.square.fill", "folder.fill", "photo.on.rectangle.fill", "xmark.circle.fill",
                         "photo", "photo.badge.exclamationmark.fill", "exclamationmark.triangle.fill",
                         "line.3.horizontal.decrease", "line.3.horizontal.decrease.circle", "arrow.up.arrow.down",
                         "square.grid.2x2", "photo.on.rectangle", "calendar", "calendar.badge.exclamationmark",
                         "folder", "star", "star.slash", "trash", "square.and.arrow.up"};
  // Each symbol gets a cell of 56: 48 for the drawing and a margin of 4 on either side. The 19
  // names make the sheet 1064 wide.
  QImage sheet(int(std::size(names)) * 56, 56, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(QColor(33, 33, 33));
  QPainter painter(&sheet);
  int x = 0;
  for (const char* name : names) {
    ASSERT_TRUE(hasCatalogPickerSymbol(name)) << name;
    // Each symbol is drawn on its own transparent image, so any opaque pixel must come from the
    // symbol and not from the grey sheet.
    QImage one(48, 48, QImage::Format_ARGB32_Premultiplied);
    one.fill(Qt::transparent);
    {
      // The inner scope ends this painter before the image is read, since an image should not be
      // used while a painter is still active on it.
      QPainter p(&one);
      paintCatalogPickerSymbol(p, name, QRectF(0, 0, 48, 48), QColor(255, 0, 0));
    }
    int painted = 0;
    for (int py = 0; py < 48; ++py)
      for (int px = 0; px < 48; ++px) {
        const QColor c = one.pixelColor(px, py);
        // Only nearly opaque pixels are judged. Softened edges are partly transparent, and their
        // colours are less exact after premultiplied storage.
        if (c.alpha() > 200) {
          ++painted;
          EXPECT_GT(c.red(), 200) << name;
          EXPECT_LT(c.green(), 40) << name;
        }
      }
    EXPECT_GT(painted, 100) << name;
    painter.drawImage(x + 4, 4, one);
    x += 56;
  }
  painter.end();
  EXPECT_FALSE(hasCatalogPickerSymbol("no.such.symbol"));
  // Without a desktop theme the kit's own drawings stand in.
  const QString theme = QIcon::themeName();
  // The theme name applies to the whole application, so the old one is saved first and put back
  // below. The checks in between use EXPECT, which doesn't leave the test early, so the restoring
  // line is reached even when one fails.
  QIcon::setThemeName(QStringLiteral("no-such-theme"));
  for (const char* name : {"trash", "square.and.arrow.up"}) {
    const QImage drawn = catalogPickerSymbolIcon(name, QColor(255, 0, 0), 16).pixmap(16, 16).toImage();
    int painted = 0;
    // Each comparison adds 0 or 1, which counts the pixels with an alpha above 100. More than 20
    // of the 256 in a 16 by 16 icon must be painted.
    for (int py = 0; py < drawn.height(); ++py)
      for (int px = 0; px < drawn.width(); ++px) painted += drawn.pixelColor(px, py).alpha() > 100;
    EXPECT_GT(painted, 20) << name;
  }
  QIcon::setThemeName(theme);
  // The sheet is saved for looking at; no check depends on it.
  sheet.save(QString::fromStdString((std::filesystem::temp_directory_path() / "CatalogPickerViewsTests" / "Symbols.png").string()));
}

}  // namespace
}  // namespace pelora
