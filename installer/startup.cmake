target_sources(installer_ui PRIVATE Startup.h Startup.cpp)
target_link_libraries(installer_ui PUBLIC users_ui transfer_ui dbutil_ui export_core runtime_ui)
