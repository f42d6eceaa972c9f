#pragma once
// The scripted HTTP/1.1 peer of the native tests, on 127.0.0.1: one thread per connection, one
// exchange per connection, every request recorded as it arrived. Handlers write the answer
// themselves, so a test can also answer badly (cut bodies, silence, slow or endless bodies).
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/runtime.h"

namespace ludora::testing {

using tcp = asio::ip::tcp;

struct Received {
  std::string method;
  std::string target;  // path and query as sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  unsigned short remote_port = 0;

  // The target without its query.
  std::string path() const { return target.substr(0, target.find('?')); }
  // A parameter of the target's query, percent-decoded; empty when it is not there.
  std::string query(std::string_view name) const {
    const auto mark = target.find('?');
    if (mark == std::string::npos) return {};
    std::string_view rest = std::string_view(target).substr(mark + 1);
    while (!rest.empty()) {
      const auto end = rest.find('&');
      const std::string_view pair = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      const auto equals = pair.find('=');
      if (pair.substr(0, equals) != name) continue;
      return equals == std::string_view::npos ? std::string() : decoded(pair.substr(equals + 1));
    }
    return {};
  }
  std::optional<std::string> header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
      if (same_name(key, name)) return value;
    }
    return std::nullopt;
  }
  std::size_t header_count(std::string_view name) const {
    return static_cast<std::size_t>(std::count_if(headers.begin(), headers.end(),
                                                  [&](const auto& header) { return same_name(header.first, name); }));
  }

 private:
  static std::string decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '+') {
        out += ' ';
      } else if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                 std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
        out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
        i += 2;
      } else {
        out += text[i];
      }
    }
    return out;
  }
  static bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
  }
};

class Reply {
 public:
  explicit Reply(tcp::socket& socket) : socket_(socket) {}
  // Raw bytes; false once the client has gone.
  bool write(std::string_view bytes) {
    boost::system::error_code error;
    asio::write(socket_, asio::buffer(bytes.data(), bytes.size()), error);
    return !error;
  }
  // The status line and headers of an answer whose body of `length` bytes the test then writes
  // itself, at its own pace or only in part.
  bool head(int status, std::string_view content_type, std::size_t length,
            const std::vector<std::pair<std::string, std::string>>& extra = {}) {
    std::string text = "HTTP/1.1 " + std::to_string(status) +
                       " X\r\nConnection: close\r\nContent-Length: " + std::to_string(length) + "\r\n";
    if (!content_type.empty()) text += "Content-Type: " + std::string(content_type) + "\r\n";
    for (const auto& [name, value] : extra) text += name + ": " + value + "\r\n";
    text += "\r\n";
    return write(text);
  }
  bool send(int status, std::string_view content_type, std::string_view body,
            const std::vector<std::pair<std::string, std::string>>& extra = {}) {
    return head(status, content_type, body.size(), extra) && write(body);
  }

  // Says nothing and waits until the client goes or the peer is torn down.
  void hold() {
    char byte;
    boost::system::error_code error;
    while (!error) socket_.read_some(asio::buffer(&byte, 1), error);
  }

 private:
  tcp::socket& socket_;
};

class LoopbackHttp {
 public:
  using Handler = std::function<void(const Received&, Reply&)>;

  // On a free port, or on the fixed one a program under test has built in.
  explicit LoopbackHttp(Handler handler, unsigned short port = 0) : handler_(std::move(handler)) {
    acceptor_.open(tcp::v4());
    acceptor_.set_option(tcp::acceptor::reuse_address(true));
    acceptor_.bind({asio::ip::make_address("127.0.0.1"), port});
    acceptor_.listen(4096);
    accept();
    loop_ = std::thread([this] { io_.run(); });
  }

  ~LoopbackHttp() {
    io_.stop();
    loop_.join();
    // No connection is added any more; the lock stays free for threads still recording.
    for (auto& connection : connections_) ::shutdown(connection.socket.native_handle(), SHUT_RDWR);
    for (auto& connection : connections_) connection.thread.join();
  }

  unsigned short port() const { return acceptor_.local_endpoint().port(); }
  std::string url(const std::string& target) const { return "http://127.0.0.1:" + std::to_string(port()) + target; }

  std::vector<Received> received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  int connections() const { return accepted_; }

 private:
  struct Connection {
    explicit Connection(tcp::socket s) : socket(std::move(s)) {}
    tcp::socket socket;
    std::thread thread;
    std::atomic<bool> done{false};
  };

  void accept() {
    acceptor_.async_accept([this](boost::system::error_code error, tcp::socket socket) {
      if (error) return;
      ++accepted_;
      std::lock_guard lock(mutex_);
      // Connections whose exchange is over go, so that a client polling for minutes (a page)
      // holds no more threads and sockets than it has exchanges open.
      connections_.remove_if([](Connection& connection) {
        if (!connection.done) return false;
        connection.thread.join();
        return true;
      });
      auto& connection = connections_.emplace_back(std::move(socket));
      connection.thread = std::thread([this, &connection] {
        serve(connection.socket);
        connection.done = true;
      });
      accept();
    });
  }

  void serve(tcp::socket& socket) {
    std::string data;
    char buffer[8192];
    boost::system::error_code error;
    std::size_t end;
    while ((end = data.find("\r\n\r\n")) == std::string::npos) {
      auto n = socket.read_some(asio::buffer(buffer), error);
      if (error) return;
      data.append(buffer, n);
    }
    Received request;
    boost::system::error_code ignored;
    request.remote_port = socket.remote_endpoint(ignored).port();
    std::string_view head(data.data(), end);
    auto line_end = head.find("\r\n");
    std::string_view first = head.substr(0, line_end);
    auto sp1 = first.find(' ');
    auto sp2 = first.find(' ', sp1 + 1);
    request.method = std::string(first.substr(0, sp1));
    request.target = std::string(first.substr(sp1 + 1, sp2 - sp1 - 1));
    std::size_t content_length = 0;
    for (auto pos = line_end; pos != std::string_view::npos && pos < head.size();) {
      auto next = head.find("\r\n", pos + 2);
      auto line = head.substr(pos + 2, next == std::string_view::npos ? std::string_view::npos : next - pos - 2);
      pos = next;
      auto colon = line.find(':');
      if (colon == std::string_view::npos) continue;
      auto value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    if (auto length = request.header("Content-Length")) content_length = std::stoul(*length);
    request.body = data.substr(end + 4);
    while (request.body.size() < content_length) {
      auto n = socket.read_some(asio::buffer(buffer), error);
      if (error) break;
      request.body.append(buffer, n);
    }
    {
      std::lock_guard lock(mutex_);
      received_.push_back(request);
    }
    Reply reply(socket);
    handler_(request, reply);
    socket.shutdown(tcp::socket::shutdown_send, ignored);
  }

  Handler handler_;
  asio::io_context io_;
  tcp::acceptor acceptor_{io_};
  std::thread loop_;
  mutable std::mutex mutex_;
  std::list<Connection> connections_;
  std::vector<Received> received_;
  std::atomic<int> accepted_{0};
};

}  // namespace ludora::testing
