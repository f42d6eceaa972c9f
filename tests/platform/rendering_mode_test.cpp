// Which GL renderers the page views draw on without compositing.
#include "platform/linux/gtk/rendering_mode.h"

#include <gtest/gtest.h>

namespace ludora::platform::gtk {
namespace {

// Lowercase and uppercase llvmpipe both count, as does llvmpipe wrapped inside a zink name. A
// virtualized renderer naming hardware counts as hardware, and the empty name is not software.
TEST(RenderingMode, TellsSoftwareRenderersFromHardwareOnes) {
  const struct {
    const char* renderer;
    bool software;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Mesa DRI swrast", true},
      {"Software Rasterizer", true},
      {"zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))", true},
      {"LLVMPIPE (LLVM 17.0.0, 128 bits)", true},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
      {"virgl (NVIDIA GeForce GTX 1080)", false},
      {"", false},
  };
  // The renderer text is printed with any failure, so the failing row is plain.
  for (const auto& c : cases) EXPECT_EQ(is_software_renderer(c.renderer), c.software) << c.renderer;
}

}  // namespace
}  // namespace ludora::platform::gtk
