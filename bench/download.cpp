// Download throughput from a loopback nginx: the download command against `curl -o` of the same
// 1 GiB file (sparse, in /tmp) in the same run, and the peak resident memory of this process.
// Run by hand: bench_download [--benchmark_repetitions=N]
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "common/runtime.h"
#include "games/download.h"

namespace fs = std::filesystem;
using namespace ludora;

namespace {

constexpr std::uintmax_t file_size = 1ull << 30;

class DiscardingChannel : public Channel {
 public:
  std::optional<std::string> send(std::string message) override {
    ++messages;
    last = std::move(message);
    return std::nullopt;
  }
  std::size_t messages = 0;
  std::string last;
};

// nginx with its own configuration in a folder of its own, serving www/ on a free port.
class Nginx {
 public:
  explicit Nginx(const fs::path& dir) : dir_(dir) {
    fs::create_directories(dir_ / "www");
    fs::create_directories(dir_ / "tmp");
    {
      asio::io_context io;
      asio::ip::tcp::acceptor probe(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
      port_ = probe.local_endpoint().port();
    }
    const std::string d = dir_.string();
    std::ofstream(dir_ / "nginx.conf")
        << "daemon off;\nmaster_process off;\npid " << d << "/nginx.pid;\nerror_log " << d
        << "/error.log;\nevents {}\nhttp {\n  access_log off;\n  sendfile on;\n  client_body_temp_path " << d
        << "/tmp;\n  proxy_temp_path " << d << "/tmp;\n  fastcgi_temp_path " << d << "/tmp;\n  uwsgi_temp_path " << d
        << "/tmp;\n  scgi_temp_path " << d
        << "/tmp;\n  default_type application/octet-stream;\n  server {\n    listen 127.0.0.1:" << port_
        << ";\n    root " << d << "/www;\n  }\n}\n";
    std::string conf = (dir_ / "nginx.conf").string();
    pid_ = fork();
    if (pid_ == 0) {
      execlp("nginx", "nginx", "-p", d.c_str(), "-c", conf.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 500; ++i) {
      asio::io_context io;
      asio::ip::tcp::socket socket(io);
      boost::system::error_code error;
      socket.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)),
                     error);
      if (!error) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~Nginx() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  fs::path www() const { return dir_ / "www"; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  fs::path dir_;
  int port_ = 0;
  pid_t pid_ = -1;
};

double peak_mib(const rusage& usage) { return static_cast<double>(usage.ru_maxrss) / 1024.0; }  // kB on Linux

double own_peak_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return peak_mib(usage);
}

// Runs curl -o and gives its exit status and its own peak memory.
int run_curl(const std::string& url, const fs::path& out, double& peak) {
  pid_t pid = fork();
  if (pid == 0) {
    execlp("curl", "curl", "-s", "-o", out.c_str(), url.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  peak = std::max(peak, peak_mib(usage));
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_DownloadVersusCurl(benchmark::State& state) {
  std::random_device random;
  const fs::path dir = fs::temp_directory_path() / ("ludora-bench-" + std::to_string(random()));
  fs::create_directories(dir);
  {
    Nginx nginx(dir / "nginx");
    { std::ofstream(nginx.www() / "big.exe"); }
    fs::resize_file(nginx.www() / "big.exe", file_size);  // sparse
    const std::string url = nginx.url("/big.exe");
    Runtime runtime;
    double curl_seconds = 0;
    double curl_peak = 0;
    const double peak_before = own_peak_mib();
    double ours_seconds = 0;
    std::size_t events = 0;

    for (auto _ : state) {
      const fs::path curl_out = dir / "curl.out";
      auto start = std::chrono::steady_clock::now();
      int status = run_curl(url, curl_out, curl_peak);
      auto curl_end = std::chrono::steady_clock::now();
      if (status != 0 || fs::file_size(curl_out) != file_size) {
        state.SkipWithError("curl failed");
        break;
      }
      fs::remove(curl_out);

      const fs::path root = dir / "root";
      auto channel = std::make_shared<DiscardingChannel>();
      DownloadRequest request{root.string() + "/", url, "big.exe", "1", channel};
      auto ours_start = std::chrono::steady_clock::now();
      asio::co_spawn(runtime.executor(), run_download(runtime, std::move(request)), asio::use_future).get();
      auto ours_end = std::chrono::steady_clock::now();
      const fs::path saved = root / "game" / "Abig" / "big.exe";
      std::error_code error;
      if (fs::file_size(saved, error) != file_size || channel->last.find("downloadFinished") == std::string::npos) {
        state.SkipWithError(("download failed: " + channel->last).c_str());
        break;
      }
      fs::remove_all(root);

      curl_seconds += std::chrono::duration<double>(curl_end - start).count();
      ours_seconds += std::chrono::duration<double>(ours_end - ours_start).count();
      events += channel->messages;
      state.SetIterationTime(std::chrono::duration<double>(ours_end - ours_start).count());
    }
    const double gib = static_cast<double>(file_size) / (1 << 30);
    const double runs = static_cast<double>(state.iterations());
    if (runs > 0 && ours_seconds > 0) {
      state.counters["ours_GiB_per_s"] = gib * runs / ours_seconds;
      state.counters["curl_GiB_per_s"] = gib * runs / curl_seconds;
      state.counters["ratio_to_curl"] = curl_seconds / ours_seconds;  // 1.0: as fast as curl
      state.counters["events_per_run"] = static_cast<double>(events) / runs;
    }
    state.counters["peak_rss_MiB"] = own_peak_mib();
    state.counters["peak_rss_before_MiB"] = peak_before;
    state.counters["curl_peak_rss_MiB"] = curl_peak;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file_size));
  }
  fs::remove_all(dir);
}

BENCHMARK(BM_DownloadVersusCurl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
