#include "platform/linux/desktop/rendering_mode.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "platform/linux/desktop/glib_handles.h"

namespace ludora::platform::gtk {

namespace {

bool has_extension(const char* list, const char* name) {
  if (list == nullptr) return false;
  const std::size_t length = std::strlen(name);
  for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + length, name)) {
    const bool starts = at == list || at[-1] == ' ';
    const bool ends = at[length] == '\0' || at[length] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

// The display the web process renders on when it has no window system of its own: Mesa's
// surfaceless platform, which takes the render node of a GPU and falls back to its software
// renderer where there is none. Other drivers: the default display.
EGLDisplay probe_display() {
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (has_extension(client, "EGL_MESA_platform_surfaceless") && has_extension(client, "EGL_EXT_platform_base")) {
    auto get_platform_display =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (get_platform_display != nullptr) {
      EGLDisplay display = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
      if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr) == EGL_TRUE) return display;
    }
  }
  EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr) == EGL_TRUE) return display;
  return EGL_NO_DISPLAY;
}

// GL_RENDERER of a GLES context made current without a surface; nothing when none can be made.
std::optional<std::string> gl_renderer() {
  EGLDisplay display = probe_display();
  if (display == EGL_NO_DISPLAY) return std::nullopt;
  std::optional<std::string> renderer;
  const EGLint config_attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
  const EGLint context_attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  // The surfaceless display has no configs; a context without one draws nowhere, enough here.
  EGLConfig config = EGL_NO_CONFIG_KHR;
  EGLint configs = 0;
  const bool configless = has_extension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_no_config_context");
  if (eglBindAPI(EGL_OPENGL_ES_API) == EGL_TRUE &&
      (configless || (eglChooseConfig(display, config_attributes, &config, 1, &configs) == EGL_TRUE && configs > 0))) {
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attributes);
    if (context != EGL_NO_CONTEXT) {
      if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_TRUE) {
        const auto* text = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        if (text != nullptr) renderer = text;
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      }
      eglDestroyContext(display, context);
    }
  }
  eglTerminate(display);
  eglReleaseThread();
  return renderer;
}

struct RenderingMode {
  bool composited;
  std::string reason;
};

RenderingMode choose_mode() {
  const auto renderer = gl_renderer();
  // Without a GL context of its own the web process cannot composite either.
  if (!renderer) return {false, "no GL renderer"};
  // A software renderer would cost less without compositing, but WebKitGTK 2.50 then stops giving
  // a long page (the member centre) its animation frames, which freezes its motions: composited
  // until that is mended.
  return {true, *renderer + (is_software_renderer(*renderer) ? ", software" : "")};
}

const RenderingMode& rendering_mode() {
  static const RenderingMode mode = [] {
    RenderingMode chosen = choose_mode();
    std::fprintf(stderr, "rendering: %s (%s)\n", chosen.composited ? "composited" : "not composited",
                 chosen.reason.c_str());
    return chosen;
  }();
  return mode;
}

constexpr const char* flat_marker_script = "document.documentElement.dataset.compositing = \"off\";";

}  // namespace

bool is_software_renderer(std::string_view renderer) {
  std::string lower(renderer);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  constexpr std::string_view software[] = {"llvmpipe", "softpipe", "swrast", "software rasterizer", "lavapipe"};
  return std::any_of(std::begin(software), std::end(software),
                     [&](std::string_view name) { return lower.find(name) != std::string::npos; });
}

void apply_rendering_mode(WebKitSettings* settings, WebKitUserContentManager* content, const char* const* pages) {
  if (rendering_mode().composited) return;
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // At document start the root element exists and nothing has been painted yet.
  Owned<WebKitUserScript, &webkit_user_script_unref> marker(
      webkit_user_script_new(flat_marker_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, pages, nullptr));
  webkit_user_content_manager_add_script(content, marker.get());
}

}  // namespace ludora::platform::gtk
