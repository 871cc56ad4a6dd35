// How the render service turns a lookup table named by a render request
// into the most complete form the open project knows, and how a parsed table
// is recorded for its file. The project window installs the project-backed
// value; there is no live value of its own.
#pragma once

#include <functional>
#include <string_view>

#include "ColorCubeSource/ColorCubeSource.h"
#include "URL/URL.h"

namespace pelora {

struct PipelineResourcesProviderClient {
  // The most complete form of the table: `parsed`, else `sourceData`, else
  // the argument unchanged.
  std::function<ColorCubeSource(const ColorCubeSource&)> getColorCubeSource;
  // Makes `cube` the answer of later getColorCubeSource(sourceURL(url)).
  std::function<void(const URL&, const ParsedColorCube&)> setColorCubeSource;

  static constexpr std::string_view dependencyName = "pipelineResourcesProviderClient";
  static PipelineResourcesProviderClient testValue();
  // Answers every source unchanged; records nothing.
  static PipelineResourcesProviderClient previewValue();
};

}  // namespace pelora
