/*
 * Encrypts short texts with a per-user key for storage and decrypts them again. The key is 32
 * random bytes in a file, read on every protect or unprotect and created when first needed.
 * protect seals the text with AES-256-GCM under a fresh nonce and the fixed associated data, and
 * returns Base64 of nonce, ciphertext and tag. The free functions find the key file in the user's
 * keys folder, first moving a key found in the data folder there. An empty text maps to an empty
 * text without touching the key.
 */
#include "platform/protection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "common/system_error.h"
#include "platform/linux/handles.h"
#include "platform/user_dirs.h"

namespace ludora::platform {

namespace {

// AES-256 takes a 32-byte key; GCM uses a 12-byte nonce and a 16-byte tag, so a protected value is
// 28 bytes longer than its text.
constexpr std::size_t key_size = 32;
constexpr std::size_t nonce_size = 12;
constexpr std::size_t tag_size = 16;
// Bound into every value, so that a value of another purpose under the same key is refused.
constexpr std::string_view associated_data = "tevrin-Ludora token v1";

Error os_error(const std::filesystem::path& path) { return system_failure(errno, path.string() + ": "); }

Result<std::string> read_key(int fd, const std::filesystem::path& path) {
  // One byte more than a key is asked for, so a longer file is caught: a 40-byte file reads 33
  // bytes and is refused just like a 20-byte one.
  std::string key(key_size + 1, '\0');
  std::size_t got = 0;
  while (got < key.size()) {
    const ssize_t n = ::read(fd, key.data() + got, key.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(path);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got != key_size) return Error{path.string() + ": not a key file"};
  key.resize(key_size);
  return key;
}

// The key's folder, made readable by the user alone when it is created here.
Result<void> make_key_folder(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::create_directories(folder.parent_path(), ignored);
  // Only the last folder is made with mode 0700; an existing one is used as it stands.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return os_error(folder);
  return {};
}

// Reads the key, or creates it with mode 0600 when the file does not exist. The key appears
// under its name only once complete (link of a written file), so that creators running at once
// agree on the first one and no reader sees a part of it.
Result<std::string> load_or_create_key(const std::filesystem::path& path) {
  // A lost race for the name ends an attempt, and the next attempt opens and reads the winning
  // key. After three attempts the key counts as unreadable.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)); fd) return read_key(fd.get(), path);
    if (errno != ENOENT) return os_error(path);

    if (auto made = make_key_folder(path.parent_path()); !made) return made.failure();
    std::string key(key_size, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), key_size) != 1) return Error{"no random bytes"};
    // mkostemp gives a fresh name (other threads and processes may be here too) of mode 0600.
    std::string temp = path.string() + ".XXXXXX";
    // mkostemp writes the chosen name into temp in place.
    UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (!fd) return os_error(temp);
    // The key is on disk before it gets its name.
    const bool written =
        ::write(fd.get(), key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd.get()) == 0;
    fd.reset();
    // link() fails when the key already exists, so an earlier key is never replaced.
    const bool linked = written && ::link(temp.c_str(), path.c_str()) == 0;
    // errno is saved before unlink can change it.
    const int link_error = errno;
    ::unlink(temp.c_str());
    if (!written) return os_error(temp);
    if (linked) return key;
    // EEXIST means another creator linked first, so the loop goes round to read its key.
    if (link_error != EEXIST) {
      errno = link_error;
      return os_error(path);
    }
  }
  return Error{path.string() + ": key file unreadable"};
}

std::string base64_encode(const std::vector<unsigned char>& bytes) {
  // Four characters per started group of three bytes: the 33 bytes from a 5-byte text come to 44
  // characters, padding included.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int n =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

Result<std::vector<unsigned char>> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return Error{"not Base64 text"};
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool alphabet =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    // '=' may stand only in the last two places, and in the second-to-last only before another
    // '='; "QQ=A" is refused.
    const bool padding = c == '=' && i >= text.size() - 2 && (i == text.size() - 1 || text[text.size() - 1] == '=');
    if (!alphabet && !padding) return Error{"not Base64 text"};
  }
  std::vector<unsigned char> out(text.size() / 4 * 3);
  const int n =
      EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return Error{"not Base64 text"};
  std::size_t size = static_cast<std::size_t>(n);
  // EVP_DecodeBlock counts padding as zero bytes, so each '=' takes one back: "QQ==" decodes to 3
  // and keeps 1.
  if (!text.empty() && text.back() == '=') --size;
  if (text.size() >= 2 && text[text.size() - 2] == '=') --size;
  out.resize(size);
  return out;
}

// Earlier versions kept the key beside config.dat. Its first use here moves it into its own
// folder, so that every token protected under it still unprotects.
Result<void> move_former_key(const std::filesystem::path& former, const std::filesystem::path& key) {
  struct stat info {};
  // A key already in place wins, and nothing is moved.
  if (::lstat(key.c_str(), &info) == 0) return {};
  if (errno != ENOENT) return os_error(key);
  if (::lstat(former.c_str(), &info) != 0) {
    if (errno == ENOENT) return {};
    return os_error(former);
  }
  if (auto made = make_key_folder(key.parent_path()); !made) return made;
  // link() never replaces a key that another process has moved or made meanwhile.
  if (::link(former.c_str(), key.c_str()) != 0) {
    // EEXIST or ENOENT means another process moved or made the key meanwhile; the former file is
    // then left as it is.
    if (errno == EEXIST || errno == ENOENT) return {};
    return os_error(key);
  }
  ::unlink(former.c_str());
  return {};
}

using CipherContext = Owned<EVP_CIPHER_CTX, &EVP_CIPHER_CTX_free>;

}  // namespace

Protector::Protector(std::filesystem::path key_file) : key_file_(std::move(key_file)) {}

// Reads the file on each call and creates it when it is missing.
Result<std::string> Protector::key() const { return load_or_create_key(key_file_); }

Result<std::string> Protector::protect(std::string_view text) const {
  if (text.empty()) return std::string{};
  auto key = this->key();
  if (!key) return key.failure();

  // Layout: the nonce, then ciphertext of the text's length, then the tag. The nonce bytes double
  // as the IV given to the init call.
  std::vector<unsigned char> out(nonce_size + text.size() + tag_size);
  if (RAND_bytes(out.data(), nonce_size) != 1) return Error{"no random bytes"};
  const CipherContext c(EVP_CIPHER_CTX_new());
  int len = 0;
  const auto* key_bytes = reinterpret_cast<const unsigned char*>(key.value().data());
  // Associated data goes in first, with a null output. GCM's final step writes no bytes, so the
  // tag lands right after the ciphertext.
  if (!c || EVP_EncryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr, key_bytes, out.data()) != 1 ||
      EVP_EncryptUpdate(c.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(associated_data.data()),
                        static_cast<int>(associated_data.size())) != 1 ||
      EVP_EncryptUpdate(c.get(), out.data() + nonce_size, &len, reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size())) != 1 ||
      EVP_EncryptFinal_ex(c.get(), out.data() + nonce_size + len, &len) != 1 ||
      EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_GET_TAG, tag_size, out.data() + nonce_size + text.size()) != 1) {
    return Error{"encryption failed"};
  }
  return base64_encode(out);
}

Result<std::string> Protector::unprotect(std::string_view protected_text) const {
  if (protected_text.empty()) return std::string{};
  auto bytes = base64_decode(protected_text);
  if (!bytes) return bytes.failure();
  auto& data = bytes.value();
  // A value needs at least 28 bytes, and one of exactly 28 can hold only an empty text.
  if (data.size() < nonce_size + tag_size) return Error{"protected value too short"};
  auto key = this->key();
  if (!key) return key.failure();

  const std::size_t text_size = data.size() - nonce_size - tag_size;
  std::string text(text_size, '\0');
  const CipherContext c(EVP_CIPHER_CTX_new());
  int len = 0;
  const auto* key_bytes = reinterpret_cast<const unsigned char*>(key.value().data());
  if (!c || EVP_DecryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr, key_bytes, data.data()) != 1 ||
      EVP_DecryptUpdate(c.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(associated_data.data()),
                        static_cast<int>(associated_data.size())) != 1 ||
      EVP_DecryptUpdate(c.get(), reinterpret_cast<unsigned char*>(text.data()), &len, data.data() + nonce_size,
                        static_cast<int>(text_size)) != 1 ||
      EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_SET_TAG, tag_size, data.data() + nonce_size + text_size) != 1) {
    return Error{"decryption failed"};
  }
  int final_len = 0;
  // The tag set above is checked here; a wrong key, other associated data or any changed byte
  // fails it.
  if (EVP_DecryptFinal_ex(c.get(), reinterpret_cast<unsigned char*>(text.data()) + len, &final_len) != 1) {
    return Error{"the value was not protected by this user or has been altered"};
  }
  return text;
}

Result<std::filesystem::path> default_key_file() {
  auto dirs = user_dirs();
  if (!dirs) return dirs.failure();
  const std::filesystem::path key = dirs.value().keys / "protection.key";
  // Runs on every call; when the key is already in place it costs one lstat.
  if (auto moved = move_former_key(dirs.value().data / "protection.key", key); !moved) return moved.failure();
  return key;
}

Result<std::string> protect(std::string_view text) {
  if (text.empty()) return std::string{};
  auto file = default_key_file();
  if (!file) return file.failure();
  // Each call resolves the key file and reads the key afresh.
  return Protector(file.value()).protect(text);
}

Result<std::string> unprotect(std::string_view protected_text) {
  if (protected_text.empty()) return std::string{};
  auto file = default_key_file();
  if (!file) return file.failure();
  return Protector(file.value()).unprotect(protected_text);
}

}  // namespace ludora::platform
