target_sources(platform_core PRIVATE Seams.h RealSeams.h RealSeams.cpp TestSeams.h)
