# libFuzzer targets (fuzz/). -DMERKANT_FUZZ=ON with clang compiles the tree with coverage
# instrumentation, AddressSanitizer and UndefinedBehaviorSanitizer (no recovery) and adds the
# targets; with another compiler they are skipped with one line.
option(MERKANT_FUZZ "Build the libFuzzer targets of fuzz/ (clang only)" OFF)

set(MERKANT_FUZZ_ENABLED OFF)
if(MERKANT_FUZZ)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    set(MERKANT_FUZZ_ENABLED ON)
  else()
    message(STATUS "Fuzz targets skipped: they need clang, this compiler is "
                   "${CMAKE_CXX_COMPILER_ID}.")
  endif()
endif()
