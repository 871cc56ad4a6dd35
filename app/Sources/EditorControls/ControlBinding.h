// The binding of an editing control to the value it shows: how to read it,
// how to write it and how to hear that it changed. Controls never own the
// values they edit; they read their binding when it reports a change and
// write through it on user input. A binding is made from a store view (a
// projection of its state and the action a write sends), from a shared
// value, or from an observable value of a main-thread model.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "Concurrency/ObservationToken.h"
#include "FeatureStore/Store.h"
#include "ObservableValue/ObservableValue.h"
#include "SharedState/Shared.h"

namespace pelora {

template <class T>
struct ControlBinding {
  std::function<T()> read;
  std::function<void(T)> write;
  // Calls its argument after each change of the value from now on (never for
  // the value current when it starts), until the token ends. Absent: the value
  // changes only through `write`.
  std::function<ObservationToken(std::function<void()>)> observe;

  T get() const { return read(); }
  void set(T value) const { write(std::move(value)); }
  [[nodiscard]] ObservationToken observeChanges(std::function<void()> onChange) const {
    return observe ? observe(std::move(onChange)) : ObservationToken();
  }

  // A value that nothing changes; writes are dropped.
  static ControlBinding constant(T value) {
    return {[value] { return value; }, [](T) {}, nullptr};
  }

  // Reads `projection(state)` of the view; a write sends `makeAction(value)`.
  // The store tells of a change only when the projected value differs.
  template <class S, class A, class Projection, class MakeAction>
  static ControlBinding store(StoreView<S, A> view, Projection projection, MakeAction makeAction) {
    auto project = std::make_shared<Projection>(std::move(projection));
    return {
        [view, project] { return T((*project)(view.state())); },
        [view, makeAction = std::move(makeAction)](T value) { view.send(makeAction(std::move(value))); },
        [view, project](std::function<void()> onChange) {
          auto started = std::make_shared<bool>(false);
          return view.observe([project](const S& state) { return T((*project)(state)); },
                              [started, onChange = std::move(onChange)](const T&) {
                                // The store calls at once with the current value.
                                if (std::exchange(*started, true)) onChange();
                              });
        },
    };
  }

  // Reads and writes a shared value; changes arrive on the main queue.
  static ControlBinding shared(Shared<T> value) {
    return {
        [value] { return value.get(); },
        [value](T newValue) { value.set(std::move(newValue)); },
        [value](std::function<void()> onChange) {
          auto subscription = std::make_shared<SharedSubscription>(
              value.observe([onChange = std::move(onChange)](const T&) { onChange(); }));
          return ObservationToken([subscription] { subscription->reset(); });
        },
    };
  }

  // Reads and writes an observable value, which must outlive the binding's
  // uses (a model member read by a view that the model outlives).
  template <class Equal>
  static ControlBinding observable(ObservableValue<T, Equal>& value) {
    return {
        [&value] { return value.get(); },
        [&value](T newValue) { value.set(std::move(newValue)); },
        [&value](std::function<void()> onChange) { return value.observe(std::move(onChange)); },
    };
  }
};

}  // namespace pelora
