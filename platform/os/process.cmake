target_sources(platform_core PRIVATE Process.h Process.cpp)
