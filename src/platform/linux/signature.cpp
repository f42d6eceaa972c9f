#include "platform/signature.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include "common/system_error.h"

namespace ludora::platform {

namespace {


// A whole file mapped read-only: Ed25519 signs in one shot, so the message must be one span,
// and a mapping keeps a release of tens of MB out of the heap.
class Mapping {
 public:
  ~Mapping() {
    if (data_ != nullptr && size_ > 0) munmap(data_, size_);
    if (fd_ >= 0) close(fd_);
  }
  Result<void> open(const std::filesystem::path& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return Error{"无法读取文件: " + system_error_text(errno)};
    struct stat info {};
    if (fstat(fd_, &info) != 0) return Error{"无法读取文件: " + system_error_text(errno)};
    if (!S_ISREG(info.st_mode)) return Error{"无法读取文件: 不是普通文件"};
    size_ = static_cast<std::size_t>(info.st_size);
    if (size_ == 0) return {};
    void* data = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
    if (data == MAP_FAILED) return Error{"无法读取文件: " + system_error_text(errno)};
    data_ = data;
    return {};
  }
  const unsigned char* data() const { return size_ == 0 ? empty_ : static_cast<const unsigned char*>(data_); }
  std::size_t size() const { return size_; }

 private:
  int fd_ = -1;
  void* data_ = nullptr;
  std::size_t size_ = 0;
  static constexpr unsigned char empty_[1] = {0};
};

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct MdFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;

Result<std::string> raw_public_key(EVP_PKEY* key) {
  if (EVP_PKEY_id(key) != EVP_PKEY_ED25519) return Error{"密钥不是 Ed25519 密钥"};
  std::string raw(signature_key_size, '\0');
  std::size_t length = raw.size();
  if (EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(raw.data()), &length) != 1 ||
      length != signature_key_size) {
    return Error{"无法读取公钥"};
  }
  return raw;
}

}  // namespace

Result<void> verify_release(const std::filesystem::path& file, std::string_view publisher_public_key_pem) {
  std::unique_ptr<BIO, BioFree> bio(
      BIO_new_mem_buf(publisher_public_key_pem.data(), static_cast<int>(publisher_public_key_pem.size())));
  KeyPtr publisher(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
  if (!publisher) return Error{"发布者公钥无效"};
  auto publisher_raw = raw_public_key(publisher.get());
  if (!publisher_raw) return Error{"发布者公钥无效"};

  Mapping mapping;
  if (auto opened = mapping.open(file); !opened) return opened;
  if (mapping.size() < signature_trailer_size) return Error{"文件没有签名"};
  const unsigned char* trailer = mapping.data() + (mapping.size() - signature_trailer_size);
  const unsigned char* magic = trailer + signature_key_size + signature_size;
  if (std::memcmp(magic, signature_magic.data(), signature_magic.size()) != 0) return Error{"文件没有签名"};
  if (std::memcmp(trailer, publisher_raw.value().data(), signature_key_size) != 0) {
    return Error{"签名者不是本程序的发布者"};
  }

  std::unique_ptr<EVP_MD_CTX, MdFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, publisher.get()) != 1) {
    return Error{"无法校验签名"};
  }
  int verdict = EVP_DigestVerify(ctx.get(), trailer + signature_key_size, signature_size, mapping.data(),
                                 mapping.size() - signature_trailer_size);
  if (verdict != 1) return Error{"签名无效"};
  return {};
}

Result<void> sign_release(const std::filesystem::path& private_key_pem, const std::filesystem::path& input,
                          const std::filesystem::path& output) {
  std::FILE* key_file = std::fopen(private_key_pem.c_str(), "rb");
  if (key_file == nullptr) return Error{"无法读取私钥: " + system_error_text(errno)};
  KeyPtr key(PEM_read_PrivateKey(key_file, nullptr, nullptr, nullptr));
  std::fclose(key_file);
  if (!key) return Error{"私钥无效"};
  auto raw = raw_public_key(key.get());
  if (!raw) return Error{raw.error()};

  std::error_code same_error;
  if (std::filesystem::equivalent(input, output, same_error)) return Error{"输出文件不能是输入文件"};
  Mapping mapping;
  if (auto opened = mapping.open(input); !opened) return opened;

  std::unique_ptr<EVP_MD_CTX, MdFree> ctx(EVP_MD_CTX_new());
  unsigned char signature[signature_size];
  std::size_t signature_length = sizeof signature;
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), signature, &signature_length, mapping.data(), mapping.size()) != 1 ||
      signature_length != signature_size) {
    return Error{"签名失败"};
  }

  std::FILE* out = std::fopen(output.c_str(), "wb");
  if (out == nullptr) return Error{"无法写入文件: " + system_error_text(errno)};
  bool written = std::fwrite(mapping.data(), 1, mapping.size(), out) == mapping.size() &&
                 std::fwrite(raw.value().data(), 1, signature_key_size, out) == signature_key_size &&
                 std::fwrite(signature, 1, signature_size, out) == signature_size &&
                 std::fwrite(signature_magic.data(), 1, signature_magic.size(), out) == signature_magic.size();
  int error = written ? 0 : errno;
  if (std::fclose(out) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) return Error{"无法写入文件: " + system_error_text(error)};
  return {};
}

}  // namespace ludora::platform
