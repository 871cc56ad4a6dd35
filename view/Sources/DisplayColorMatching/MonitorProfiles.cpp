#include "DisplayColorMatching/MonitorProfiles.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "Logging/Logger.h"
#include "SharedState/Shared.h"

namespace pelora {

namespace {

const Logger& profilesLogger() {
  static const Logger instance("DisplayColorMatching");
  return instance;
}

std::optional<std::vector<std::uint8_t>> readProfileFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return std::nullopt;
  return bytes;
}

// A D-Bus property of colord's, or an invalid variant.
QVariant colordProperty(const QString& path, const QString& interface, const QString& name) {
  QDBusInterface properties(QStringLiteral("org.freedesktop.ColorManager"), path,
                            QStringLiteral("org.freedesktop.DBus.Properties"), QDBusConnection::systemBus());
  properties.setTimeout(500);
  const QDBusReply<QDBusVariant> reply = properties.call(QStringLiteral("Get"), interface, name);
  return reply.isValid() ? reply.value().variant() : QVariant();
}

std::shared_ptr<const DisplayColorMatch> matchOf(const std::vector<std::uint8_t>& icc, const std::string& origin) {
  static std::mutex mutex;
  static std::map<std::vector<std::uint8_t>, std::shared_ptr<const DisplayColorMatch>> made;
  std::lock_guard lock(mutex);
  if (auto known = made.find(icc); known != made.end()) return known->second;
  std::shared_ptr<const DisplayColorMatch> match;
  try {
    match = DisplayColorMatch::make(icc);
    if (match) profilesLogger().info("Display colours matched to %s (%s)", match->name().c_str(), origin.c_str());
  } catch (const std::exception& error) {
    profilesLogger().error("The display profile of %s cannot be used: %s", origin.c_str(), error.what());
  }
  made.emplace(icc, match);
  return match;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> x11MonitorProfile(int index) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection || index < 0) return std::nullopt;
  const std::string name = index == 0 ? "_ICC_PROFILE" : "_ICC_PROFILE_" + std::to_string(index);
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, name.size(), name.c_str()), nullptr);
  if (!atom) return std::nullopt;
  const xcb_atom_t property = atom->atom;
  std::free(atom);
  if (property == XCB_ATOM_NONE) return std::nullopt;
  const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (!root) return std::nullopt;
  // Up to 16 MB of profile, in 32-bit units.
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, root->root, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4 * 1024 * 1024),
      nullptr);
  if (!reply) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> bytes;
  const int length = xcb_get_property_value_length(reply);
  if (reply->format == 8 && length > 0) {
    const auto* value = static_cast<const std::uint8_t*>(xcb_get_property_value(reply));
    bytes.emplace(value, value + length);
  }
  std::free(reply);
  return bytes;
}

std::optional<std::vector<std::uint8_t>> colordMonitorProfile(const std::string& output) {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected() || output.empty()) return std::nullopt;
  QDBusInterface manager(QStringLiteral("org.freedesktop.ColorManager"), QStringLiteral("/org/freedesktop/ColorManager"),
                         QStringLiteral("org.freedesktop.ColorManager"), bus);
  if (!manager.isValid()) return std::nullopt;
  manager.setTimeout(500);
  const QDBusReply<QDBusObjectPath> device = manager.call(QStringLiteral("FindDeviceByProperty"),
                                                          QStringLiteral("XRANDR_name"), QString::fromStdString(output));
  if (!device.isValid()) return std::nullopt;
  // The device's profiles, the default first.
  const QVariant profiles =
      colordProperty(device.value().path(), QStringLiteral("org.freedesktop.ColorManager.Device"), QStringLiteral("Profiles"));
  QList<QDBusObjectPath> paths;
  if (profiles.canConvert<QList<QDBusObjectPath>>()) paths = profiles.value<QList<QDBusObjectPath>>();
  if (paths.isEmpty()) {
    const QDBusArgument argument = profiles.value<QDBusArgument>();
    if (argument.currentType() == QDBusArgument::ArrayType) argument >> paths;
  }
  if (paths.isEmpty()) return std::nullopt;
  const QString file = colordProperty(paths.front().path(), QStringLiteral("org.freedesktop.ColorManager.Profile"),
                                      QStringLiteral("Filename"))
                           .toString();
  if (file.isEmpty()) return std::nullopt;
  return readProfileFile(file.toStdString());
}

std::shared_ptr<const DisplayColorMatch> displayColorMatch(const QScreen* screen) {
  const std::string choice = Shared<std::string>(SharedKey::preference(kDisplayColorProfilePreferenceKey), "").get();
  if (choice == kDisplayColorProfileNone) return nullptr;
  if (!choice.empty()) {
    const auto bytes = readProfileFile(choice);
    if (!bytes) {
      profilesLogger().error("The display profile %s cannot be read", choice.c_str());
      return nullptr;
    }
    return matchOf(*bytes, choice);
  }
  if (!qGuiApp) return nullptr;
  // Offscreen and minimal platforms show nothing on any monitor.
  const QString platform = QGuiApplication::platformName();
  if (platform == QStringLiteral("offscreen") || platform == QStringLiteral("minimal")) return nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return nullptr;
  const std::string output = screen->name().toStdString();
  if (auto bytes = colordMonitorProfile(output)) return matchOf(*bytes, "colord, " + output);
  const int index = static_cast<int>(QGuiApplication::screens().indexOf(const_cast<QScreen*>(screen)));
  if (auto bytes = x11MonitorProfile(index)) return matchOf(*bytes, "X11, " + output);
  return nullptr;
}

std::shared_ptr<const DisplayColorMatch> rememberedDisplayColorMatch(const QScreen* screen) {
  struct Remembered {
    std::string choice;
    std::map<const QScreen*, std::shared_ptr<const DisplayColorMatch>> matches;
  };
  static Remembered remembered;
  const std::string choice = Shared<std::string>(SharedKey::preference(kDisplayColorProfilePreferenceKey), "").get();
  if (choice != remembered.choice) {
    remembered.choice = choice;
    remembered.matches.clear();
  }
  if (!screen && qGuiApp) screen = QGuiApplication::primaryScreen();
  if (auto known = remembered.matches.find(screen); known != remembered.matches.end()) return known->second;
  return remembered.matches.emplace(screen, displayColorMatch(screen)).first->second;
}

}  // namespace pelora
