// Values built once, on first use, safely under concurrent first use, and
// never modified afterwards: type defaults and fixed constants. Callers get
// a reference to the one shared value and copy it when they need their own.
#pragma once

// Declares `static const Type& defaultValue()`, built once from the
// expression on first use (C++ guarantees thread-safe initialisation of the
// function-local static). For several statements pass an invoked lambda:
//   PELORA_SHARED_DEFAULT(Edits, [] { Edits e; e.x.isEnabled = false; return e; }())
#define PELORA_SHARED_DEFAULT(Type, ...)    \
  static const Type& defaultValue() {       \
    static const Type value = __VA_ARGS__; \
    return value;                           \
  }

namespace pelora {

// A named constant built once: `sharedConstant<struct MyTag>([] { return build(); })`.
template <class Tag, class Make>
const auto& sharedConstant(Make&& make) {
  static const auto value = make();
  return value;
}

}  // namespace pelora
