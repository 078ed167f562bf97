target_sources(platform_core PRIVATE IniFile.h IniFile.cpp FileMask.h FileMask.cpp)
