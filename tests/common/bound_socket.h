// A listening Unix socket bound at a path, for tests that show a reader never opens or waits
// on what is not a file. Header only, so that every test folder may use it.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

// Closed with the object; its name stays in the folder until the test removes it.
class BoundSocket {
 public:
  explicit BoundSocket(const std::string& path)
      : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    bound_ = fd_ >= 0 && path.size() < sizeof address.sun_path;
    if (bound_) {
      std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
      bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
  }
  ~BoundSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  BoundSocket(const BoundSocket&) = delete;
  BoundSocket& operator=(const BoundSocket&) = delete;

  bool bound() const { return bound_; }

 private:
  int fd_ = -1;
  bool bound_ = false;
};
