#pragma once
// How the page views draw. WebKit composites every frame of the window on the GL renderer; on a
// software one (llvmpipe and its kind) a single running animation then recomposites the whole
// window on the processor each frame, and the software rasteriser has crashed the web process
// on its compositor thread. There the views draw without compositing, which repaints only what
// changed; on a hardware renderer they keep compositing.
#include <webkit2/webkit2.h>

#include <string_view>

namespace ludora::platform::gtk {

// Whether a GL_RENDERER text names a renderer that rasterises on the processor.
bool is_software_renderer(std::string_view renderer);

// Sets the mode in the settings of a page view (the renderer is asked once per process, and the
// choice logged once) and tells the view's pages, matched by the URI patterns of pages, before
// their first paint: a page drawn without compositing carries data-compositing="off" on its root
// element, for the styles that have a flat form of effects only a compositor draws.
void apply_rendering_mode(WebKitSettings* settings, WebKitUserContentManager* content, const char* const* pages);

}  // namespace ludora::platform::gtk
