// The warning line of one transfer problem (the warning triangle in the
// styles' warning colour, then the problem's text) and the list of them
// under the transfer form.
#pragma once

#include <QWidget>
#include <vector>

#include "TransferFeature/TransferProblem.h"

class QVBoxLayout;

namespace pelora {

class ProblemView final : public QWidget {
 public:
  explicit ProblemView(TransferProblem problem, QWidget* parent = nullptr);
  const TransferProblem& problem() const { return problem_; }
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect textRect(int width) const;
  TransferProblem problem_;
  QString text_;
};

// What the form's footer lists: every problem in order, except a missing
// tags value while the tags row (which carries its own warning) shows.
std::vector<TransferProblem> footerProblems(const std::vector<TransferProblem>& problems, bool isTagsRowShown);

// One warning line per problem, in order, 5 points apart.
class ProblemsView final : public QWidget {
 public:
  explicit ProblemsView(QWidget* parent = nullptr);
  void setProblems(const std::vector<TransferProblem>& problems);
  const std::vector<TransferProblem>& problems() const { return problems_; }

 private:
  QVBoxLayout* layout_;
  std::vector<TransferProblem> problems_;
};

}  // namespace pelora
