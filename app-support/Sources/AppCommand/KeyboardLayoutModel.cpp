#include "AppCommand/KeyboardLayoutModel.h"

#include <xcb/xcb.h>
// The XKB protocol header names a field `explicit`, a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

namespace {

xcb_connection_t* x11Connection() {
  if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// The server's keymap in its active group; empty when the server has no XKB.
KeyboardLayout x11Layout(xcb_connection_t* connection) {
  std::unique_ptr<xkb_context, void (*)(xkb_context*)> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS),
                                                               xkb_context_unref);
  if (!context) return {};
  const std::int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
  if (device < 0) return {};
  std::unique_ptr<xkb_keymap, void (*)(xkb_keymap*)> keymap(
      xkb_x11_keymap_new_from_device(context.get(), connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS),
      xkb_keymap_unref);
  if (!keymap) return {};
  std::unique_ptr<xkb_state, void (*)(xkb_state*)> state(
      xkb_x11_state_new_from_device(keymap.get(), connection, device), xkb_state_unref);
  const xkb_layout_index_t group = state ? xkb_state_serialize_layout(state.get(), XKB_STATE_LAYOUT_EFFECTIVE) : 0;
  return KeyboardLayout::fromKeymap(keymap.get(), group);
}

// Tells of XKB events that may change the layout: a new keyboard, a new
// keymap, a change of group.
class XKBEventFilter : public QAbstractNativeEventFilter {
 public:
  XKBEventFilter(std::uint8_t xkbEventBase, std::function<void()> onChange)
      : base_(xkbEventBase), onChange_(std::move(onChange)) {}

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != base_) return false;
    // Every XKB event carries its own kind in the second byte.
    const std::uint8_t kind = reinterpret_cast<const std::uint8_t*>(event)[1];
    bool relevant = kind == XCB_XKB_NEW_KEYBOARD_NOTIFY || kind == XCB_XKB_MAP_NOTIFY;
    if (kind == XCB_XKB_STATE_NOTIFY) {
      const auto* state = static_cast<const xcb_xkb_state_notify_event_t*>(message);
      relevant = (state->changed & (XCB_XKB_STATE_PART_GROUP_STATE | XCB_XKB_STATE_PART_GROUP_BASE |
                                    XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK)) != 0;
    }
    if (relevant) onChange_();
    return false;
  }

 private:
  std::uint8_t base_;
  std::function<void()> onChange_;
};

}  // namespace

KeyboardLayoutClient KeyboardLayoutClient::liveValue() {
  KeyboardLayoutClient client;
  client.current = [] {
    if (xcb_connection_t* connection = x11Connection()) {
      if (xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                      XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
        return x11Layout(connection);
    }
    return KeyboardLayout::configured();
  };
  client.observeChanges = [](std::function<void()> onChange) {
    xcb_connection_t* connection = x11Connection();
    std::uint8_t eventBase = 0;
    if (!connection ||
        !xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &eventBase, nullptr))
      return ObservationToken();
    // Qt selects the XKB events it needs on its own connection; the filter
    // only listens to them.
    auto* filter = new XKBEventFilter(eventBase, std::move(onChange));
    qGuiApp->installNativeEventFilter(filter);
    QPointer<QCoreApplication> app(qGuiApp);
    return ObservationToken([filter, app] {
      if (app) app->removeNativeEventFilter(filter);
      delete filter;
    });
  };
  return client;
}

KeyboardLayoutModel::KeyboardLayoutModel(KeyboardLayoutClient client)
    : layout_(client.current()), client_(std::move(client)) {
  changes_ = client_.observeChanges([this] { setLayout(client_.current()); });
}

KeyboardLayoutModel& KeyboardLayoutModel::shared() {
  // Lives for the whole process; never destroyed, so no observer outlives it.
  static KeyboardLayoutModel* model = new KeyboardLayoutModel(dependency<KeyboardLayoutClient>());
  return *model;
}

void observeKeyboardLayout(QWidget* root, KeyboardLayoutModel& model) {
  environment::setKeyboardLayout(root, model.layout());
  QPointer<QWidget> guard(root);
  auto token = std::make_shared<ObservationToken>(model.observe([guard, &model] {
    if (guard) environment::setKeyboardLayout(guard.data(), model.layout());
  }));
  // The observation ends with the widget.
  QObject::connect(root, &QObject::destroyed, [token] { token->cancel(); });
}

}  // namespace pelora
