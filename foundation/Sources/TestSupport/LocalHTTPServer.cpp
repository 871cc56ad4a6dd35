/*
 * Serves canned HTTP responses on a loopback port from one background thread, one connection at a
 * time. Tests set responses and read the requested paths from their own threads, so both are kept
 * under `mutex_`.
 */
#include "TestSupport/LocalHTTPServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace pelora::testing {

LocalHTTPServer::LocalHTTPServer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error("LocalHTTPServer: no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free one; getsockname then reads it back for `baseURL`.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 8) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(listener_);
    throw std::runtime_error("LocalHTTPServer: cannot listen");
  }
  port_ = ntohs(address.sin_port);
  // Started last, once nothing more can throw: destroying a joinable std::thread ends the process.
  thread_ = std::thread([this] { serve(); });
}

LocalHTTPServer::~LocalHTTPServer() {
  // Set before the shutdown, which makes the waiting accept4 fail, so that `serve` sees it and
  // returns. The listener is closed only after the join, while no thread uses its number.
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  thread_.join();
  ::close(listener_);
}

std::string LocalHTTPServer::baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }

void LocalHTTPServer::respond(const std::string& path, Response response) {
  std::lock_guard lock(mutex_);
  responses_[path] = std::move(response);
}

std::vector<std::string> LocalHTTPServer::requestedPaths() const {
  std::lock_guard lock(mutex_);
  return requested_;
}

void LocalHTTPServer::serve() {
  while (!stopping_) {
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
      if (stopping_) return;
      continue;
    }
    std::string request;
    char buffer[4096];
    // Reads up to the blank line that ends the headers; a request body is not waited for.
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      request.append(buffer, static_cast<std::size_t>(got));
    }
    const auto firstSpace = request.find(' ');
    const auto secondSpace = request.find(' ', firstSpace + 1);
    // "GET /feed HTTP/1.1" has spaces at 3 and 9, so substr(4, 5) gives "/feed". A request line
    // without two spaces is recorded as an empty path.
    const std::string path = firstSpace == std::string::npos || secondSpace == std::string::npos
                                 ? std::string()
                                 : request.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    Response response{404, "Not Found", {}};
    {
      std::lock_guard lock(mutex_);
      requested_.push_back(path);
      // Copied under the lock, so the sending below runs without it and a slow client does not
      // hold up `respond`.
      if (auto found = responses_.find(path); found != responses_.end()) response = found->second;
    }
    std::string reply = "HTTP/1.0 " + std::to_string(response.status) + " Status\r\nContent-Length: " +
                        std::to_string(response.body.size()) + "\r\nConnection: close\r\n";
    for (const auto& [name, value] : response.headers) reply += name + ": " + value + "\r\n";
    reply += "\r\n" + response.body;
    std::size_t sent = 0;
    while (sent < reply.size()) {
      // send may take only part of the reply, hence the loop; MSG_NOSIGNAL turns a client that
      // hung up into an error instead of a SIGPIPE.
      const ssize_t n = ::send(connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    ::close(connection);
  }
}

}  // namespace pelora::testing
