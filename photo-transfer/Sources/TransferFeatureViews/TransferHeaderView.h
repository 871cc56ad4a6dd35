// The header of a running or finished transfer: a progress bar at most 250
// points wide whose label says what the run is doing or how it ended, and
// the button that cancels the run (Escape) or, once it has a summary,
// closes it (Return).
#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "TransferCore/SourceFile.h"
#include "TransferCore/TransferSummary.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QShortcut;

namespace pelora {

// The label's lines: "Starting…", the file being copied, "Transferred 3
// files" over the failed and skipped counts, "Cancelled", "Source removed"
// over what was transferred before, or, for a run that ended without its
// delivery, "Transfer failed" over the reason.
struct TransferHeaderLines {
  std::string first;
  std::optional<std::string> second;
  bool operator==(const TransferHeaderLines&) const = default;
};
TransferHeaderLines transferHeaderLines(const std::optional<TransferSummary>& summary,
                                        const std::optional<SourceFile>& currentSourceFile,
                                        const std::optional<std::string>& failure = std::nullopt);

class TransferHeaderView final : public QWidget {
 public:
  TransferHeaderView(std::function<void()> onCancel, std::function<void()> onDone, QWidget* parent = nullptr);

  // Shows a new state; the button follows whether there is a summary.
  void setRun(const std::optional<TransferSummary>& summary, double progress,
              const std::optional<SourceFile>& currentSourceFile,
              const std::optional<std::string>& failure = std::nullopt);

  QLabel* firstLine() const { return first_; }
  QLabel* secondLine() const { return second_; }
  QProgressBar* progressBar() const { return bar_; }
  QPushButton* button() const { return button_; }

 private:
  std::function<void()> onCancel_;
  std::function<void()> onDone_;
  QLabel* first_;
  QLabel* second_;
  QProgressBar* bar_;
  QPushButton* button_;
  QShortcut* escape_;
  QShortcut* returnKey_;
  QShortcut* enterKey_;
  bool finished_ = false;
};

}  // namespace pelora
