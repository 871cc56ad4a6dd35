// Windows opened over a project window reach the screen: the real
// executable on an X server of the test's own (Xvfb), driven by the widget
// driver, with the screen read back over X as a person would see it.
//
// The screen is read with one GetImage of the root window over the window's
// rectangle: what the server shows there. (Readers that put the screen
// together window by window, as `xwd -root` does for windows of a colormap
// other than the root's, read a window that lies wholly inside a larger one
// of the same colormap as that larger window's hidden part, which the
// server returns black: such a reading says nothing of what is shown.)
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "TestSupport/AnnouncingServer.h"
#include "TestSupport/TestSupport.h"
#include "WidgetDriver/DriverSteps.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using journey::AppRun;

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPtr<Reply> owned(Reply* reply) {
  return ReplyPtr<Reply>(reply, &std::free);
}

struct Rectangle {
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

// A client of the test's X server that reads what it shows.
class ScreenReader {
 public:
  explicit ScreenReader(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {
    if (!xcb_connection_has_error(connection_)) root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  }
  ~ScreenReader() { xcb_disconnect(connection_); }
  ScreenReader(const ScreenReader&) = delete;
  ScreenReader& operator=(const ScreenReader&) = delete;

  bool connected() const { return root_ != 0; }

  // The rectangle of the viewable top-level window of that title (no
  // window manager reparents it: a child of the root).
  std::optional<Rectangle> topLevel(const std::string& title) {
    auto tree = owned(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
    if (!tree) return std::nullopt;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
      const xcb_window_t window = children[i];
      auto attributes = owned(
          xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
      if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
      auto name = owned(xcb_get_property_reply(
          connection_, xcb_get_property(connection_, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 256), nullptr));
      if (!name) continue;
      const std::string windowTitle(static_cast<const char*>(xcb_get_property_value(name.get())),
                                    xcb_get_property_value_length(name.get()));
      if (windowTitle != title) continue;
      auto geometry = owned(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
      if (!geometry) return std::nullopt;
      return Rectangle{geometry->x, geometry->y, geometry->width, geometry->height};
    }
    return std::nullopt;
  }

  // The pixels shown over `area` of the screen, row by row.
  std::vector<std::uint32_t> shown(const Rectangle& area) {
    return pixels(root_, area.x, area.y, area.width, area.height);
  }

 private:
  std::vector<std::uint32_t> pixels(xcb_drawable_t drawable, std::int16_t x, std::int16_t y, std::uint16_t width,
                                    std::uint16_t height) {
    auto image = owned(xcb_get_image_reply(
        connection_, xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, x, y, width, height, ~0u),
        nullptr));
    if (!image || image->depth != 24) return {};
    // 24-bit pixels in 32-bit units at this depth; the unused byte left out.
    const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get()));
    std::vector<std::uint32_t> result(data, data + xcb_get_image_data_length(image.get()) / 4);
    for (auto& pixel : result) pixel &= 0xffffffu;
    return result;
  }

  xcb_connection_t* connection_;
  xcb_window_t root_ = 0;
};

std::size_t distinctColours(const std::vector<std::uint32_t>& pixels) {
  return std::set<std::uint32_t>(pixels.begin(), pixels.end()).size();
}

bool driverDid(const fs::path& stepsFile, const std::string& step) {
  for (const auto& line : journey::driverLog(stepsFile))
    if (line == "done " + step || line == "failed " + step) return line == "done " + step;
  return false;
}

bool driverFailedOrFinished(const fs::path& stepsFile) {
  for (const auto& line : journey::driverLog(stepsFile))
    if (line == "finished" || line.starts_with("failed ")) return true;
  return false;
}

// File > Transfer from Card over a project window on a 1920x1080 screen: the
// Transfer window, wholly inside the project window, is on the screen with
// its controls drawn: not one colour, and not what the screen showed there
// before it opened.
TEST(WindowsOnScreenJourney, TheTransferWindowOpenedOverAProjectWindowIsDrawnOnTheScreen) {
  if (!fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed (xvfb)";
  testing::TemporaryDirectory temporary;
  const fs::path home = temporary.path();
  fs::create_directories(home / "config" / "Pelora");
  std::ofstream(home / "config" / "Pelora" / "preferences.json")
      << nlohmann::json{{"onboardingPending", false}, {"openTransferWhenCameraCardDetected", false}}.dump();
  testing::AnnouncingServer display(
      {"/usr/bin/Xvfb", "-displayfd", "{fd}", "-nolisten", "tcp", "-screen", "0", "1920x1080x24"});
  ASSERT_FALSE(display.announced.empty()) << "Xvfb did not start";
  ScreenReader screen(":" + display.announced);
  ASSERT_TRUE(screen.connected()) << "Xvfb :" << display.announced << " cannot be reached";

  const fs::path stepsFile = home / "driver-steps.txt";
  AppRun run;
  std::thread application([&] {
    // A new project from the projects window, then, once the screen was
    // read, the Transfer window from the project window's menu.
    run = journey::runWithDriver(PELORA_APP_PATH, PELORA_DRIVER_PLUGINS, home,
                                 {"window Projects", "key Ctrl+N", "show ProjectView", "await before",
                                  "menu Transfer from Card\u2026", "window Transfer", "await read", "quit"},
                                 "", "DISPLAY=:" + display.announced, "xcb");
  });
  struct Ending {
    const fs::path& steps;
    std::thread& application;
    ~Ending() {
      journey::releaseDriver(steps, "before");
      journey::releaseDriver(steps, "read");
      if (application.joinable()) application.join();
    }
  } ending{stepsFile, application};
  auto reached = [&](const std::string& step) {
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (!driverDid(stepsFile, step) && !driverFailedOrFinished(stepsFile) &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(20ms);
    return driverDid(stepsFile, step);
  };
  auto ended = [&] {
    journey::releaseDriver(stepsFile, "before");
    journey::releaseDriver(stepsFile, "read");
    application.join();
    return journey::describe(run);
  };

  // The screen with the project window drawn and still.
  if (!reached("show ProjectView")) FAIL() << "no project window was shown: " << ended();
  const Rectangle whole{0, 0, 1920, 1080};
  std::vector<std::uint32_t> before = screen.shown(whole);
  for (auto deadline = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(300ms);
    std::vector<std::uint32_t> again = screen.shown(whole);
    if (again == before) break;
    before = std::move(again);
  }
  ASSERT_EQ(before.size(), std::size_t{1920} * 1080);
  journey::releaseDriver(stepsFile, "before");
  if (!reached("window Transfer")) FAIL() << "no Transfer window was shown: " << ended();

  // Drawn once the event loop has painted it: read until it is, or long
  // past any first paint. A window never painted shows one colour, or
  // what lay beneath it.
  std::optional<Rectangle> area;
  std::vector<std::uint32_t> shown;
  std::size_t unchanged = 0;
  auto drawn = [&] { return distinctColours(shown) > 16 && unchanged * 2 < shown.size(); };
  for (auto deadline = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < deadline;) {
    area = screen.topLevel("Transfer");
    if (area && area->x >= 0 && area->y >= 0 && area->x + area->width <= 1920 && area->y + area->height <= 1080) {
      shown = screen.shown(*area);
      unchanged = 0;
      for (std::size_t row = 0; row < area->height && shown.size() == std::size_t{area->width} * area->height; ++row)
        for (std::size_t column = 0; column < area->width; ++column)
          unchanged += shown[row * area->width + column] == before[(area->y + row) * 1920 + area->x + column];
      if (drawn()) break;
    }
    std::this_thread::sleep_for(50ms);
  }
  const std::string log = ended();

  ASSERT_TRUE(area.has_value()) << "no viewable X window titled Transfer";
  ASSERT_EQ(shown.size(), std::size_t{area->width} * area->height) << "the Transfer window lies off the screen";
  EXPECT_GT(distinctColours(shown), 16u) << "the screen shows the Transfer window in " << distinctColours(shown)
                                         << " colour(s)";
  EXPECT_LT(unchanged * 2, shown.size()) << unchanged << " of the Transfer window's " << shown.size()
                                         << " pixels show what was on the screen before it";
  EXPECT_TRUE(run.finished()) << log;
  EXPECT_EQ(run.exitCode(), 0) << log;
}

}  // namespace
}  // namespace pelora
