// Signs a release for the self-update: OUTPUT = INPUT followed by the signature trailer, which
// names the product and the version it is released as.
#include <cstdio>

#include "platform/signature.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: ludora-sign PRIVATE_KEY.pem INPUT OUTPUT PRODUCT VERSION\n");
    return 2;
  }
  auto signed_file = ludora::platform::sign_release(argv[1], argv[2], argv[3], argv[4], argv[5]);
  if (!signed_file) {
    std::fprintf(stderr, "ludora-sign: %s\n", signed_file.error().c_str());
    return 1;
  }
  return 0;
}
