target_sources(platform_core PRIVATE AtomicFile.h AtomicFile.cpp)
