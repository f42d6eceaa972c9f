#pragma once
// Shared fixtures of the game-file tests: temporary folders, files, loopback servers, a runtime.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/log.h"
#include "common/runtime.h"
#include "core/app.h"
#include "core/command.h"
#include "core/settings_store.h"
#include "support/eventually.h"
#include "support/free_port.h"
#include "support/loopback_http.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace ludora::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs a command's task to its answer.
inline Answer run_command(Task<Answer> task) { return run(std::move(task)); }

// nginx from the system, on a free loopback port with its own configuration: not a scripted peer
// (that is LoopbackHttp) but a production server sending real files as such a server does, big
// ones included. Files under www/ go with their declared length, files under www/chunked/ chunked
// (SSI processing drops the length).
class Nginx {
 public:
  Nginx() {
    fs::create_directories(dir_.path() / "www" / "chunked");
    fs::create_directories(dir_.path() / "tmp");
    port_ = free_loopback_port();
    const std::string d = dir_.path().string();
    write_file(dir_.path() / "nginx.conf", "daemon off;\nmaster_process off;\npid " + d + "/nginx.pid;\nerror_log " +
                                               d + "/error.log;\nevents {}\nhttp {\n  access_log " + d +
                                               "/access.log;\n"
                                               "  client_body_temp_path " +
                                               d + "/tmp;\n  proxy_temp_path " + d +
                                               "/tmp;\n"
                                               "  fastcgi_temp_path " +
                                               d + "/tmp;\n  uwsgi_temp_path " + d +
                                               "/tmp;\n"
                                               "  scgi_temp_path " +
                                               d +
                                               "/tmp;\n  default_type application/octet-stream;\n"
                                               "  server {\n    listen 127.0.0.1:" +
                                               std::to_string(port_) + ";\n    root " + d +
                                               "/www;\n    location /chunked/ { ssi on; ssi_types *; }\n  }\n}\n");
    std::string conf = (dir_.path() / "nginx.conf").string();
    const char* argv[] = {"nginx", "-p", d.c_str(), "-c", conf.c_str(), nullptr};
    pid_ = fork();
    if (pid_ == 0) {
      execvp("nginx", const_cast<char* const*>(argv));
      _exit(127);
    }
    ready_ = eventually([this] { return accepts(); });
  }
  ~Nginx() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool ready() const { return ready_; }
  fs::path www() const { return dir_.path() / "www"; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // Requests nginx has logged so far.
  std::size_t requests() const {
    std::istringstream log(read_file(dir_.path() / "access.log"));
    std::size_t count = 0;
    for (std::string line; std::getline(log, line);) ++count;
    return count;
  }

 private:
  bool accepts() const {
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    boost::system::error_code error;
    socket.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)),
                   error);
    return !error;
  }

  TempDir dir_;
  int port_ = 0;
  pid_t pid_ = -1;
  bool ready_ = false;
};

// The page side of a channel: keeps every message; fails once closed.
class RecordingChannel : public Channel {
 public:
  Result<void> send(std::string message) override {
    std::lock_guard lock(mutex_);
    if (fail_after_ && messages_.size() >= *fail_after_) return Error{"channel closed"};
    messages_.push_back(std::move(message));
    return {};
  }
  std::vector<std::string> messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  void fail_after(std::size_t count) { fail_after_ = count; }

 private:
  std::mutex mutex_;
  std::vector<std::string> messages_;
  std::optional<std::size_t> fail_after_;
};

// Log records as "[LEVEL][target] message", as the log files hold them without their stamps.
class LogCapture {
 public:
  LogCapture() {
    std::lock_guard lock(mutex());
    current() = this;
    log::set_sink(&record);
  }
  ~LogCapture() {
    log::set_sink(nullptr);
    std::lock_guard lock(mutex());
    current() = nullptr;
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  std::vector<std::string> records() {
    std::lock_guard lock(mutex());
    return lines_;
  }

 private:
  static std::mutex& mutex() {
    static std::mutex instance;
    return instance;
  }
  static LogCapture*& current() {
    static LogCapture* instance = nullptr;
    return instance;
  }
  static void record(log::Level level, std::string_view target, std::string_view message) {
    static constexpr std::string_view names[] = {"TRACE", "DEBUG", "INFO", "WARN", "ERROR"};
    std::lock_guard lock(mutex());
    if (current() == nullptr) return;
    current()->lines_.push_back("[" + std::string(names[static_cast<int>(level)]) + "][" + std::string(target) + "] " +
                                std::string(message));
  }
  std::vector<std::string> lines_;
};

// An Ed25519 key pair: the private key as a PEM file, the public key as PEM text and raw bytes.
struct KeyPair {
  fs::path private_pem;
  std::string public_pem;
  std::string raw_public;
};

inline KeyPair make_key(const fs::path& folder, const std::string& name) {
  EVP_PKEY* key = nullptr;
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
  EXPECT_EQ(EVP_PKEY_keygen_init(ctx), 1);
  EXPECT_EQ(EVP_PKEY_keygen(ctx, &key), 1);
  EVP_PKEY_CTX_free(ctx);

  KeyPair pair;
  pair.private_pem = folder / (name + ".pem");
  std::FILE* out = std::fopen(pair.private_pem.c_str(), "wb");
  PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(out);

  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PUBKEY(bio, key);
  char* data = nullptr;
  long length = BIO_get_mem_data(bio, &data);
  pair.public_pem.assign(data, static_cast<std::size_t>(length));
  BIO_free(bio);

  pair.raw_public.resize(32);
  std::size_t raw_length = 32;
  EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(pair.raw_public.data()), &raw_length);
  EVP_PKEY_free(key);
  return pair;
}

// An application with its own data folder and a game directory of the test's choice.
struct AppFixture {
  TempDir data;
  SettingsStores stores{data.path()};
  std::atomic<int> exit_code{-1};
  App app{
      .runtime = test_runtime(), .stores = stores, .windows = nullptr, .exit = [this](int code) { exit_code = code; }};

  void set_game_root(const std::string& root) {
    stores.open("config.dat").value()->set("gamePath", nlohmann::json{{"path", root}});
  }
};

}  // namespace ludora::testing
