# The program itself: its start without a display and its version in the main window's caption.
merkant_add_test(program_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AppTest.cpp
  LIBS installer_ui app_core)
add_dependencies(program_tests merkant-install)
target_compile_definitions(program_tests PRIVATE
  MERKANT_INSTALL_BINARY="$<TARGET_FILE:merkant-install>"
  MERKANT_VERSION_MAJOR=${MERKANT_VERSION_MAJOR}
  MERKANT_VERSION_MINOR=${MERKANT_VERSION_MINOR}
  MERKANT_VERSION_RELEASE=${MERKANT_VERSION_RELEASE}
  MERKANT_VERSION_BUILD=${MERKANT_VERSION_BUILD})
