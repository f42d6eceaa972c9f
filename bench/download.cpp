// Download throughput from a loopback nginx: the download command beside `curl -o` and beside
// `curl -o && sync` of the same 1 GiB file (sparse, in /tmp), in interleaved rounds, and the peak
// resident memory of this process. The download ends with its file on the disk, as the second
// baseline does. Run by hand: bench_download [--benchmark_filter=...]; bench/README.md.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/runtime.h"
#include "games/download.h"
#include "paired_rounds.h"

namespace fs = std::filesystem;
using namespace ludora;

namespace {

constexpr std::uintmax_t file_size = 1ull << 30;

class DiscardingChannel : public Channel {
 public:
  Result<void> send(std::string message) override {
    ++messages;
    last = std::move(message);
    return {};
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

// Runs a program to its end; true when it exited with 0.
bool run_program(std::vector<const char*> argv) {
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[0], const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

using bench::median;
using bench::report_ratios;
using bench::timed;

// One iteration of state.range(0) rounds; each round times the three ways in a rotating order,
// so that a slow moment of the machine falls on each of them alike.
void BM_DownloadVersusCurl(benchmark::State& state) {
  const auto rounds = static_cast<std::size_t>(state.range(0));
  std::random_device random;
  const fs::path dir = fs::temp_directory_path() / ("ludora-bench-" + std::to_string(random()));
  fs::create_directories(dir);
  {
    Nginx nginx(dir / "nginx");
    { std::ofstream(nginx.www() / "big.exe"); }
    fs::resize_file(nginx.www() / "big.exe", file_size);  // sparse
    const std::string url = nginx.url("/big.exe");
    const fs::path curl_out = dir / "curl.out";
    const fs::path root = dir / "root";
    Runtime runtime;
    const double peak_before = own_peak_mib();
    std::size_t events = 0;

    auto curl = [&] {
      bool ok = run_program({"curl", "-s", "-o", curl_out.c_str(), url.c_str()});
      return ok && fs::file_size(curl_out) == file_size;
    };
    auto curl_and_sync = [&] { return curl() && run_program({"sync"}); };
    auto ours = [&] {
      auto channel = std::make_shared<DiscardingChannel>();
      DownloadRequest request{root.string() + "/", url, "big.exe", "1", channel};
      asio::co_spawn(runtime.executor(), run_download(runtime, std::move(request)), asio::use_future).get();
      std::error_code error;
      events += channel->messages;
      return fs::file_size(root / "game" / "Abig" / "big.exe", error) == file_size &&
             channel->last.find("downloadFinished") != std::string::npos;
    };
    // Each starts from the same state: no earlier output, and nothing dirty left to write.
    auto clean = [&] {
      fs::remove(curl_out);
      fs::remove_all(root);
      run_program({"sync"});
    };

    std::vector<double> ours_s, curl_s, sync_s, vs_curl, vs_sync;
    for (auto _ : state) {
      for (std::size_t round = 0; round < rounds; ++round) {
        double times[3] = {};
        for (std::size_t k = 0; k < 3; ++k) {
          const std::size_t which = (round + k) % 3;
          clean();
          times[which] = which == 0 ? timed(ours) : which == 1 ? timed(curl) : timed(curl_and_sync);
          if (times[which] < 0) {
            state.SkipWithError(which == 0 ? "download failed" : "curl failed");
            break;
          }
        }
        if (times[0] < 0 || times[1] < 0 || times[2] < 0) break;
        ours_s.push_back(times[0]);
        curl_s.push_back(times[1]);
        sync_s.push_back(times[2]);
        vs_curl.push_back(times[0] / times[1]);
        vs_sync.push_back(times[0] / times[2]);
      }
    }
    clean();
    if (!vs_curl.empty()) {
      state.counters["ours_s"] = median(ours_s);
      state.counters["curl_s"] = median(curl_s);
      state.counters["curl_sync_s"] = median(sync_s);
      // Below 1.0: the download took less time than its baseline.
      report_ratios(state, "time_vs_curl", vs_curl);
      report_ratios(state, "time_vs_curl_sync", vs_sync);
      state.counters["events_per_run"] = static_cast<double>(events) / static_cast<double>(vs_curl.size());
    }
    state.counters["peak_rss_MiB"] = own_peak_mib();
    state.counters["peak_rss_before_MiB"] = peak_before;
  }
  fs::remove_all(dir);
}

BENCHMARK(BM_DownloadVersusCurl)->Arg(5)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
