# The game-file tests: OpenSSL for their signing keys, the signing tool, and the small program
# that runs the start-up task end to end (tests/games/programs/).
if(TARGET test_games)
  target_link_libraries(test_games PRIVATE OpenSSL::Crypto)
  # The game commands' rows are tried through the dispatcher with the same fixtures.
  target_link_libraries(test_shell PRIVATE OpenSSL::Crypto)

  add_executable(ludora-update-probe ${CMAKE_CURRENT_SOURCE_DIR}/games/programs/update_probe.cpp)
  target_link_libraries(ludora-update-probe PRIVATE ludora_shell)
  add_dependencies(test_games ludora-sign ludora-update-probe)
endif()
