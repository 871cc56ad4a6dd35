// The About window (icon, name, version, copyright and a button for the
// acknowledgements) and the acknowledgements window, which shows the
// module's Acknowledgements.html with the application's style sheet and
// sends links to web pages to the browser.
#pragma once

#include <QTextBrowser>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

namespace pelora {

struct ApplicationResources;

// The About window's texts. An entry counts only when present and not empty:
// name = DisplayName, else Name, else the process name;
// version = "Version " + (ShortVersion or "—"), then
// " (" + BuildNumber + ")" when there is one.
struct AboutTexts {
  std::string name;
  std::string version;
  std::optional<std::string> copyright;

  static AboutTexts from(const ApplicationResources& application, const std::string& processName);
};

class AboutWindow : public QWidget {
  Q_OBJECT
 public:
  AboutWindow(AboutTexts texts, std::function<void()> openAcknowledgements, QWidget* parent = nullptr);

 protected:
  bool event(QEvent* event) override;

 private:
  // Fixed at the content's size, and wide enough for the menu bar the
  // application gives every window (installed after the window is made),
  // so none of its menus is pushed into an overflow button.
  void fitContent();
};

// The style sheet every acknowledgements page is shown with, and the same
// with its system colours (Canvas, CanvasText, LinkText) taken from `palette`.
extern const char* const kAcknowledgementsStyleSheet;
QString acknowledgementsStyleSheet(const QPalette& palette);

// The page: links whose scheme is http or https (in any letter case) go to
// `openExternal`; every other link navigates inside.
class NoticesBrowser : public QTextBrowser {
  Q_OBJECT
 public:
  // `document`: the HTML file, or none for the "not available" page.
  NoticesBrowser(std::optional<std::string> document, std::function<void(const QUrl&)> openExternal,
                 QWidget* parent = nullptr);

 private:
  void follow(const QUrl& url);
  std::function<void(const QUrl&)> openExternal_;
};

class AcknowledgementsWindow : public QWidget {
  Q_OBJECT
 public:
  // The frame is kept under the autosave name "Acknowledgements" in
  // `frameStoreFile` (the standard store when empty); without a saved frame
  // the window is centred.
  explicit AcknowledgementsWindow(std::optional<std::string> document = std::nullopt,
                                  std::function<void(const QUrl&)> openExternal = {},
                                  std::string frameStoreFile = {}, QWidget* parent = nullptr);
  NoticesBrowser* browser() const { return browser_; }

  // The module's Acknowledgements.html, when it has one.
  static std::optional<std::string> bundledDocument();

 protected:
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void saveFrame();
  NoticesBrowser* browser_;
  std::string frameStoreFile_;
};

}  // namespace pelora
