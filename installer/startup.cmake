# The setup program's start-up: its wizard, then the objects every program of the family has.
target_sources(installer_ui PRIVATE Startup.h Startup.cpp)
target_link_libraries(installer_ui PUBLIC app_startup users_ui transfer_ui dbutil_ui export_core
  runtime_ui)
