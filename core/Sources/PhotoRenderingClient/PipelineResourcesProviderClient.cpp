/*
 * Builds two values of the client: one whose closures are unimplemented placeholders labelled with
 * their own names, and one that hands a lookup its own argument back and drops what is recorded,
 * so a set never changes a later get.
 */
#include "PhotoRenderingClient/PipelineResourcesProviderClient.h"

#include "Dependencies/Dependencies.h"

namespace pelora {

PipelineResourcesProviderClient PipelineResourcesProviderClient::testValue() {
  return {
      .getColorCubeSource = unimplementedThrowing<ColorCubeSource(const ColorCubeSource&)>(
          "PipelineResourcesProviderClient.getColorCubeSource"),
      .setColorCubeSource = unimplementedThrowing<void(const URL&, const ParsedColorCube&)>(
          "PipelineResourcesProviderClient.setColorCubeSource"),
  };
}

PipelineResourcesProviderClient PipelineResourcesProviderClient::previewValue() {
  return {
      .getColorCubeSource = [](const ColorCubeSource& source) { return source; },
      .setColorCubeSource = [](const URL&, const ParsedColorCube&) {},
  };
}

}  // namespace pelora
