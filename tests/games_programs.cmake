# The game-file tests: the loopback servers' library, the signing tool, and the small program
# that runs the start-up task end to end.
if(TARGET test_games)
  find_library(CPP_HTTPLIB_LIBRARY cpp-httplib REQUIRED)
  target_link_libraries(test_games PRIVATE ${CPP_HTTPLIB_LIBRARY})
  add_dependencies(test_games ludora-sign)
endif()
