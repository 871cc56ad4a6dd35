#include "ProjectApp/SingleInstance.h"

#include <QLocalServer>
#include <QLockFile>
#include <QLocalSocket>
#include <unistd.h>

#include "Coding/JSON.h"
#include "XDGDirectories/XDGDirectories.h"

namespace pelora {

namespace {

// A request is one JSON array of paths, then the end of the connection. A
// path is any bytes: one that is not UTF-8 travels in the escaped JSON form
// the rest of the system stores such names in.
constexpr std::size_t kMaximumRequest = 1 << 20;

}  // namespace

std::string SingleInstance::socketPath() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    return std::string(runtime) + "/pelora.sock";
  }
  return xdg::temporaryDirectory() + "/pelora-" + std::to_string(getuid()) + ".sock";
}

bool SingleInstance::handOff(const std::vector<std::string>& paths) {
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(socketPath()));
  if (!socket.waitForConnected(1000)) return false;
  const std::string request = dumpJSON(Json(paths));
  socket.write(request.data(), qint64(request.size()));
  if (!socket.waitForBytesWritten(2000)) return false;
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(2000);
  return true;
}

SingleInstance::SingleInstance(std::function<void(std::vector<std::string>)> onRequest)
    : server_(std::make_unique<QLocalServer>()), onRequest_(std::move(onRequest)) {
  const QString name = QString::fromStdString(socketPath());
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // Starts racing each other take turns here, so that one of them finds the
  // socket served and never replaces it under the other.
  QLockFile claim(name + QStringLiteral(".lock"));
  claim.tryLock(2000);
  // A socket a live instance answers on is that instance's: this start hands
  // off to it. The check comes first because listening with an access
  // option puts the new socket in place of any file there, served or not.
  QLocalSocket probe;
  probe.connectToServer(name);
  if (probe.waitForConnected(500)) {
    probe.abort();
    return;
  }
  // Nobody answered: a file there is left over from an ended process.
  QLocalServer::removeServer(name);
  server_->listen(name);
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      auto buffer = std::make_shared<QByteArray>();
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
        buffer->append(socket->readAll());
        if (std::size_t(buffer->size()) > kMaximumRequest) socket->abort();
      });
      QObject::connect(socket, &QLocalSocket::disconnected, socket, [this, socket, buffer] {
        buffer->append(socket->readAll());
        socket->deleteLater();
        std::vector<std::string> paths;
        Json request;
        try {
          request = parseJSON(std::string_view(buffer->constData(), std::size_t(buffer->size())));
        } catch (const JSONNestingError&) {
          return;  // nested as no request of ours is
        }
        if (!request.is_array()) return;  // not a request of ours
        for (const auto& entry : request) {
          if (entry.is_string()) paths.push_back(entry.get<std::string>());
        }
        onRequest_(std::move(paths));
      });
    }
  });
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::isListening() const { return server_->isListening(); }

}  // namespace pelora
