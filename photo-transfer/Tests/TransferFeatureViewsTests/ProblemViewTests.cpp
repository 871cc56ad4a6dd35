// The problem lines: what the footer lists, and one line drawn offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "TransferFeatureViews/ProblemView.h"
#include "TransferFeatureViews/TransferStyles.h"

namespace pelora {
namespace {

// Checks which problems the footer lists, as a plain function over a vector, and then that a list
// widget really paints its lines. The drawing test needs a QApplication before its first widget,
// and this helper reuses a running instance or creates one that is never deleted. Its argc and
// argv are static because QApplication keeps referring to them. The two problem builders supply
// sample values to the tests.
QApplication& application() {
  static int argc = 1;
  static char name[] = "TransferFeatureViewsTests";
  static char* argv[] = {name, nullptr};
  static auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()) ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                                                                 : new QApplication(argc, argv);
  return *app;
}

TransferProblem tagsMissing() {
  return TransferProblem::templateProblem(TransferTemplateProblem::fieldIssue(TransferTemplateProblem::Field::tagsMissing));
}
TransferProblem unknownToken() {
  return TransferProblem::templateProblem(
      TransferTemplateProblem::templateIssue(TemplateIssue{Template::ValidationError{"tgas", "Unknown token 'tgas'"}}));
}

TEST(ProblemViewTest, TheFooterListsEveryProblemButTagsMissingWhileTheTagsRowShows) {
  auto nested = TransferProblem::volume(
      VolumeProblem::nested(RootURL::fromFileSystemPath("/a/b"), RootURL::fromFileSystemPath("/a")));
  std::vector<TransferProblem> all = {nested, unknownToken(), tagsMissing()};
  // Only the missing-tags entry goes; the other two keep their order.
  EXPECT_EQ(footerProblems(all, true), (std::vector<TransferProblem>{nested, unknownToken()}));
  EXPECT_EQ(footerProblems(all, false), all);
}

TEST(ProblemViewTest, AProblemLineDrawsItsIconAndText) {
  application();
  ProblemsView list;
  setTransferStyles(&list, TransferStyles::light());
  list.setProblems({unknownToken(), TransferProblem::unavailable("No such file or directory")});
  // The height is asked for after setProblems, so that it accounts for both lines.
  list.resize(420, list.sizeHint().height());
  list.show();
  QImage image(list.size(), QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, and DrawChildren without DrawWindowBackground leaves the
  // widget's own background out, so the fill provides it.
  image.fill(TransferStyles::light().background->rgb());
  list.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  if (const char* folder = std::getenv("PELORA_TEST_IMAGES")) image.save(QString(folder) + "/transfer-problems.png");
  ASSERT_EQ(list.findChildren<ProblemView*>().size(), 2u);
  bool warned = false;
  // Looks only at the leftmost 14 columns, where the icon sits. The match is exact, so blended
  // edge pixels don't count, but one fully covered pixel is enough.
  for (int y = 0; y < image.height() && !warned; ++y)
    for (int x = 0; x < 14 && !warned; ++x) warned = image.pixelColor(x, y).rgb() == TransferStyles::light().warning.rgb();
  EXPECT_TRUE(warned);
  // The list was shown above, so being invisible now can only come from setting no problems.
  list.setProblems({});
  EXPECT_FALSE(list.isVisible());
}

}  // namespace
}  // namespace pelora
