// A set of dependency values captured for later use, kept in feature state:
// code run through the box sees exactly the captured values. Boxes take no
// part in state equality beyond their presence: any two compare equal.
#pragma once

#include <string>
#include <utility>

#include "Dependencies/Dependencies.h"
#include "Dumping/Dump.h"

namespace pelora {

struct DependenciesBox {
  DependencyValues continuation;

  // Runs `body` with the captured values installed.
  template <class F>
  decltype(auto) run(F&& body) const {
    return withDependencies(continuation, std::forward<F>(body));
  }

  friend bool operator==(const DependenciesBox&, const DependenciesBox&) { return true; }
};

template <>
struct Dumper<DependenciesBox> {
  static void dump(std::string& out, const DependenciesBox&) { out += "DependenciesBox"; }
};

}  // namespace pelora
