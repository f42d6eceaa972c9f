# The game-file tests: the loopback servers' library, the signing tool, and the small program
# that runs the start-up task end to end (tests/games/programs/).
if(TARGET test_games)
  find_library(CPP_HTTPLIB_LIBRARY cpp-httplib REQUIRED)
  target_link_libraries(test_games PRIVATE ${CPP_HTTPLIB_LIBRARY})
  # The game commands' rows are tried through the dispatcher with the same loopback servers.
  target_link_libraries(test_shell PRIVATE ${CPP_HTTPLIB_LIBRARY} OpenSSL::Crypto)

  add_executable(ludora-update-probe ${CMAKE_CURRENT_SOURCE_DIR}/games/programs/update_probe.cpp)
  target_link_libraries(ludora-update-probe PRIVATE ludora_shell)
  add_dependencies(test_games ludora-sign ludora-update-probe)
endif()
