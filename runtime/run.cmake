target_sources(runtime_core PRIVATE RunCommand.h RunCommand.cpp)
