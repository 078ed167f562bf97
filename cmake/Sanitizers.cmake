# Optional sanitizer build of the whole tree: -DMERKANT_SANITIZE=ON compiles and links every target
# with AddressSanitizer and UndefinedBehaviorSanitizer, and the first finding stops the program
# (no recovery), so a test that trips a sanitizer fails. Works with g++ and clang.
option(MERKANT_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

set(MERKANT_SANITIZER_FLAGS
  -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

if(MERKANT_SANITIZE)
  add_compile_options(${MERKANT_SANITIZER_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()
