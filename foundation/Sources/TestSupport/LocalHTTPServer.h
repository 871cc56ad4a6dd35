// A small HTTP/1.0 server on 127.0.0.1 for tests of network code: each
// request's path is answered from a table of responses (404 for any other
// path), one connection at a time, on a thread of its own. The port is
// chosen by the system.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pelora::testing {

class LocalHTTPServer {
 public:
  struct Response {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
  };

  LocalHTTPServer();
  ~LocalHTTPServer();
  LocalHTTPServer(const LocalHTTPServer&) = delete;
  LocalHTTPServer& operator=(const LocalHTTPServer&) = delete;

  // "http://127.0.0.1:<port>"
  std::string baseURL() const;
  void respond(const std::string& path, Response response);
  // The paths requested so far, in order.
  std::vector<std::string> requestedPaths() const;

 private:
  void serve();
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::map<std::string, Response> responses_;
  std::vector<std::string> requested_;
  std::thread thread_;
};

}  // namespace pelora::testing
