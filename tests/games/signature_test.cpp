#include "platform/signature.h"

#include <cstdlib>

#include "build_settings.h"
#include "platform/process.h"
#include "support.h"

namespace ludora::testing {
namespace {

class SignatureTest : public ::testing::Test {
 protected:
  TempDir dir;
  KeyPair publisher = make_key(dir.path(), "publisher");
  KeyPair stranger = make_key(dir.path(), "stranger");
  fs::path original = dir.path() / "release.bin";
  fs::path signed_file = dir.path() / "release.signed";

  void SetUp() override { write_file(original, std::string("\x7f" "ELF release body\0\1\2", 21)); }
};

TEST_F(SignatureTest, TrailerHoldsOriginalKeySignatureAndMagic) {
  ASSERT_TRUE(platform::sign_release(publisher.private_pem, original, signed_file).ok());
  const std::string body = read_file(original);
  const std::string all = read_file(signed_file);
  ASSERT_EQ(all.size(), body.size() + 104);
  EXPECT_EQ(all.substr(0, body.size()), body);
  EXPECT_EQ(all.substr(body.size(), 32), publisher.raw_public);
  EXPECT_EQ(all.substr(all.size() - 8), "LUDSIG01");
  EXPECT_TRUE(platform::verify_release(signed_file, publisher.public_pem).ok());
}

TEST_F(SignatureTest, RefusesEveryFileThatIsNotThePublishersRelease) {
  ASSERT_TRUE(platform::sign_release(publisher.private_pem, original, signed_file).ok());
  const std::string good = read_file(signed_file);
  fs::path by_stranger = dir.path() / "stranger.signed";
  ASSERT_TRUE(platform::sign_release(stranger.private_pem, original, by_stranger).ok());

  // A stranger's trailer with the publisher's key put in: the signature no longer matches.
  std::string forged = read_file(by_stranger);
  forged.replace(forged.size() - 104, 32, publisher.raw_public);
  std::string flipped = good;
  flipped[3] ^= 0x01;
  std::string bad_signature = good;
  bad_signature[bad_signature.size() - 20] ^= 0x01;

  struct Case {
    const char* name;
    std::string content;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"unsigned", read_file(original), "文件没有签名"},
      {"empty", "", "文件没有签名"},
      {"truncated at the end", good.substr(0, good.size() - 1), "文件没有签名"},
      {"cut in the body", good.substr(0, 5) + good.substr(10), "签名无效"},
      {"other signer", read_file(by_stranger), "签名者不是本程序的发布者"},
      {"publisher key, stranger signature", forged, "签名无效"},
      {"body changed", flipped, "签名无效"},
      {"signature changed", bad_signature, "签名无效"},
  };
  for (const auto& c : cases) {
    fs::path file = dir.path() / "candidate";
    write_file(file, c.content);
    auto verdict = platform::verify_release(file, publisher.public_pem);
    EXPECT_FALSE(verdict.ok()) << c.name;
    if (!verdict.ok()) {
      EXPECT_EQ(verdict.error(), c.error) << c.name;
    }
  }
}

TEST_F(SignatureTest, ReportsUnusableInputs) {
  ASSERT_TRUE(platform::sign_release(publisher.private_pem, original, signed_file).ok());
  EXPECT_FALSE(platform::verify_release(signed_file, "not a key").ok());
  EXPECT_FALSE(platform::verify_release(dir.path() / "missing", publisher.public_pem).ok());
  EXPECT_FALSE(platform::verify_release(dir.path(), publisher.public_pem).ok());
  EXPECT_FALSE(platform::sign_release(dir.path() / "missing.pem", original, signed_file).ok());
  // Signing a file onto itself would destroy it.
  EXPECT_FALSE(platform::sign_release(publisher.private_pem, original, original).ok());
  EXPECT_EQ(read_file(original).size(), 21u);
}

TEST_F(SignatureTest, EmptyReleaseCanBeSigned) {
  write_file(original, "");
  ASSERT_TRUE(platform::sign_release(publisher.private_pem, original, signed_file).ok());
  EXPECT_EQ(fs::file_size(signed_file), 104u);
  EXPECT_TRUE(platform::verify_release(signed_file, publisher.public_pem).ok());
}

// The signing tool with the build's own key pair gives a file that this build accepts.
TEST_F(SignatureTest, SigningToolSignsForThisBuild) {
  auto self = platform::executable_path();
  ASSERT_TRUE(self.ok());
  fs::path build = self.value().parent_path().parent_path();
  fs::path tool = build / "tools" / "release-signer" / "ludora-sign";
  fs::path key = build / "keys" / "publisher.pem";
  if (!fs::exists(tool) || !fs::exists(key)) GTEST_SKIP() << "ludora-sign or the build key is not built";

  std::string command = tool.string() + " " + key.string() + " " + original.string() + " " + signed_file.string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(platform::verify_release(signed_file, build::PUBLISHER_PUBLIC_KEY_PEM).ok());
  EXPECT_FALSE(platform::verify_release(signed_file, publisher.public_pem).ok());

  std::string usage = tool.string() + " only-one-argument 2>/dev/null";
  EXPECT_NE(std::system(usage.c_str()), 0);
}

}  // namespace
}  // namespace ludora::testing
