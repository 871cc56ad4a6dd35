// The status area of the toolbar: one summary at a time (running exports,
// running imports, or where the shown photo sits), stepped by a click and
// switched by itself as sessions start and end; beside it a menu button with
// badges for unavailable files and pending migrations, which opens a
// popover with the full status and a cancel button per session.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "Coding/UUID.h"
#include "PeloraStyles/Drawing.h"
#include "ToolbarPanelFeature/ToolbarPanelStatus.h"
#include "ToolbarPanelFeatureViews/StatusTexts.h"

class QVariantAnimation;
class QVBoxLayout;

namespace pelora {

// A session's progress: nothing once done (or not a number); a 2-point bar
// filled by the fraction in between; a spinner placed by `alignment` before
// any progress. The spinner turns unless the platform asks for reduced
// motion; a change of the fraction slides the bar.
class StatusProgressView : public QWidget {
 public:
  explicit StatusProgressView(Qt::Alignment alignment, QWidget* parent = nullptr);
  void setProgress(double progress);
  double progress() const { return progress_; }
  bool showsSpinner() const;
  bool showsBar() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double progress_ = -1;
  double shownProgress_ = 0;
  bool hasProgress_ = false;
  Qt::Alignment alignment_;
  QVariantAnimation* slide_;
  QVariantAnimation* spin_;
};

// The popover: the project's counts and advice, then a row per running
// import and export with its progress, size and cancel button; an import
// that waits after the system's refusal shows its reason and "Try Again" in
// place of its progress. A popup in the dark editor scheme, 200 wide; it
// follows the status while open.
class ToolbarPanelPopoverView : public QWidget {
 public:
  ToolbarPanelPopoverView(std::function<void(UUID)> onCancelExport, std::function<void(std::int64_t)> onCancelImport,
                          QWidget* parent = nullptr);
  void setStatus(const ToolbarPanelStatus& status);
  const ToolbarPanelStatus& status() const { return status_; }
  // Called when the popup closes (a click outside, Escape).
  void setOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }
  // Called with the batch id of a waiting import whose "Try Again" is clicked.
  void setOnRetryImport(std::function<void(std::int64_t)> onRetryImport) { onRetryImport_ = std::move(onRetryImport); }

 protected:
  void hideEvent(QHideEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void rebuild();
  ToolbarPanelStatus status_;
  bool built_ = false;
  std::function<void(UUID)> onCancelExport_;
  std::function<void(std::int64_t)> onCancelImport_;
  std::function<void(std::int64_t)> onRetryImport_;
  std::function<void()> onClose_;
  QVBoxLayout* column_;
};

class ToolbarPanelStatusView : public QWidget {
 public:
  ToolbarPanelStatusView(std::function<void(UUID)> onCancelExport, std::function<void(std::int64_t)> onCancelImport,
                         QWidget* parent = nullptr);
  // The first call picks the summary to start with; later calls switch it
  // by the panel's rules.
  void setStatus(const ToolbarPanelStatus& status);
  const ToolbarPanelStatus& status() const { return status_; }
  // Passed on to the popover: "Try Again" of a waiting import.
  void setOnRetryImport(std::function<void(std::int64_t)> onRetryImport);
  ToolbarStatusPanelPreference preference() const { return preference_; }
  bool isPopupPresented() const { return popover_ && popover_->isVisible(); }
  // Steps the summary, as a click on it does.
  void stepPreference();
  // Opens the popover under the menu button, as a click on it does.
  void presentPopover();
  ToolbarPanelPopoverView* popover() const { return popover_; }
  QWidget* summaryView() const { return summary_; }
  QWidget* menuView() const { return menu_; }

 private:
  ToolbarPanelStatus status_;
  bool hasStatus_ = false;
  ToolbarStatusPanelPreference preference_ = ToolbarStatusPanelPreference::selection;
  std::function<void(UUID)> onCancelExport_;
  std::function<void(std::int64_t)> onCancelImport_;
  std::function<void(std::int64_t)> onRetryImport_;
  QWidget* summary_;
  HoverButton* menu_;
  QPointer<ToolbarPanelPopoverView> popover_;
};

}  // namespace pelora
