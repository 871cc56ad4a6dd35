// The list of tokens offered while the caret stands in a token: chips
// ("{key}" in the style's colours) with their descriptions, filtered by what
// follows the opening brace. It is a frameless window that never takes the
// keyboard: the editor keeps the focus and forwards its arrows, Return, Tab
// and Escape here, and a press anywhere outside the list and the editor
// closes it through an application event filter installed only while the
// list is up; so does the editor's (or its window's) leaving the screen.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TokenTemplateField/TokenTemplateFieldStyle.h"
#include "TokenTemplating/TokenTemplating.h"

class QListWidget;
class QWidget;

namespace pelora {

class AutocompleteController final : public QObject {
 public:
  explicit AutocompleteController(QObject* parent = nullptr);
  ~AutocompleteController() override;

  // Called when the highlighted row changes by keyboard or single click.
  std::function<void(const TokenDefinition&)> onPreview;
  // Called when a row is committed (Return, Tab, double click).
  std::function<void(const TokenDefinition&)> onSelect;
  // Called on a press outside the list and outside the anchor view.
  std::function<void()> onDismissExternal;

  // The view the list hangs under; presses inside it keep the list.
  void setAnchorView(QWidget* anchor);
  QWidget* anchorView() const { return anchor_; }
  void setStyle(TokenTemplateFieldStyle style) { style_ = std::move(style); }
  const TokenTemplateFieldStyle& style() const { return style_; }
  // The completion's definitions, in the set's order.
  void setDefinitions(std::vector<TokenDefinition> definitions) { allDefinitions_ = std::move(definitions); }
  const std::vector<TokenDefinition>& allDefinitions() const { return allDefinitions_; }
  const std::vector<TokenDefinition>& filtered() const { return filtered_; }

  // Keeps the definitions whose key or label contains `query` in any letter
  // case (all for an empty query) and selects the first row whose key is
  // `preferredKey`, else the first row.
  void filter(const QString& query, const std::optional<std::string>& preferredKey = std::nullopt);
  // Filters again; closes when nothing is left, else resizes a list that is up.
  void update(const QString& query);
  // Shows the list under `anchorRect` (in the anchor view's coordinates),
  // sized to its rows; a list already up is only resized.
  void show(const QRect& anchorRect);
  // Removes the filter, drops the window and empties the lists.
  void close();
  bool isShown() const;

  int selectedRow() const { return selected_; }
  void moveUp();
  void moveDown();
  void previewSelected();
  // Answers whether a row was committed.
  bool commitSelection();

  // The widest chip over all definitions, rounded up; 0 without any.
  int chipColumnWidth() const;
  // One row: the editing font's line height rounded up, plus 12.
  int rowHeight() const;
  // Chip column + 352 wide; (row height + 2) × rows high, 1 to 8 rows.
  QSize contentSize() const;

  // The window and its list while built (for tests and placement).
  QWidget* window() const { return window_; }
  QListWidget* list() const { return window_ ? list_ : nullptr; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build();
  void reload();
  void select(int row);
  void applySize();
  void scrollSelectionIntoView();
  void installClickFilter();
  void removeClickFilter();

  TokenTemplateFieldStyle style_ = TokenTemplateFieldStyle::defaultStyle();
  std::vector<TokenDefinition> filtered_;
  std::vector<TokenDefinition> allDefinitions_;
  QPointer<QWidget> anchor_;
  QPointer<QWidget> window_;
  QListWidget* list_ = nullptr;  // a child of the window
  int selected_ = -1;
  bool filterInstalled_ = false;
};

}  // namespace pelora
