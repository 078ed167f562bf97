target_sources(platform_core PRIVATE InputBlocker.h InputBlocker.cpp StepAbandon.h StepAbandon.cpp)
