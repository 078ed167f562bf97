target_sources(platform_core PRIVATE SystemInfo.h SystemInfo.cpp)
if(WIN32)
  target_link_libraries(platform_core PRIVATE advapi32)
endif()
