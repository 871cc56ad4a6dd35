// What the camera tests share: a fake camera on the test clock, tasks whose
// work the test can wait out, and files of given bytes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Clocks/Clock.h"
#include "Concurrency/Blocking.h"
#include "Concurrency/Task.h"
#include "TransferCamera/Camera.h"
#include "TransferCamera/FakeCameraDevice.h"

namespace pelora::testing {

inline std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// A file in `folders` (top first) named `name`, holding `size` bytes.
inline FakeCameraDevice::File cameraFile(std::vector<std::optional<std::string>> folders, std::string name,
                                         std::size_t size = 10) {
  FakeCameraDevice::File file;
  file.folders = std::move(folders);
  file.name = std::move(name);
  file.bytes.resize(size);
  for (std::size_t index = 0; index < size; ++index) file.bytes[index] = static_cast<std::uint8_t>(index * 7 + 3);
  return file;
}

class CameraTest : public ::testing::Test {
 protected:
  // Runs `body` as a task whose work (and the device's answers) the test
  // can wait out with `settle`.
  template <class F>
  auto start(F body) {
    return tracker->run([&] { return Task<std::invoke_result_t<F>>(std::move(body)); });
  }
  void settle() { tracker->waitUntilIdle(); }

  std::shared_ptr<TestClock> clock = TestClock::make();
  std::shared_ptr<ActivityTracker> tracker = ActivityTracker::make();
  std::shared_ptr<FakeCameraDevice> device = FakeCameraDevice::make("CAM-1");
  std::shared_ptr<Camera> camera = Camera::make(device, clock);
};

}  // namespace pelora::testing
