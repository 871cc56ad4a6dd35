// How a box (FeatureStore/Indirect.h) compares, dumps and diffs the value it
// holds. By default it does so inline, which needs the value's complete type
// wherever its parent's equality, dump or diff is compiled: for a feature's
// state or actions, the whole tree of its children. A boxed child's header of
// declarations names these three functions, defined where the child is
// complete, so that its parent's units compare, dump and diff it through
// calls:
//
//   // ChildFeatureFwd.h
//   struct ChildFeature { struct State; struct Action; ... };
//   PELORA_BOXED_FEATURE(ChildFeature)
//   // ChildFeature.cpp
//   PELORA_BOXED_FEATURE_DEFINITION(ChildFeature)
//
// The declaration must precede every use of the box's equality, dump or
// diff, so it sits beside the child's declaration, which the parent's header
// includes.
#pragma once

#include <string>
#include <vector>

namespace pelora {

template <class T>
struct BoxedValue;

}  // namespace pelora

// Inside namespace pelora.
#define PELORA_BOXED_VALUE(T)                                                                 \
  template <>                                                                                 \
  struct BoxedValue<T> {                                                                      \
    static bool equal(const T& a, const T& b);                                                \
    static void dump(std::string& out, const T& value);                                       \
    static void diff(std::vector<std::string>& lines, const std::string& path, const T& expected, \
                     const T& actual);                                                        \
  };

// Inside namespace pelora, where T and its dump are complete.
#define PELORA_BOXED_VALUE_DEFINITION(T)                                                               \
  bool BoxedValue<T>::equal(const T& a, const T& b) { return a == b; }                                 \
  void BoxedValue<T>::dump(std::string& out, const T& value) { ::pelora::dumpInto(out, value); }       \
  void BoxedValue<T>::diff(std::vector<std::string>& lines, const std::string& path, const T& expected, \
                           const T& actual) {                                                          \
    ::pelora::diffInto(lines, path, expected, actual);                                                 \
  }

// A feature's state and actions.
#define PELORA_BOXED_FEATURE(Feature)   \
  PELORA_BOXED_VALUE(Feature::State)    \
  PELORA_BOXED_VALUE(Feature::Action)

#define PELORA_BOXED_FEATURE_DEFINITION(Feature) \
  PELORA_BOXED_VALUE_DEFINITION(Feature::State)  \
  PELORA_BOXED_VALUE_DEFINITION(Feature::Action)
