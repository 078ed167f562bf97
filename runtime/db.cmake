target_sources(runtime_core PRIVATE
  uGlobalDB.h uGlobalDB.cpp
  uDataModule.h uDataModule.cpp
  Connect.h Connect.cpp
  Params.h Params.cpp
)
