# The application configuration of config/: identity (read before the build settings, whose
# defaults it gives), then the windows and the capability, written into a generated header.
set(app_config_json ${CMAKE_SOURCE_DIR}/config/app.json)
set(capability_json ${CMAKE_SOURCE_DIR}/config/capability.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${app_config_json} ${capability_json})
file(READ ${app_config_json} app_config)
file(READ ${capability_json} capability)

function(app_identity name key)
  string(JSON value GET "${app_config}" ${key})
  set(${name} "${value}" PARENT_SCOPE)
endfunction()

function(cpp_literal out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

# One window as designated initializers of platform::WindowSpec, in its member order.
function(window_initializer out index)
  set(fields label url title width height minWidth minHeight resizable decorations visible center dark
             closeEndsProgram backgroundColor)
  set(members label url title width height min_width min_height resizable decorations visible center dark
              close_ends_program background)
  set(items "")
  foreach(field member IN ZIP_LISTS fields members)
    string(JSON type ERROR_VARIABLE missing TYPE "${app_config}" windows ${index} ${field})
    if(missing)
      continue()
    endif()
    string(JSON value GET "${app_config}" windows ${index} ${field})
    if(field STREQUAL "url")
      cpp_literal(value "${value}")
      set(value "std::string(origin) + ${value}")
    elseif(type STREQUAL "STRING")
      string(CONFIGURE "${value}" value @ONLY)
      cpp_literal(value "${value}")
    elseif(type STREQUAL "BOOLEAN")
      if(value)
        set(value true)
      else()
        set(value false)
      endif()
    elseif(type STREQUAL "ARRAY")
      string(JSON length LENGTH "${app_config}" windows ${index} ${field})
      math(EXPR last "${length} - 1")
      set(parts "")
      foreach(i RANGE ${last})
        string(JSON part GET "${app_config}" windows ${index} ${field} ${i})
        list(APPEND parts ${part})
      endforeach()
      list(JOIN parts ", " parts)
      set(value "std::array<std::uint8_t, 4>{${parts}}")
    endif()
    list(APPEND items ".${member} = ${value}")
  endforeach()
  list(JOIN items ",\n       " items)
  set(${out} "      {${items}}" PARENT_SCOPE)
endfunction()

function(write_app_config_header path)
  string(JSON window_count LENGTH "${app_config}" windows)
  math(EXPR last "${window_count} - 1")
  set(windows "")
  foreach(i RANGE ${last})
    window_initializer(row ${i})
    list(APPEND windows "${row}")
  endforeach()
  list(JOIN windows ",\n" windows)

  string(JSON capability_window GET "${capability}" window)
  cpp_literal(capability_window "${capability_window}")
  string(JSON plugin_count LENGTH "${capability}" plugins)
  math(EXPR last "${plugin_count} - 1")
  set(grants "")
  foreach(i RANGE ${last})
    string(JSON plugin MEMBER "${capability}" plugins ${i})
    string(JSON command_count LENGTH "${capability}" plugins ${plugin})
    math(EXPR last_command "${command_count} - 1")
    set(commands "")
    foreach(k RANGE ${last_command})
      string(JSON command GET "${capability}" plugins ${plugin} ${k})
      cpp_literal(command "${command}")
      list(APPEND commands "${command}")
    endforeach()
    list(JOIN commands ", " commands)
    cpp_literal(plugin "${plugin}")
    list(APPEND grants "    {${plugin}, {${commands}}}")
  endforeach()
  list(JOIN grants ",\n" grants)

  file(CONFIGURE OUTPUT ${path} @ONLY CONTENT [=[
#pragma once
// Generated from config/app.json and config/capability.json; edit those.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/desktop.h"

namespace ludora::config {

// The windows in creation order; their addresses are paths under origin.
inline std::vector<platform::WindowSpec> windows(std::string_view origin) {
  return {
@windows@,
  };
}

// The window whose local pages the capability grants the plug-in commands.
inline constexpr std::string_view capability_window = @capability_window@;

// The granted commands, by plug-in.
inline const std::vector<std::pair<std::string_view, std::vector<std::string_view>>> capability_grants = {
@grants@,
};

}  // namespace ludora::config
]=])
endfunction()
