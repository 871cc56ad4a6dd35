#include "MainBundle/MainBundle.h"

namespace pelora {

const MainBundle& MainBundle::application() {
  static const MainBundle bundle{
      "co.sorvanel.Pelora",
      {
          {"BundleDirectoryName", "Pelora"},
      },
  };
  return bundle;
}

}  // namespace pelora
