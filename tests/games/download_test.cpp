/*
 * Tests the download flow, which streams one file over HTTP into a per-kind folder under the game
 * directory and reports each step as a JSON event text on a channel. The fixture's download helper
 * builds a DownloadRequest around a RecordingChannel, runs run_download to completion, and returns
 * the recorded messages along with the save path that download_save_path computes on its own. The
 * plain tests pin the event texts, the megabyte rounding and the save-path and file-name rules.
 * The fixture tests serve files from nginx or a loopback server, then check events, file contents,
 * permissions and what is left on disk after errors, stalls, closed channels, planted links and
 * concurrent calls.
 */
#include "games/download.h"

#include <atomic>

#include "common/json_writer.h"
#include "support.h"

namespace ludora::testing {
namespace {

// Builds a repeatable body of letters whose pattern does not repeat every 26 bytes. The i / 251
// term shifts the sequence once per 251 bytes. For example, i = 0 gives 'a' and i = 1 gives 'h'.
// At i = 251, 1757 + 1 = 1758, and 1758 mod 26 is 16, giving 'q'; without the shift the result
// would be 'p'.
std::string pattern(std::size_t size) {
  std::string body(size, '\0');
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return body;
}

// nlohmann::json::parse throws on a message that is not JSON, so a malformed event fails the test
// instead of being compared.
std::string event_name(const std::string& message) {
  // Only the members that vary are read; the text itself is compared in full by the caller.
  return nlohmann::json::parse(message)["event"];
}

// The events are held in the order the channel received them. save_path is empty when
// download_save_path refuses the model.
struct Outcome {
  std::vector<std::string> events;
  std::string save_path;
};

class DownloadTest : public ::testing::Test {
 protected:
  TempDir games;
  // The trailing slash matters because a stored directory is joined to "game/…" or "tool/…"
  // without adding a separator.
  std::string root = games.path().string() + "/";

  // Model "1" is the default, so files go under "game/". The stall limit is passed into the
  // request, and run blocks until the download coroutine has finished.
  Outcome download(const std::string& url, const std::string& file, const std::string& model = "1",
                   std::chrono::milliseconds stall = std::chrono::seconds(60)) {
    auto channel = std::make_shared<RecordingChannel>();
    DownloadRequest request{root, url, file, model, channel, stall};
    run(run_download(test_runtime(), std::move(request)));
    // The save path comes from the path rule and not from the events, so it is still known when no
    // finished event was sent.
    return {channel->messages(), download_save_path(root, file, model).value_or("")};
  }

  // Only non-directory entries are collected, so folders created along the way do not count as
  // leftovers, while ".part" files and links do.
  std::vector<fs::path> files_under_root() {
    std::vector<fs::path> found;
    for (auto& entry : fs::recursive_directory_iterator(games.path())) {
      if (!entry.is_directory()) found.push_back(entry.path());
    }
    return found;
  }
};

// The texts are compared byte for byte, so member order, number formatting, quote escaping and
// unescaped non-ASCII text are all part of the contract. In the last case the maximum uint64
// divided by 1048576 rounds to 2^44, which is 17592186044416.0.
TEST(DownloadEvents, TextsInTheirFixedMemberOrder) {
  EXPECT_EQ(
      download_started_event("http://h/a b.exe", 15728640),
      R"({"event":"downloadStarted","data":{"url":"http://h/a b.exe","downloadId":1,"contentLength":15728640,"contentLengthMb":15.0}})");
  EXPECT_EQ(
      download_progress_event(16384, 131072, 15.0),
      R"({"event":"downloadProgress","data":{"downloadId":1,"chunkLength":16384,"downloadedMb":0.13,"totalMb":15.0}})");
  EXPECT_EQ(download_finished_event(0.0, "/g/game/A1/\"1\".exe"),
            R"({"event":"downloadFinished","data":{"downloadId":1,"totalMb":0.0,"savePath":"/g/game/A1/\"1\".exe"}})");
  EXPECT_EQ(download_error_event("数据存储目录不存在."),
            R"({"event":"error","data":{"message":"数据存储目录不存在."}})");
  EXPECT_EQ(
      download_started_event("u", 18446744073709551615ull),
      R"({"event":"downloadStarted","data":{"url":"u","downloadId":1,"contentLength":18446744073709551615,"contentLengthMb":17592186044416.0}})");
}

// The byte count is divided by 1048576 and rounded to two decimals. For example, 131072 is exactly
// 0.125 and becomes 0.13, so halves go away from zero. 5242 is about 0.004999 and becomes 0.0.
// 5243 is just over 0.005 and becomes 0.01.
TEST(DownloadEvents, MegabytesRoundHalvesAwayFromZero) {
  const std::vector<std::pair<std::uint64_t, std::string>> cases = {
      {0, "0.0"},       {131072, "0.13"},   {5242, "0.0"},   {5243, "0.01"},         {1048576, "1.0"},
      {1572864, "1.5"}, {15728640, "15.0"}, {10485, "0.01"}, {1073741824, "1024.0"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(json::format_double(to_megabytes(bytes)), text) << bytes;
}

// Going by these cases, every ".exe" in the name is removed, then one leading "A" is removed.
// Model "1" files go into "game/A" plus that result, and model "2" files go into "tool/" plus the
// bare result. For example, "AAx.exe" as a tool becomes "Ax", and "123.exe" as a game becomes
// "A123". The match is case-sensitive, so "Setup.EXE" keeps its suffix.
TEST(DownloadLayout, SavePathsFollowTheFolderStemRule) {
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"A123.exe", "1", "R/game/A123/A123.exe"},
      {"123.exe", "1", "R/game/A123/123.exe"},
      {"AAx.exe", "2", "R/tool/Ax/AAx.exe"},
      {"a.exe.exe", "2", "R/tool/a/a.exe.exe"},
      {"Setup.EXE", "1", "R/game/ASetup.EXE/Setup.EXE"},
      {"x.exex", "2", "R/tool/xx/x.exex"},
      {".exe", "1", "R/game/A/.exe"},
      {"A", "2", "R/tool//A"},
  };
  for (const auto& [file, model, path] : cases) {
    EXPECT_EQ(download_save_path("R/", file, model), path) << file;
  }
  // Only the exact texts "1" and "2" are accepted. A leading space or zero, an empty text or
  // another number gives no path.
  for (const char* model : {"3", "", "11", "01", " 1"}) {
    EXPECT_EQ(download_save_path("R/", "a.exe", model), std::nullopt) << model;
  }
  // A stored directory is used exactly as stored.
  EXPECT_EQ(download_save_path("/srv/games", "1.exe", "1"), "/srv/gamesgame/A1/1.exe");
  for (std::string_view name :
       {"..\\evil.exe", "C:x.exe", "a/b", ".", "..", "/abs.exe", "", "a\nb", "\x1f.exe", "\x7f"}) {
    // The name is printed through nlohmann::json so that control characters show escaped in a
    // failure message.
    EXPECT_FALSE(is_plain_file_name(name)) << nlohmann::json(name);
  }
  // The length is given explicitly so that the embedded NUL is part of the name; a plain char
  // pointer would end the name at "a".
  EXPECT_FALSE(is_plain_file_name(std::string_view("a\0b.exe", 7)));
  // Names made only of dots, other than "." and "..", are accepted. So are spaces, UTF-8 bytes
  // above 0x7f and "~".
  for (const char* name : {"...", "..exe", "a b.exe", "\xc3\xa9.exe", "~"})
    EXPECT_TRUE(is_plain_file_name(name)) << name;
}

// The whole event sequence of a download whose length nginx declares.
TEST_F(DownloadTest, DeclaredLengthGivesTheWholeSequence) {
  Nginx nginx;
  ASSERT_TRUE(nginx.ready());
  // 200000 bytes divided by 1048576 is about 0.1907, which is the 0.19 expected in every total
  // below.
  const std::string body = pattern(200000);
  write_file(nginx.www() / "A123.exe", body);

  const std::string url = nginx.url("/A123.exe");
  Outcome result = download(url, "A123.exe");
  ASSERT_GE(result.events.size(), 3u);
  EXPECT_EQ(result.events.front(), R"({"event":"downloadStarted","data":{"url":")" + url +
                                       R"(","downloadId":1,"contentLength":200000,"contentLengthMb":0.19}})");
  std::uint64_t written = 0;
  // The first event (started) and the last (finished) are skipped. Every event in between must be
  // a progress event with a non-zero chunk, and its downloadedMb must equal the running sum
  // rounded the same way.
  for (std::size_t i = 1; i + 1 < result.events.size(); ++i) {
    auto chunk = nlohmann::json::parse(result.events[i])["data"]["chunkLength"].get<std::uint64_t>();
    EXPECT_GT(chunk, 0u);
    written += chunk;
    EXPECT_EQ(result.events[i], R"({"event":"downloadProgress","data":{"downloadId":1,"chunkLength":)" +
                                    std::to_string(chunk) + R"(,"downloadedMb":)" +
                                    json::format_double(to_megabytes(written)) + R"(,"totalMb":0.19}})");
  }
  EXPECT_EQ(written, body.size());
  // The last progress event must report the whole body, so that finished is never the first event
  // to reach the full size.
  EXPECT_EQ(result.events[result.events.size() - 2],
            R"({"event":"downloadProgress","data":{"downloadId":1,"chunkLength":)" +
                std::to_string(nlohmann::json::parse(result.events[result.events.size() - 2])["data"]["chunkLength"]
                                   .get<std::uint64_t>()) +
                R"(,"downloadedMb":0.19,"totalMb":0.19}})");
  EXPECT_EQ(result.events.back(), R"({"event":"downloadFinished","data":{"downloadId":1,"totalMb":0.19,"savePath":")" +
                                      root + R"(game/A123/A123.exe"}})");
  EXPECT_EQ(result.save_path, root + "game/A123/A123.exe");
  EXPECT_EQ(read_file(result.save_path), body);
  // No ".part" file or other entry may remain beside the saved file.
  EXPECT_EQ(files_under_root(), std::vector<fs::path>{fs::path(result.save_path)});
}

TEST_F(DownloadTest, UndeclaredLengthReportsZeroTotals) {
  Nginx nginx;
  ASSERT_TRUE(nginx.ready());
  const std::string body = pattern(300000);
  write_file(nginx.www() / "chunked" / "tool.exe", body);

  // The /chunked/ location is expected to answer without a Content-Length, so every total is
  // reported as 0 while downloadedMb keeps growing.
  Outcome result = download(nginx.url("/chunked/tool.exe"), "tool.exe", "2");
  ASSERT_GE(result.events.size(), 3u);
  EXPECT_NE(result.events.front().find(R"("contentLength":0,"contentLengthMb":0.0})"), std::string::npos)
      << result.events.front();
  double last = 0.0;
  for (std::size_t i = 1; i + 1 < result.events.size(); ++i) {
    auto data = nlohmann::json::parse(result.events[i])["data"];
    EXPECT_NE(result.events[i].find(R"(,"totalMb":0.0})"), std::string::npos) << result.events[i];
    EXPECT_GE(data["downloadedMb"].get<double>(), last);
    last = data["downloadedMb"].get<double>();
  }
  // 300000 bytes divided by 1048576 is about 0.286, which rounds to 0.29. The exact double
  // comparison holds because both sides go through the same rounding.
  EXPECT_EQ(last, 0.29);
  EXPECT_EQ(result.events.back(), R"({"event":"downloadFinished","data":{"downloadId":1,"totalMb":0.0,"savePath":")" +
                                      root + R"(tool/tool/tool.exe"}})");
  EXPECT_EQ(read_file(result.save_path), body);
}

// Programs of this system can be started once downloaded; anything else stays a plain file.
TEST_F(DownloadTest, ProgramsBecomeRunnableByTheirOwnerAndOtherFilesStayAsTheyAre) {
  Nginx nginx;
  ASSERT_TRUE(nginx.ready());
  // Only a body that starts with "#!" or with the ELF magic gets the owner's execute bit. A "#"
  // without "!", an "MZ" header, an empty body and plain text do not. No case ever grants execute
  // to group or others.
  const std::vector<std::tuple<std::string, std::string, bool>> cases = {
      {"script.exe", "#!/bin/sh\necho started\n", true},
      {"native.exe",
       std::string("\x7f"
                   "ELF\x02\x01\x01\0",
                   8) +
           pattern(5000),
       true},
      {"windows.exe", "MZ\x90\0" + pattern(5000), false},
      {"hash.exe", "# no interpreter line\n", false},
      {"short.exe", "#", false},
      {"empty.exe", "", false},
      {"notes.txt", "plain text\n", false},
  };
  for (const auto& [file, body, runnable] : cases) {
    write_file(nginx.www() / file, body);
    Outcome result = download(nginx.url("/" + file), file);
    ASSERT_EQ(event_name(result.events.back()), "downloadFinished") << file;
    EXPECT_EQ(read_file(result.save_path), body) << file;
    const auto perms = fs::status(result.save_path).permissions();
    EXPECT_EQ((perms & fs::perms::owner_exec) != fs::perms::none, runnable) << file;
    EXPECT_EQ(perms & (fs::perms::group_exec | fs::perms::others_exec), fs::perms::none) << file;
  }
}

// An answer outside 2xx is the server's error page, never the game: one error, nothing saved,
// and a later download of the same file fetches it anew.
TEST_F(DownloadTest, ErrorStatusIsAnErrorAndSavesNothing) {
  for (int status : {404, 503}) {
    std::atomic<int> requests{0};
    // The first request of each round gets the error status and later requests get the real file.
    // This shows that nothing from the refused answer is kept or reused.
    LoopbackHttp server([&](const Received&, Reply& reply) {
      if (requests++ == 0)
        reply.send(status, "text/html", "<html>error page</html>");
      else
        reply.send(200, "text/html", "MZ the game");
    });
    Outcome refused = download(server.url("/game.exe"), "game.exe");
    // The whole event list must be exactly one error event, with no downloadStarted before it.
    EXPECT_EQ(refused.events,
              std::vector<std::string>{download_error_event("下载失败: HTTP " + std::to_string(status))})
        << status;
    EXPECT_EQ(files_under_root(), std::vector<fs::path>{}) << status;

    Outcome again = download(server.url("/game.exe"), "game.exe");
    EXPECT_EQ(event_name(again.events.back()), "downloadFinished") << status;
    EXPECT_EQ(read_file(again.save_path), "MZ the game") << status;
    // The saved game is cleared so the next status starts from an empty directory.
    fs::remove_all(fs::path(root) / "game");
  }
}

// Each refused argument must give one error event before any request is made and before anything
// is created. fs::is_empty also rules out empty folders, which files_under_root does not see.
TEST_F(DownloadTest, RefusedArgumentsGiveOneErrorAndNoRequest) {
  Nginx nginx;
  ASSERT_TRUE(nginx.ready());
  write_file(nginx.www() / "a.exe", "MZ");
  struct Case {
    std::string file;
    std::string model;
    // Model errors have a fixed text. File-name errors only need to be non-empty.
    std::optional<std::string> message;  // exact text where it is fixed
  };
  const std::vector<Case> cases = {
      {"a.exe", "3", "数据存储目录不存在."},
      {"a.exe", "", "数据存储目录不存在."},
      {"a.exe", "11", "数据存储目录不存在."},
      {"..\\evil.exe", "1", std::nullopt},
      {"C:x.exe", "1", std::nullopt},
      {"a/b", "2", std::nullopt},
      {"..", "1", std::nullopt},
  };
  for (const auto& c : cases) {
    auto channel = std::make_shared<RecordingChannel>();
    run(run_download(test_runtime(), DownloadRequest{root, nginx.url("/a.exe"), c.file, c.model, channel}));
    auto events = channel->messages();
    ASSERT_EQ(events.size(), 1u) << c.file << " " << c.model;
    auto event = nlohmann::json::parse(events[0]);
    EXPECT_EQ(event["event"], "error");
    if (c.message) {
      EXPECT_EQ(event["data"]["message"], *c.message);
    }
    EXPECT_FALSE(event["data"]["message"].get<std::string>().empty());
  }
  EXPECT_EQ(nginx.requests(), 0u);
  EXPECT_TRUE(files_under_root().empty());
  EXPECT_TRUE(fs::is_empty(games.path()));
}

// Any existing entry at the save path, even an empty file or a directory, ends the call at once
// with totalMb 0.0. nginx has no "/1.exe", so a request that was made anyway would have produced
// an error event instead.
TEST_F(DownloadTest, AnythingAtTheSavePathIsFinishedAtOnce) {
  Nginx nginx;
  ASSERT_TRUE(nginx.ready());
  write_file(fs::path(root) / "game" / "A1" / "1.exe", "");
  fs::create_directories(fs::path(root) / "tool" / "d" / "d.exe");
  for (auto [file, model] : {std::pair{"1.exe", "1"}, std::pair{"d.exe", "2"}}) {
    Outcome result = download(nginx.url("/1.exe"), file, model);
    EXPECT_EQ(result.events, std::vector<std::string>{
                                 R"({"event":"downloadFinished","data":{"downloadId":1,"totalMb":0.0,"savePath":")" +
                                 result.save_path + R"("}})"});
  }
  EXPECT_EQ(nginx.requests(), 0u);
}

TEST_F(DownloadTest, UnreachableServerIsOneError) {
  // The port from free_loopback_port is expected to have no listener, so the connection is refused
  // before any event other than the error.
  Outcome result = download("http://127.0.0.1:" + std::to_string(free_loopback_port()) + "/x.exe", "x.exe");
  ASSERT_EQ(result.events.size(), 1u);
  auto event = nlohmann::json::parse(result.events[0]);
  EXPECT_EQ(event["event"], "error");
  EXPECT_EQ(event["data"]["message"].get<std::string>().rfind("error sending request for url (", 0), 0u);
  EXPECT_TRUE(fs::is_empty(games.path()));
}

// The download must report started, then exactly one error and never finished. It must remove its
// partial file. A later call must fetch the whole body from the start, which the count of two
// requests confirms.
TEST_F(DownloadTest, DroppedConnectionLeavesNoFileAndIsFetchedAnew) {
  const std::string body = pattern(400000);
  // The first answer declares the whole length and the connection closes half-way; later ones
  // carry the whole body.
  std::atomic<int> requests{0};
  LoopbackHttp server([&](const Received&, Reply& reply) {
    if (requests++ == 0) {
      reply.head(200, "application/octet-stream", body.size());
      reply.write(std::string_view(body).substr(0, body.size() / 2));
    } else {
      reply.send(200, "application/octet-stream", body);
    }
  });

  Outcome broken = download(server.url("/game.exe"), "game.exe");
  ASSERT_GE(broken.events.size(), 2u);
  EXPECT_EQ(event_name(broken.events.front()), "downloadStarted");
  EXPECT_EQ(event_name(broken.events.back()), "error");
  std::size_t errors = 0;
  for (const auto& event : broken.events) {
    if (event_name(event) == "error") ++errors;
    EXPECT_NE(event_name(event), "downloadFinished");
  }
  EXPECT_EQ(errors, 1u);
  EXPECT_FALSE(fs::exists(broken.save_path));
  EXPECT_EQ(files_under_root(), std::vector<fs::path>{});

  Outcome again = download(server.url("/game.exe"), "game.exe");
  EXPECT_EQ(event_name(again.events.front()), "downloadStarted");
  EXPECT_EQ(event_name(again.events.back()), "downloadFinished");
  EXPECT_EQ(read_file(again.save_path), body);
  EXPECT_EQ(requests, 2);
}

// A leftover ".part" longer than the real body is discarded instead of resumed. The saved file
// matches the server byte for byte, and the ".part" is gone afterwards.
TEST_F(DownloadTest, LeftoverTemporaryFileIsStartedAfresh) {
  Nginx nginx;
  ASSERT_TRUE(nginx.ready());
  write_file(nginx.www() / "7.exe", "complete body");
  std::string save = download_save_path(root, "7.exe", "1").value();
  // write_file creates the save folders, so the leftover sits exactly where the download writes
  // its temporary file.
  write_file(save + ".part", std::string(100000, 'x'));
  Outcome result = download(nginx.url("/7.exe"), "7.exe");
  EXPECT_EQ(event_name(result.events.back()), "downloadFinished");
  EXPECT_EQ(read_file(save), "complete body");
  EXPECT_FALSE(fs::exists(save + ".part"));
}

// Entries planted on the way to the save path are never written through: a leftover or a link
// where the temporary file goes is replaced, a link in place of a save folder stops the download.
TEST_F(DownloadTest, PlantedLinksOnTheWayAreNeverFollowed) {
  Nginx nginx;
  ASSERT_TRUE(nginx.ready());
  write_file(nginx.www() / "pack.exe", "the tool");
  TempDir elsewhere;
  const fs::path victim = elsewhere.path() / ".profile";
  const fs::path tool_folder = fs::path(root) / "tool" / "pack";
  struct Case {
    const char* name;
    std::function<void()> plant;
    bool saved;
  };
  // The first two cases plant a link at the ".part" name, which must be replaced by a regular
  // file. The last two replace a folder on the way with a link, which must stop the download with
  // the "Not a directory" error.
  const std::vector<Case> cases = {
      {"a link to the user's file as the temporary file",
       [&] { fs::create_symlink(victim, tool_folder / "pack.exe.part"); }, true},
      {"a dangling link as the temporary file",
       [&] { fs::create_symlink(elsewhere.path() / "new-file", tool_folder / "pack.exe.part"); }, true},
      {"a link in place of the save folder",
       [&] {
         fs::remove_all(tool_folder);
         fs::create_directory_symlink(elsewhere.path(), tool_folder);
       },
       false},
      {"a link in place of the tool folder",
       [&] {
         // A "pack" folder is made inside the link's target so that following the link would find
         // a ready folder to write into.
         fs::remove_all(fs::path(root) / "tool");
         fs::create_directories(elsewhere.path() / "pack");
         fs::create_directory_symlink(elsewhere.path(), fs::path(root) / "tool");
       },
       false},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh tool folder and a rewritten victim file, so earlier cases
    // cannot affect it.
    fs::remove_all(fs::path(root) / "tool");
    fs::create_directories(tool_folder);
    write_file(victim, "the user's own file");
    c.plant();
    Outcome result = download(nginx.url("/pack.exe"), "pack.exe", "2");
    ASSERT_FALSE(result.events.empty()) << c.name;
    EXPECT_EQ(read_file(victim), "the user's own file") << c.name;
    EXPECT_FALSE(fs::exists(elsewhere.path() / "new-file")) << c.name;
    EXPECT_FALSE(fs::exists(elsewhere.path() / "pack.exe")) << c.name;
    EXPECT_FALSE(fs::exists(elsewhere.path() / "pack" / "pack.exe")) << c.name;
    if (c.saved) {
      EXPECT_EQ(event_name(result.events.back()), "downloadFinished") << c.name;
      // symlink_status is used so that a link left at the save path would not count as the saved
      // file.
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(result.save_path))) << c.name;
      EXPECT_EQ(read_file(result.save_path), "the tool") << c.name;
      EXPECT_FALSE(fs::exists(fs::symlink_status(result.save_path + ".part"))) << c.name;
    } else {
      EXPECT_EQ(result.events.back(), download_error_event("创建下载目录失败: Not a directory")) << c.name;
    }
  }
}

// A game directory that others may write to is never used, not even to report a file there.
TEST_F(DownloadTest, AGameDirectoryOthersMayWriteToIsNotUsed) {
  Nginx nginx;
  ASSERT_TRUE(nginx.ready());
  write_file(nginx.www() / "1.exe", "body");
  write_file(fs::path(root) / "game" / "A1" / "1.exe", "planted");
  // fs::perms::all makes the game directory writable by others. Both the already-present file and
  // a fresh name must then be refused with the same error naming the directory, before any request
  // and before any folder is created.
  fs::permissions(games.path(), fs::perms::all);
  Outcome present = download(nginx.url("/1.exe"), "1.exe");
  Outcome fresh = download(nginx.url("/1.exe"), "2.exe");
  for (const auto& result : {present, fresh}) {
    EXPECT_EQ(result.events, std::vector<std::string>{
                                 download_error_event("创建下载目录失败: " + root + ": 不属于当前用户或可被他人写入")});
  }
  EXPECT_EQ(nginx.requests(), 0u);
  EXPECT_FALSE(fs::exists(fs::path(root) / "game" / "A2"));
}

TEST_F(DownloadTest, StalledBodyEndsWithAnError) {
  LoopbackHttp server([](const Received&, Reply& reply) {
    // Ten of the declared 1000 bytes arrive and then the connection is held open. The 500 ms stall
    // limit must end the download with an error and leave no file.
    reply.head(200, "application/octet-stream", 1000);
    reply.write("0123456789");
    reply.hold();
  });
  Outcome result = download(server.url("/slow.exe"), "slow.exe", "1", std::chrono::milliseconds(500));
  ASSERT_FALSE(result.events.empty());
  EXPECT_EQ(event_name(result.events.back()), "error");
  EXPECT_FALSE(fs::exists(result.save_path));
}

// The page side goes away after the start: the download stops and leaves no file.
TEST_F(DownloadTest, ClosedChannelStopsTheDownload) {
  Nginx nginx;
  ASSERT_TRUE(nginx.ready());
  write_file(nginx.www() / "big.exe", pattern(500000));
  auto channel = std::make_shared<RecordingChannel>();
  // The channel is set to fail after its first message. The download must stop after the started
  // event and remove what it wrote.
  channel->fail_after(1);
  run(run_download(test_runtime(), DownloadRequest{root, nginx.url("/big.exe"), "big.exe", "1", channel}));
  auto events = channel->messages();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(event_name(events[0]), "downloadStarted");
  EXPECT_FALSE(fs::exists(download_save_path(root, "big.exe", "1").value()));
}

// Checks, as each message arrives, that the finished file is complete.
class CheckingChannel : public Channel {
 public:
  explicit CheckingChannel(std::size_t size) : size_(size) {}
  Result<void> send(std::string message) override {
    auto event = nlohmann::json::parse(message);
    if (event["event"] == "downloadFinished") {
      std::error_code error;
      finished_size = fs::file_size(event["data"]["savePath"].get<std::string>(), error);
      // Only the finished event is checked. The flag is atomic and the size is only read for the
      // failure message.
      finished_complete = !error && finished_size == size_;
    }
    return {};
  }
  std::atomic<bool> finished_complete{false};
  std::uintmax_t finished_size = 0;

 private:
  std::size_t size_;
};

TEST_F(DownloadTest, FinishedOnlyAfterTheLastByteIsWritten) {
  Nginx nginx;
  ASSERT_TRUE(nginx.ready());
  // 3 << 20 is 3145728 bytes, large enough that the body is written in many pieces.
  write_file(nginx.www() / "w.exe", pattern(3 << 20));
  auto channel = std::make_shared<CheckingChannel>(3 << 20);
  run(run_download(test_runtime(), DownloadRequest{root, nginx.url("/w.exe"), "w.exe", "1", channel}));
  EXPECT_TRUE(channel->finished_complete) << channel->finished_size;
}

// Two calls for one save path at once: one request, the second answers from the finished file.
TEST_F(DownloadTest, SecondCallForTheSamePathWaitsForTheFirst) {
  std::atomic<int> requests{0};
  std::atomic<bool> release{false};
  const std::string body = pattern(50000);
  // Every request sends its head and then blocks until release is set. This keeps the first
  // download holding its save path.
  LoopbackHttp server([&](const Received&, Reply& reply) {
    ++requests;
    reply.head(200, "application/octet-stream", body.size());
    while (!release) std::this_thread::sleep_for(5ms);
    reply.write(body);
  });

  auto first = std::make_shared<RecordingChannel>();
  auto second = std::make_shared<RecordingChannel>();
  auto one = asio::co_spawn(
      test_runtime().executor(),
      run_download(test_runtime(), DownloadRequest{root, server.url("/same.exe"), "same.exe", "1", first}),
      asio::use_future);
  // The second call starts only once the first request has reached the server, so the two really
  // overlap.
  ASSERT_TRUE(eventually([&] { return requests == 1; }));
  auto two = asio::co_spawn(
      test_runtime().executor(),
      run_download(test_runtime(), DownloadRequest{root, server.url("/same.exe"), "same.exe", "1", second}),
      asio::use_future);
  // The second call must not finish while the first still holds the path.
  EXPECT_EQ(two.wait_for(200ms), std::future_status::timeout);
  release = true;
  one.get();
  two.get();

  const std::string save = download_save_path(root, "same.exe", "1").value();
  EXPECT_EQ(event_name(first->messages().back()), "downloadFinished");
  // The second call finds the finished file and answers with a totalMb 0.0 finished event, without
  // sending a request of its own.
  EXPECT_EQ(second->messages(),
            std::vector<std::string>{
                R"({"event":"downloadFinished","data":{"downloadId":1,"totalMb":0.0,"savePath":")" + save + R"("}})"});
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(read_file(save), body);
}

// download_command answers null on every path, whether downloaded, already present, wrong kind,
// bad name or refused connection. Outcomes reach the caller only as channel events, and each call
// sends at least one.
TEST(DownloadCommand, AnswersNullOnEveryPath) {
  AppFixture fixture;
  TempDir games;
  fixture.set_game_root(games.path().string() + "/");
  Nginx nginx;
  ASSERT_TRUE(nginx.ready());
  write_file(nginx.www() / "ok.exe", "MZ body");
  const std::vector<std::tuple<std::string, std::string, std::string>> calls = {
      {nginx.url("/ok.exe"), "ok.exe", "1"},                                                // downloaded
      {nginx.url("/ok.exe"), "ok.exe", "1"},                                                // already there
      {nginx.url("/ok.exe"), "ok.exe", "9"},                                                // no such kind
      {nginx.url("/ok.exe"), "a/b.exe", "1"},                                               // not a plain name
      {"http://127.0.0.1:" + std::to_string(free_loopback_port()) + "/", "gone.exe", "2"},  // refused
  };
  for (const auto& [url, file, model] : calls) {
    auto channel = std::make_shared<RecordingChannel>();
    Answer answer = run_command(download_command(fixture.app, Args({url, file, model, channel})));
    EXPECT_EQ(answer, Answer::null()) << file << " " << model;
    EXPECT_FALSE(channel->messages().empty());
  }
  EXPECT_EQ(read_file(games.path() / "game" / "Aok" / "ok.exe"), "MZ body");
}

}  // namespace
}  // namespace ludora::testing
