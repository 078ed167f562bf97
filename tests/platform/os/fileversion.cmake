# Two small programs, one carrying a file version and one without, for readFileVersion to read.
add_executable(fileversion_probe_with ${CMAKE_CURRENT_LIST_DIR}/FileVersionProbe.c)
merkant_embed_file_version(fileversion_probe_with 2 3 11 120)
add_executable(fileversion_probe_wide ${CMAKE_CURRENT_LIST_DIR}/FileVersionProbe.c)
merkant_embed_file_version(fileversion_probe_wide 513 0 65535 7)
add_executable(fileversion_probe_without ${CMAKE_CURRENT_LIST_DIR}/FileVersionProbe.c)

merkant_add_test(fileversion_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FileVersionTest.cpp
  LIBS platform_core)
add_dependencies(fileversion_test
  fileversion_probe_with fileversion_probe_wide fileversion_probe_without)
target_compile_definitions(fileversion_test PRIVATE
  PROBE_WITH_VERSION="$<TARGET_FILE:fileversion_probe_with>"
  PROBE_WIDE_VERSION="$<TARGET_FILE:fileversion_probe_wide>"
  PROBE_WITHOUT_VERSION="$<TARGET_FILE:fileversion_probe_without>")
