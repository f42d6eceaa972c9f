#pragma once
// How the page views draw. WebKit composites the window's frames on a hardware GL renderer, and
// redraws only the damaged parts of a frame there. On a software renderer (llvmpipe and its kind)
// or without any GL renderer the views draw without compositing.
#include <webkit2/webkit2.h>

#include <string_view>

namespace ludora::platform::gtk {

// Whether a GL_RENDERER text names a renderer that rasterises on the processor.
bool is_software_renderer(std::string_view renderer);

// Starts asking the GL renderer, on a thread of its own, once per process; the choice is logged
// once when known.
void begin_rendering_probe();

// Sets the mode of a page view and tells its pages, matched by the URI patterns of pages, before
// their first paint: a page drawn without compositing carries data-compositing="off" on its root
// element, for the styles that have a flat form of effects only a compositor draws. A view made
// before the renderer is known composites until then, and is set (its page marked) when it is.
void apply_rendering_mode(WebKitWebView* view, WebKitUserContentManager* content, const char* const* pages);

}  // namespace ludora::platform::gtk
