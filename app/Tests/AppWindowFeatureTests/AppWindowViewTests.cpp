// The frame of a project window's content, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSplitter>

#include "AppWindowFeature/AppWindowView.h"

namespace pelora {
namespace {

QApplication& application() {
  static int argc = 1;
  static char name[] = "AppWindowFeatureTests";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

TEST(AppWindowViewTests, ResizingTheWindowWidensOnlyTheContentPane) {
  application();
  Store<AppWindowFeature> store(AppWindowFeature::State{});
  AppWindowRootView::Panes panes{new QWidget, new QWidget, new QWidget, new QWidget};
  auto* root = new AppWindowRootView(panes, store.view(), nullptr);
  auto* stage = new QWidget;
  AppWindowView frame(root, stage, store.view());
  frame.resize(1200, 700);
  frame.show();

  QSplitter* splitter = root->splitter();
  ASSERT_EQ(splitter->count(), 3);
  EXPECT_EQ(splitter->widget(0), panes.sidebar);
  EXPECT_EQ(splitter->widget(1), panes.content);
  EXPECT_EQ(splitter->widget(2), panes.inspector);
  EXPECT_LT(panes.toolbar->geometry().bottom(), splitter->geometry().top());
  const int sidebarWidth = panes.sidebar->width();
  const int contentWidth = panes.content->width();
  EXPECT_GE(sidebarWidth, 280);
  EXPECT_LE(sidebarWidth, 350);

  frame.resize(1500, 700);
  EXPECT_EQ(panes.sidebar->width(), sidebarWidth);
  EXPECT_EQ(panes.content->width(), contentWidth + 300);
  EXPECT_FALSE(stage->isVisible());
}

}  // namespace
}  // namespace pelora
