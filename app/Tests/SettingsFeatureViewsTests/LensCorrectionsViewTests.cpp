/*
 * Shows the lens corrections pane for hand-made states and checks its indicators, texts and button
 * titles. The store behind it records the name of each action and leaves the state alone, so
 * nothing the pane sends can alter what a test is looking at. Tables of cases open the pane anew
 * for each row, and the recorded names pile up across those openings until a test clears them.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include "SettingsFeatureViews/LensCorrectionsView.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

using LensF = LensCorrectionsFeature;
using Status = LensF::InstallationStatus;
using Response = LensfunInstallationResponse;

// A store without effects: the view is shown for each state as it stands.
struct StillLensCorrections {
  using State = LensF::State;
  using Action = LensF::Action;
  // Shared through the pointer, so the fixture's feature sees what the store's copy records.
  std::shared_ptr<std::vector<std::string>> actions = std::make_shared<std::vector<std::string>>();
  Effect<Action> reduce(State&, const Action& action) const {
    actions->push_back(describeCase(action));
    return Effect<Action>::none();
  }
};

class LensCorrectionsViewTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::application(); }
  void open(LensF::State state) {
    // Drops the old view before its store is replaced, as open() runs many times in one test.
    // Showing the new view matters: isVisible() is false for a child of a hidden window.
    view.reset();
    store = std::make_unique<Store<StillLensCorrections>>(state, feature);
    view = std::make_unique<LensCorrectionsView>(store->view());
    view->resize(640, 420);
    view->show();
    QCoreApplication::processEvents();
  }
  // Which status is shown beside the install button.
  std::string shownStatus() const {
    // The first visible indicator wins, so a busy indicator masks a label that is visible at the
    // same time.
    if (view->busyIndicator()->isVisible()) return "busy";
    if (view->installedLabel()->isVisible()) return "Installed";
    if (view->failureLabel()->isVisible()) return view->failureLabel()->text().toStdString();
    return "nothing";
  }

  StillLensCorrections feature;
  std::unique_ptr<Store<StillLensCorrections>> store;
  std::unique_ptr<LensCorrectionsView> view;
};

const Response installed{URL::fileURL("/data/Lensfun", true), Response::Status::installed};

TEST_F(LensCorrectionsViewTest, EachStatusShowsItsIndicator) {
  struct Case {
    LensF::State state;
    std::string shown;
    bool revealInFileManagerEnabled;
  };
  // Revealing depends on whether there is an answer with a folder, not on the status: the missing
  // row enables it, while the empty state, still without an answer, does not.
  const Case cases[] = {
      {{}, "busy", false},
      {{Status::installing, installed}, "busy", true},
      {{Status::installed, installed}, "Installed", true},
      {{Status::missing, Response{installed.url, Response::Status::missing}}, "nothing", true},
      {{Status::installError, installed}, "Installation Failed", true},
      {{Status::reloadError, installed}, "Loading Files Failed", true},
  };
  for (const Case& c : cases) {
    open(c.state);
    EXPECT_EQ(shownStatus(), c.shown);
    EXPECT_EQ(view->revealInFileManagerAction()->isEnabled(), c.revealInFileManagerEnabled) << c.shown;
    EXPECT_TRUE(view->installButton()->isEnabled());
    EXPECT_TRUE(view->reloadAction()->isEnabled());
  }
  open({Status::installed, installed});
  testing::grab(view.get(), "lens-corrections-pane");
}

TEST_F(LensCorrectionsViewTest, TheControlsSendTheirActionsAndShowingAsksWhatIsInstalled) {
  open({Status::installed, installed});
  // Showing the pane alone sends this one action. The list is then emptied, so the next comparison
  // covers just the three controls, in click order.
  EXPECT_EQ(*feature.actions, (std::vector<std::string>{".task"}));
  feature.actions->clear();
  view->installButton()->click();
  view->revealInFileManagerAction()->trigger();
  view->reloadAction()->trigger();
  EXPECT_EQ(*feature.actions,
            (std::vector<std::string>{".installButtonTapped", ".revealInFileManagerButtonTapped", ".reloadButtonTapped"}));
  EXPECT_EQ(view->advancedButton()->text(), "Advanced");
}

// The pane says which database is in use and of when its data is; nothing
// while none is installed.
TEST_F(LensCorrectionsViewTest, TheSourceOfTheDataInUseAndItsDateAreShown) {
  Response system = installed;
  system.source = Response::Source::system;
  system.databaseURL = URL::fileURL("/usr/share/lensfun/version_1", true);
  // This is 71047 seconds past midnight UTC of that day; the expected text keeps the day and drops
  // the hour.
  system.databaseTimestamp = 1645386247;  // 20 February 2022, 19:44 UTC
  Response downloaded = installed;
  downloaded.source = Response::Source::downloaded;
  downloaded.databaseURL = installed.url;
  downloaded.databaseTimestamp = 1798617600;  // 30 December 2026, 08:00 UTC
  struct SourceCase {
    LensF::State state;
    std::string shown;
  };
  // The text needs both the installed status and a source in the answer. Installed without a
  // source says nothing, and neither does a known source while installing. Of the two sources, the
  // system's data is the one shown with its folder.
  const SourceCase cases[] = {
      {{Status::installed, system},
       "In use: the system\u2019s Lensfun data in /usr/share/lensfun/version_1, of 20 February 2022."},
      {{Status::installed, downloaded}, "In use: the downloaded Lensfun data, of 30 December 2026."},
      {{Status::installed, installed}, ""},
      {{Status::missing, Response{installed.url, Response::Status::missing}}, ""},
      {{Status::installing, system}, ""},
  };
  for (const SourceCase& c : cases) {
    open(c.state);
    EXPECT_EQ(view->sourceLabel()->text().toStdString(), c.shown);
    EXPECT_EQ(view->sourceLabel()->isVisible(), !c.shown.empty()) << c.shown;
  }
  open({Status::installed, system});
  testing::grab(view.get(), "lens-corrections-pane-system-data");
}

// The button offers what a download would do: install data while there is
// none, update it once some is in use, the system's or a download, also
// while an update runs or after one failed.
TEST_F(LensCorrectionsViewTest, TheButtonInstallsWithoutDataAndUpdatesDataInUse) {
  Response system = installed;
  system.source = Response::Source::system;
  Response downloaded = installed;
  downloaded.source = Response::Source::downloaded;
  const Response missing{installed.url, Response::Status::missing};
  struct Case {
    LensF::State state;
    const char* title;
  };
  // The title follows the answer, not the status: a failed installation still reads Install when
  // the answer is missing, and Update when a download is in use.
  const Case cases[] = {
      {{}, "Install Lensfun Data"},
      {{Status::missing, missing}, "Install Lensfun Data"},
      {{Status::installError, missing}, "Install Lensfun Data"},
      {{Status::installed, system}, "Update Lensfun Data"},
      {{Status::installed, downloaded}, "Update Lensfun Data"},
      {{Status::installing, system}, "Update Lensfun Data"},
      {{Status::installError, downloaded}, "Update Lensfun Data"},
  };
  for (const Case& c : cases) {
    open(c.state);
    // Titles repeat across rows, so a failure also prints the status; an empty one prints as no
    // answer.
    EXPECT_EQ(view->installButton()->text().toStdString(), c.title)
        << (c.state.status ? enumText(*c.state.status) : "no answer");
  }
  open({Status::installed, system});
  testing::grab(view.get(), "lens-corrections-pane-update");
}

TEST_F(LensCorrectionsViewTest, TheTextsLinkToLensfunAndTheDocumentation) {
  open({});
  // The texts are rich text, so the checks look for fragments; the last one includes the closing
  // tag and so shows that those words are the link.
  EXPECT_TRUE(view->introduction()->text().contains(QString::fromUtf8(lensfunProjectURL)));
  EXPECT_TRUE(view->introduction()->text().contains(
      QStringLiteral("store them in the application\u2019s data folder.")));
  EXPECT_TRUE(view->documentation()->text().contains(QString::fromUtf8(lensfunDocumentationURL)));
  EXPECT_TRUE(view->documentation()->text().contains(QStringLiteral(">See the docs</a> to learn more.")));
}

}  // namespace
}  // namespace pelora
