/*
 * Finds the ICC profile for a screen and turns its bytes into a shared colour matching. A lookup
 * goes from the stored choice to a file, or to colord and then X11, and the bytes found end in one
 * table keyed by content, so screens with equal profiles share a result. A second table holds the
 * answer per screen and is emptied when the choice or a monitor's profile changes. The watcher
 * feeds X11 property events and colord signals into one timer, whose timeout empties that second
 * table before it calls the followers, so their next question is asked anew.
 */
#include "DisplayColorMatching/MonitorProfiles.h"

#include <QAbstractNativeEventFilter>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "Logging/Logger.h"
#include "SharedState/Shared.h"
#include "URL/FileError.h"
#include "UserFiles/UserFiles.h"

namespace pelora {

namespace {

const Logger& profilesLogger() {
  static const Logger instance("DisplayColorMatching");
  return instance;
}

// The profile file's bytes, or why there are none: a file that cannot be
// read, is empty, or is no regular file of a profile's size (a FIFO would
// hold the window that asks, /dev/zero would never end).
struct ProfileFile {
  // Absent whenever `problem` is set; when present it holds at least one byte, since an empty file
  // counts as a failure.
  std::optional<std::vector<std::uint8_t>> bytes;
  std::string problem;
};
// Failures come back as a sentence instead of an exception, so the settings can show it and
// readProfileFile can log it.
ProfileFile loadProfileFile(const std::string& path) {
  try {
    const std::string bytes = readUserFile(path, colorProfileByteLimit);
    if (bytes.empty()) return {std::nullopt, "It is empty."};
    return {std::vector<std::uint8_t>(bytes.begin(), bytes.end()), {}};
  } catch (const FileError& error) {
    return {std::nullopt, userFileProblem(error, colorProfileByteLimit)};
  } catch (const std::exception& error) {
    return {std::nullopt, error.what()};
  }
}

// The same, logged with the reason when there are none.
std::optional<std::vector<std::uint8_t>> readProfileFile(const std::string& path) {
  ProfileFile file = loadProfileFile(path);
  if (!file.bytes) profilesLogger().error("The display profile %s cannot be read: %s", path.c_str(), file.problem.c_str());
  // The move is spelled out because returning a member would otherwise copy the bytes.
  return std::move(file.bytes);
}

// A D-Bus property of colord's, or an invalid variant.
QVariant colordProperty(const QString& path, const QString& interface, const QString& name) {
  QDBusInterface properties(QStringLiteral("org.freedesktop.ColorManager"), path,
                            QStringLiteral("org.freedesktop.DBus.Properties"), QDBusConnection::systemBus());
  // In milliseconds. The caller is blocked meanwhile, and D-Bus would by default wait far longer
  // for a service that hangs. A late reply counts as invalid.
  properties.setTimeout(500);
  const QDBusReply<QDBusVariant> reply = properties.call(QStringLiteral("Get"), interface, name);
  return reply.isValid() ? reply.value().variant() : QVariant();
}

// The matching of one profile's bytes, made once per content, or why it
// cannot be made.
struct MadeMatch {
  // Null with an empty `problem` means that the profile is usable but needs no matching.
  std::shared_ptr<const DisplayColorMatch> match;
  std::string problem;  // empty when the profile can be used
};
// The key is the whole content, so the same profile read from a file, colord or X11 is made once,
// and `origin` names only the first place it came from in the log.
MadeMatch madeMatch(const std::vector<std::uint8_t>& icc, const std::string& origin) {
  static std::mutex mutex;
  static std::map<std::vector<std::uint8_t>, MadeMatch> made;
  // Held while the matching is made as well, so a second thread with the same bytes waits for the
  // result and does not make it again.
  std::lock_guard lock(mutex);
  if (auto known = made.find(icc); known != made.end()) return known->second;
  MadeMatch result;
  try {
    result.match = DisplayColorMatch::make(icc);
    if (result.match)
      profilesLogger().info("Display colours matched to %s (%s)", result.match->name().c_str(), origin.c_str());
  } catch (const std::exception& error) {
    result.problem = error.what();
    profilesLogger().error("The display profile of %s cannot be used: %s", origin.c_str(), error.what());
  }
  // Failures are stored too: a broken profile is logged once and later callers get the same
  // `problem`. Entries stay until the process ends.
  made.emplace(icc, result);
  return result;
}

// Drops the reason: null stands here both for an unusable profile and for one that needs no
// matching. Code that must tell them apart asks madeMatch.
std::shared_ptr<const DisplayColorMatch> matchOf(const std::vector<std::uint8_t>& icc, const std::string& origin) {
  return madeMatch(icc, origin).match;
}

// Offscreen and minimal platforms show nothing on any monitor.
bool platformHasMonitors() {
  if (!qGuiApp) return false;
  const QString platform = QGuiApplication::platformName();
  return platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal");
}

// The matches of the screens, asked once per screen and setting (main
// thread).
struct Remembered {
  // The setting `matches` was filled under; a different one makes all of them stale.
  std::string choice;
  // Null is a remembered answer as well, so a screen without a profile is not asked about again at
  // each paint.
  std::map<const QScreen*, std::shared_ptr<const DisplayColorMatch>> matches;
};
Remembered& remembered() {
  static Remembered instance;
  return instance;
}

// Follows the monitors' profiles for the application's followers: the X11
// root window's profile properties (seen among the events Qt reads) and
// colord's signals on the system bus. One for the application, made by the
// first follower and ended with the application.
class MonitorProfileWatcher final : public QObject, public QAbstractNativeEventFilter {
 public:
  static MonitorProfileWatcher* shared() {
    // The application owns the watcher as its parent and deletes it; the QPointer then turns null
    // by itself, where a plain pointer would dangle.
    static QPointer<MonitorProfileWatcher> instance;
    if (!instance && qGuiApp) instance = new MonitorProfileWatcher();
    return instance;
  }

  // Ids are never reused, so a handle released late cannot end another follower's following. The
  // handle is returned as `void` but still runs the destructor of Following.
  std::shared_ptr<void> follow(std::function<void()> changed) {
    const std::uint64_t id = nextFollower_++;
    followers_.emplace(id, std::move(changed));
    // Ends the following when the last copy goes (the watcher may have
    // gone with the application before).
    struct Following {
      QPointer<MonitorProfileWatcher> watcher;
      std::uint64_t id = 0;
      ~Following() {
        if (watcher) watcher->followers_.erase(id);
      }
    };
    auto following = std::make_shared<Following>();
    following->watcher = this;
    following->id = id;
    return following;
  }

  // Runs for each native event of the application, so the cheap tests of type and window come
  // before the atom is looked up.
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t" || !message) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client, so it is masked off before comparing.
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    // Starting a running timer begins its interval again: changes at 0, 60 and 90 ms give one call
    // at about 190 ms.
    if (notify->window == root_ && isProfileProperty(notify->atom)) coalescing_.start();
    return false;  // Qt goes on with the event as before
  }

 private:
  MonitorProfileWatcher() : QObject(qGuiApp) {
    coalescing_.setSingleShot(true);
    // A profile set for several screens at once is one change.
    coalescing_.setInterval(100);
    QObject::connect(&coalescing_, &QTimer::timeout, this, [this] { changed(); });

    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // Null on platforms other than X11, where only the colord signals below are followed.
    connection_ = x11 ? x11->connection() : nullptr;
    if (connection_) {
      root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
      // Qt already listens to some of the root window's events; its
      // property changes are added to them, not put in their place.
      xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
          connection_, xcb_get_window_attributes(connection_, root_), nullptr);
      const std::uint32_t mask =
          (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
      std::free(attributes);
      xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
      // The requests wait in xcb's buffer until flushed; without this the property events might
      // start only at some later request.
      xcb_flush(connection_);
      qGuiApp->installNativeEventFilter(this);
    }

    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected()) {
      const QString service = QStringLiteral("org.freedesktop.ColorManager");
      const QString path = QStringLiteral("/org/freedesktop/ColorManager");
      // The signals go straight to the timer's own slot, which takes no arguments, so whatever
      // they carry is ignored. This class has no Q_OBJECT and could not offer a slot by name.
      for (const char* name : {"Changed", "DeviceAdded", "DeviceRemoved", "DeviceChanged", "ProfileChanged"})
        bus.connect(service, path, service, QString::fromLatin1(name), &coalescing_, SLOT(start()));
      // A device's own signal, on whichever device's path it comes.
      bus.connect(service, QString(), service + QStringLiteral(".Device"), QStringLiteral("Changed"), &coalescing_,
                  SLOT(start()));
    }
  }

  // _ICC_PROFILE, or _ICC_PROFILE_<n>; each atom's name is asked once.
  bool isProfileProperty(xcb_atom_t atom) {
    // An atom keeps its name as long as the X server runs, so the answer can be kept and later
    // events need no round trip.
    if (auto known = profileAtoms_.find(atom); known != profileAtoms_.end()) return known->second;
    bool profile = false;
    if (xcb_get_atom_name_reply_t* reply =
            xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr)) {
      const std::string name(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
      std::free(reply);
      constexpr std::string_view prefix = "_ICC_PROFILE";
      if (name == prefix) {
        // With the prefix of 12 characters, "_ICC_PROFILE_1" passes, while "_ICC_PROFILE_" lacks a
        // digit and "_ICC_PROFILE_1a" has a character that is none.
        profile = true;
      } else if (name.size() > prefix.size() + 1 && name.starts_with(prefix) && name[prefix.size()] == '_') {
        profile = name.find_first_not_of("0123456789", prefix.size() + 1) == std::string::npos;
      }
    }
    profileAtoms_.emplace(atom, profile);
    return profile;
  }

  void changed() {
    profilesLogger().info("A monitor profile changed; the display colours are matched again");
    // Must come before the calls, or followers that ask for their match would get the old one.
    remembered().matches.clear();
    // A follower may end its own or another's following.
    const auto followers = followers_;
    // Walks the copy, so erasing from `followers_` during a call does not break the loop, and the
    // lookup skips a follower ended by an earlier one. One added during a call waits for the next
    // change.
    for (const auto& [id, follower] : followers) {
      if (followers_.contains(id)) follower();
    }
  }

  QTimer coalescing_;
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
  std::map<xcb_atom_t, bool> profileAtoms_;
  // Ordered by id, so followers are called in the order they joined.
  std::map<std::uint64_t, std::function<void()>> followers_;
  std::uint64_t nextFollower_ = 0;
};

}  // namespace

// Each reply of xcb belongs to the caller and is freed here once its values are copied out.
std::optional<std::vector<std::uint8_t>> x11MonitorProfile(int index) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection || index < 0) return std::nullopt;
  const std::string name = index == 0 ? "_ICC_PROFILE" : "_ICC_PROFILE_" + std::to_string(index);
  // The 1 asks only for an atom that already exists: when no client ever named it the answer is
  // XCB_ATOM_NONE, and no new atom is left in the server.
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
  // A missing property comes back with format 0 and no length, so it ends as no profile.
  if (reply->format == 8 && length > 0) {
    const auto* value = static_cast<const std::uint8_t*>(xcb_get_property_value(reply));
    bytes.emplace(value, value + length);
  }
  std::free(reply);
  return bytes;
}

// Takes three questions: the device by its output name, that device's profiles, and the file name
// of the first profile. A failure at any of them gives nothing, which lets displayColorMatch go on
// to X11.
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
  // The list may arrive still packed as a D-Bus argument, which the conversion above does not
  // open; it is then unpacked by hand.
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

std::optional<std::string> displayProfileFileProblem(const std::string& path) {
  const ProfileFile file = loadProfileFile(path);
  if (!file.bytes) return file.problem;
  // Goes through the same table as the views, so the verdict shown in settings is the one they
  // work with.
  MadeMatch made = madeMatch(*file.bytes, path);
  if (!made.problem.empty()) return made.problem;
  return std::nullopt;
}

std::shared_ptr<const DisplayColorMatch> displayColorMatch(const QScreen* screen) {
  const std::string choice = Shared<std::string>(SharedKey::preference(kDisplayColorProfilePreferenceKey), "").get();
  if (choice == kDisplayColorProfileNone) return nullptr;
  // A chosen file is final: if it cannot be read or used the result is null, and the monitor's own
  // profile is not tried in its place.
  if (!choice.empty()) {
    const auto bytes = readProfileFile(choice);
    if (!bytes) return nullptr;
    return matchOf(*bytes, choice);
  }
  if (!platformHasMonitors()) return nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return nullptr;
  const std::string output = screen->name().toStdString();
  // The first source that has bytes decides. If colord's profile proves unusable the result is
  // null and X11 is not asked.
  if (auto bytes = colordMonitorProfile(output)) return matchOf(*bytes, "colord, " + output);
  // -1 for a screen no longer listed, which x11MonitorProfile answers with nothing.
  const int index = static_cast<int>(QGuiApplication::screens().indexOf(const_cast<QScreen*>(screen)));
  if (auto bytes = x11MonitorProfile(index)) return matchOf(*bytes, "X11, " + output);
  return nullptr;
}

// Reads the setting at each call, so a new choice takes effect at the next paint without any
// signal.
std::shared_ptr<const DisplayColorMatch> rememberedDisplayColorMatch(const QScreen* screen) {
  Remembered& known = remembered();
  const std::string choice = Shared<std::string>(SharedKey::preference(kDisplayColorProfilePreferenceKey), "").get();
  if (choice != known.choice) {
    known.choice = choice;
    known.matches.clear();
  }
  // Null is replaced before the lookup, so it shares one entry with the primary screen and follows
  // when another screen becomes primary.
  if (!screen && qGuiApp) screen = QGuiApplication::primaryScreen();
  if (auto match = known.matches.find(screen); match != known.matches.end()) return match->second;
  return known.matches.emplace(screen, displayColorMatch(screen)).first->second;
}

// A null handle is a valid answer for the caller: `changed` is then dropped and never called.
std::shared_ptr<void> followMonitorProfiles(std::function<void()> changed) {
  if (!platformHasMonitors()) return nullptr;
  MonitorProfileWatcher* watcher = MonitorProfileWatcher::shared();
  return watcher ? watcher->follow(std::move(changed)) : nullptr;
}

}  // namespace pelora
