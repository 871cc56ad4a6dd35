// The performance pane: how many images are processed at once, the
// in-memory and on-disk cache budgets, and live usage. Every figure comes
// from the feature's state and budgets; every control sends an action. The
// sliders move in the budget's steps, so every value they send lies on the
// step grid and inside the range.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QWidget>

#include "Concurrency/ObservationToken.h"
#include "FeatureStore/Store.h"
#include "SettingsFeature/PerformanceSettingsFeature.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

namespace pelora {

template <class S, class A, class CS, class Case, class CA>
class PresentationHost;
class WarningLabel;

class PerformanceSettingsView final : public QWidget {
 public:
  using F = PerformanceSettingsFeature;
  using View = StoreView<F::State, F::Action>;

  // Every byte amount of the pane: memory style, zero in digits.
  static std::string formatBytes(std::int64_t bytes);
  // "1 image", "3 images".
  static std::string imageCount(std::int64_t count);

  // A slider over the values lower, lower + step, ... upper: position i is
  // the value lower + i·step. A move of the thumb while it is held calls
  // `onChange`, its release `onCommit`; a step by keyboard or wheel has no
  // release, so it calls both at once.
  class SteppedSlider : public QWidget {
   public:
    std::function<void(std::int64_t)> onChange;
    std::function<void()> onCommit;

    QSlider* slider() const { return slider_; }
    QLabel* label() const { return label_; }
    QLabel* minimumLabel() const { return minimum_; }
    QLabel* maximumLabel() const { return maximum_; }
    // The value at the thumb.
    std::int64_t value() const;

   protected:
    explicit SteppedSlider(QWidget* parent);
    // Shows `value` in `range` on the grid of `step` (held to the range);
    // sends nothing.
    void present(std::int64_t value, BudgetRange range, std::int64_t step, const QString& label, const QString& minimum,
              const QString& maximum);

   private:
    void moved(int position);
    QSlider* slider_;
    QLabel* label_;
    QLabel* minimum_;
    QLabel* maximum_;
    BudgetRange range_;
    std::int64_t step_ = 1;
  };

  // A byte budget: "Max 4 GB", its range's ends in bytes.
  class BudgetSlider final : public SteppedSlider {
   public:
    explicit BudgetSlider(QWidget* parent = nullptr) : SteppedSlider(parent) {}
    template <class Resource>
    void setBudget(const Budget<Resource>& budget) {
      setBytes(budget.currentValue, budget.range, budget.step);
    }
    void setBytes(std::int64_t bytes, BudgetRange range, std::int64_t step);
  };

  // An image count: "Max 2 images at a time", its range's ends as numbers.
  class ConcurrencySlider final : public SteppedSlider {
   public:
    explicit ConcurrencySlider(QWidget* parent = nullptr) : SteppedSlider(parent) {}
    void setCount(std::int64_t count, BudgetRange range);
  };

  explicit PerformanceSettingsView(View store, QWidget* parent = nullptr);
  ~PerformanceSettingsView() override;

  // The four section titles, in order.
  QStringList sectionTitles() const;
  ConcurrencySlider* concurrencySlider() const { return concurrency_; }
  BudgetSlider* memorySlider() const { return memory_; }
  // Hidden while there is no disk budget.
  BudgetSlider* diskSlider() const { return disk_; }
  QLabel* processingFooter() const { return processingFooter_; }
  QLabel* memoryFooter() const { return memoryFooter_; }
  QLabel* diskFooter() const { return diskFooter_; }
  QLabel* activeMemory() const { return activeMemory_; }
  QLabel* peakMemory() const { return peakMemory_; }
  QPushButton* clearMemoryButton() const { return clearMemory_; }
  QPushButton* clearDiskButton() const { return clearDisk_; }
  QPushButton* resetButton() const { return reset_; }
  // The display profile: "Monitor Profile", "sRGB (no management)", the
  // chosen file's name when one is chosen, and "Choose Profile File…".
  QComboBox* displayProfileMenu() const { return displayProfile_; }
  // Under the menu while a chosen file is not in use: why ("Not in use: It
  // is a named pipe (FIFO), not a file. …").
  WarningLabel* displayProfileProblem() const { return displayProblem_; }
  // Asks for a profile file; the test seam of "Choose Profile File…".
  std::function<QString(QWidget*)> chooseProfileFile;
  // The confirmation alert while it is shown.
  QWidget* alert() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void render(const F::State& state);
  void renderDisplayProfile(const QString& choice);
  void disappear();

  View store_;
  QStringList titles_;
  ConcurrencySlider* concurrency_;
  BudgetSlider* memory_;
  BudgetSlider* disk_;
  QLabel* processingFooter_;
  QLabel* memoryFooter_;
  QLabel* diskFooter_;
  QLabel* activeMemory_;
  QLabel* peakMemory_;
  QPushButton* clearMemory_;
  QPushButton* clearDisk_;
  QPushButton* reset_;
  QComboBox* displayProfile_;
  WarningLabel* displayProblem_;
  ObservationToken token_;
  ObservationToken displayToken_;
  std::unique_ptr<PresentationHost<F::State, F::Action, AlertState<F::ConfirmClearDiskAction>, F::confirmClearDisk,
                                   F::ConfirmClearDiskAction>>
      alert_;
  bool appeared_ = false;
};

}  // namespace pelora
