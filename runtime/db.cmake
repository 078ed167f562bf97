target_sources(runtime_core PRIVATE uGlobalDB.h uGlobalDB.cpp uDataModule.h uDataModule.cpp)
