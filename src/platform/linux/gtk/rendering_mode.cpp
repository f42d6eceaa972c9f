#include "platform/linux/gtk/rendering_mode.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "page_scripts.h"
#include "platform/linux/gtk/glib_handles.h"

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
  bool composited = true;
  std::string reason;
};

// Turns on one of WebKit's features by its identifier, where this WebKit has it.
void enable_feature(WebKitSettings* settings, std::string_view identifier) {
  Owned<WebKitFeatureList, &webkit_feature_list_unref> features(webkit_settings_get_all_features());
  for (gsize i = 0; i < webkit_feature_list_get_length(features.get()); i++) {
    WebKitFeature* feature = webkit_feature_list_get(features.get(), i);
    if (identifier == webkit_feature_get_identifier(feature))
      webkit_settings_set_feature_enabled(settings, feature, TRUE);
  }
}

RenderingMode choose_mode() {
  const auto renderer = gl_renderer();
  // Without a GL context of its own the web process cannot composite either.
  if (!renderer) return {false, "no GL renderer"};
  // A software renderer composites the whole window again for every frame of any motion: drawing
  // only what changed costs a fraction of that, and the compositor's buffers are not kept.
  if (is_software_renderer(*renderer)) return {false, *renderer + ", software"};
  return {true, *renderer};
}

// The probe's answer, once it has one; the views made before it are kept to be told then.
struct Probe {
  std::mutex lock;
  std::optional<RenderingMode> mode;
  struct Waiting {
    Owned<WebKitWebView> view;
    Owned<WebKitUserContentManager> content;
    std::vector<std::string> pages;
  };
  std::vector<Waiting> waiting;
  bool started = false;
};

Probe& probe() {
  static Probe* const shared = new Probe;
  return *shared;
}

void add_marker(WebKitUserContentManager* content, const std::vector<std::string>& pages) {
  std::vector<const char*> patterns;
  patterns.reserve(pages.size() + 1);
  for (const auto& page : pages) patterns.push_back(page.c_str());
  patterns.push_back(nullptr);
  // At document start the root element exists and nothing has been painted yet.
  Owned<WebKitUserScript, &webkit_user_script_unref> marker(
      webkit_user_script_new(std::string(page_scripts::flat_marker).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, patterns.data(), nullptr));
  webkit_user_content_manager_add_script(content, marker.get());
}

void apply(const RenderingMode& mode, WebKitWebView* view, WebKitUserContentManager* content,
           const std::vector<std::string>& pages, bool loaded) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  if (mode.composited) return;
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  add_marker(content, pages);
  // A page already under way missed the script at its start.
  if (loaded)
    webkit_web_view_evaluate_javascript(view, page_scripts::flat_marker.data(),
                                        static_cast<gssize>(page_scripts::flat_marker.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

// On the main thread, once the probe has answered.
gboolean settle(gpointer) {
  std::vector<Probe::Waiting> waiting;
  RenderingMode mode;
  {
    std::lock_guard held(probe().lock);
    waiting.swap(probe().waiting);
    mode = *probe().mode;
  }
  for (auto& view : waiting) apply(mode, view.view.get(), view.content.get(), view.pages, true);
  return G_SOURCE_REMOVE;
}

}  // namespace

bool is_software_renderer(std::string_view renderer) {
  std::string lower(renderer);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  constexpr std::string_view software[] = {"llvmpipe", "softpipe", "swrast", "software rasterizer", "lavapipe"};
  return std::any_of(std::begin(software), std::end(software),
                     [&](std::string_view name) { return lower.find(name) != std::string::npos; });
}

void begin_rendering_probe() {
  {
    std::lock_guard held(probe().lock);
    if (probe().started) return;
    probe().started = true;
  }
  // Asking EGL takes most of a second: beside the start, so no page waits for it.
  std::thread([] {
    RenderingMode chosen = choose_mode();
    std::fprintf(stderr, "rendering: %s (%s)\n", chosen.composited ? "composited" : "not composited",
                 chosen.reason.c_str());
    {
      std::lock_guard held(probe().lock);
      probe().mode = std::move(chosen);
    }
    g_idle_add(settle, nullptr);
  }).detach();
}

void apply_rendering_mode(WebKitWebView* view, WebKitUserContentManager* content, const char* const* pages) {
  begin_rendering_probe();
  // The compositor redraws only the damaged parts of a frame: a software renderer pays for each
  // pixel, and a GPU is spared the work. Read when the view first composites, so set here.
  enable_feature(webkit_web_view_get_settings(view), "UseDamagingInformationForCompositing");
  std::vector<std::string> patterns;
  for (const char* const* page = pages; *page != nullptr; ++page) patterns.emplace_back(*page);
  std::optional<RenderingMode> mode;
  {
    std::lock_guard held(probe().lock);
    mode = probe().mode;
    // Until the probe answers, the view composites, WebKit's own choice.
    if (!mode) {
      probe().waiting.push_back({Owned<WebKitWebView>(WEBKIT_WEB_VIEW(g_object_ref(view))),
                                 Owned<WebKitUserContentManager>(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(content))),
                                 std::move(patterns)});
      return;
    }
  }
  apply(*mode, view, content, patterns, false);
}

}  // namespace ludora::platform::gtk
