// What the photographer's journeys share beyond the end-to-end runs' own
// support: a local web server that refuses every download, the stored truth
// of a project read back (rows, undo steps, integrity), metadata read back
// with exiftool, and the search for staging files left behind.
#pragma once

#include <arpa/inet.h>
#include <sched.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Database/Connection.h"
#include "Database/Database.h"
#include "LensfunDatabase/LensfunDatabaseLocations.h"

namespace pelora::journey {

namespace fs = std::filesystem;

// Answers every request on 127.0.0.1 with "403 Forbidden" and records its
// request line, so a download the application tries is both refused and
// seen, and nothing leaves the machine.
class RefusingServer {
 public:
  RefusingServer() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket_, 8) != 0)
      return;
    socklen_t length = sizeof address;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~RefusingServer() {
    stopping_ = true;
    ::shutdown(socket_, SHUT_RDWR);
    ::close(socket_);
    if (thread_.joinable()) thread_.join();
  }
  RefusingServer(const RefusingServer&) = delete;
  RefusingServer& operator=(const RefusingServer&) = delete;

  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void serve() {
    while (!stopping_) {
      const int client = ::accept(socket_, nullptr, nullptr);
      if (client < 0) return;
      std::string request;
      char buffer[1024];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const auto read = ::recv(client, buffer, sizeof buffer, 0);
        if (read <= 0) break;
        request.append(buffer, static_cast<std::size_t>(read));
      }
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(request.substr(0, request.find("\r\n")));
      }
      static const char response[] =
          "HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain\r\nContent-Length: 9\r\nConnection: close\r\n\r\nForbidden";
      ::send(client, response, sizeof response - 1, MSG_NOSIGNAL);
      ::close(client);
    }
  }

  int socket_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// The first `count` cores of those the calling thread may use; none when it
// may use fewer. A process started from a thread confined to them (by
// sched_setaffinity) is confined to them from its start.
inline std::optional<cpu_set_t> firstCores(int count) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return std::nullopt;
  cpu_set_t chosen;
  CPU_ZERO(&chosen);
  int taken = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    CPU_SET(cpu, &chosen);
    ++taken;
  }
  if (taken < count) return std::nullopt;
  return chosen;
}

// A command's standard output; empty when it cannot run.
inline std::string commandOutput(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  ::pclose(pipe);
  return output;
}

// One tag of a file as exiftool prints it with -s3 (numbers with -n).
inline std::string exiftoolTag(const fs::path& file, const std::string& tag, bool numeric = false) {
  std::string output = commandOutput("exiftool -s3 " + std::string(numeric ? "-n " : "") + "-" + tag + " '" +
                                     file.string() + "' 2>/dev/null");
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  return output;
}

inline std::string integrity(const Database& database) {
  return database.read([](Connection& c) { return c.fetchOne<std::string>("PRAGMA integrity_check").value_or("?"); });
}

// Files below `folders` whose names say a writer had not finished with them
// (temporary, partial or staging copies, SQLite journals of a crashed
// write).
inline std::vector<std::string> leftoverFiles(const std::vector<fs::path>& folders) {
  std::vector<std::string> found;
  for (const auto& folder : folders) {
    std::error_code error;
    if (!fs::exists(folder, error)) continue;
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
      if (error) break;
      const std::string name = it->path().filename().string();
      auto endsWith = [&](const std::string& suffix) {
        return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
      };
      if (endsWith(".tmp") || name.find(".partial") != std::string::npos || endsWith(".part") || endsWith("-journal") ||
          name.find(".staging") != std::string::npos || name.rfind(".pelora-", 0) == 0)
        found.push_back(it->path().string());
    }
  }
  return found;
}

// Whether this computer has Lensfun's data of its own (the system's
// package), which the first run then uses from the start, offering the
// download only as an update.
inline bool systemHasLensData() {
  for (const auto& folder : systemLensfunDatabaseFolders(std::getenv("XDG_DATA_DIRS")))
    if (lensfunDatabaseTimestamp(folder)) return true;
  return false;
}

// The first run's lens data, downloaded and refused: where the system has
// data the update is asked for first. The refusal's alert title, and the
// driver's steps up to and including its answer.
inline std::string refusedLensDownloadAlert() {
  return systemHasLensData() ? "Updating Lensfun Failed" : "Installing Lensfun Failed";
}
inline std::vector<std::string> refusedLensDownloadSteps() {
  std::vector<std::string> steps;
  if (systemHasLensData()) steps.push_back("button Update Lensfun");
  steps.push_back("click continueButton");
  steps.push_back("alert " + refusedLensDownloadAlert());
  return steps;
}

}  // namespace pelora::journey
