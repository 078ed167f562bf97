# The Windows build: program manifests, the Qt deployment file of the build tree, and the
# distributable folder with its zip (target windows-dist). Included only when building for Windows.

set(MERKANT_WINDOWS_DEPS "" CACHE PATH "The prefix of the Windows bundle (Qt and the libraries)")
set(MERKANT_DIST_DIR "${CMAKE_SOURCE_DIR}/dist" CACHE PATH "Where windows-dist puts its folder")

# Qt's Hungarian translations come from the build machine: the files are the same on every system.
find_file(MERKANT_QTBASE_HU qtbase_hu.qm
  PATHS /usr/share/qt6/translations /usr/share/qt/translations
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT MERKANT_QTBASE_HU)
  message(FATAL_ERROR "qtbase_hu.qm not found: install the package qt6-translations-l10n")
endif()
get_filename_component(MERKANT_QT_TRANSLATIONS "${MERKANT_QTBASE_HU}" DIRECTORY)

# merkant_windows_program(<target> GUI <yes|no> LEVEL <asInvoker|requireAdministrator>
#                         DESCRIPTION <text>)
#
# Makes <target> a Windows program with a manifest: common controls 6, per-monitor DPI awareness,
# the supported Windows versions and the execution level. GUI yes: a window program (no console
# window of its own).
function(merkant_windows_program target)
  cmake_parse_arguments(P "" "GUI;LEVEL;DESCRIPTION" "" ${ARGN})
  if(P_GUI)
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  endif()
  set(dotted "${PROJECT_VERSION}")
  set(manifest "${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest")
  file(CONFIGURE OUTPUT "${manifest}" CONTENT [=[
<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <assemblyIdentity type="win32" name="Merkant.@target@" version="@dotted@"
                    processorArchitecture="amd64"/>
  <description>@P_DESCRIPTION@</description>
  <dependency>
    <dependentAssembly>
      <assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0"
                        processorArchitecture="*" publicKeyToken="6595b64144ccf1df" language="*"/>
    </dependentAssembly>
  </dependency>
  <trustInfo xmlns="urn:schemas-microsoft-com:asm.v3">
    <security>
      <requestedPrivileges>
        <requestedExecutionLevel level="@P_LEVEL@" uiAccess="false"/>
      </requestedPrivileges>
    </security>
  </trustInfo>
  <compatibility xmlns="urn:schemas-microsoft-com:compatibility.v1">
    <application>
      <supportedOS Id="{e2011457-1546-43c5-a5fe-008deee3d3f0}"/>
      <supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"/>
      <supportedOS Id="{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"/>
      <supportedOS Id="{1f676c76-80e1-4239-95bb-83d0f6d0da78}"/>
      <supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>
    </application>
  </compatibility>
  <application xmlns="urn:schemas-microsoft-com:asm.v3">
    <windowsSettings>
      <dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>
      <dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2, PerMonitor</dpiAwareness>
    </windowsSettings>
  </application>
</assembly>
]=] @ONLY)
  set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}_manifest.rc")
  # 1: the manifest a process starts with; 24: RT_MANIFEST.
  file(CONFIGURE OUTPUT "${rc}" CONTENT "1 24 \"${manifest}\"\n")
  target_sources(${target} PRIVATE "${rc}")
  set_source_files_properties("${rc}" PROPERTIES GENERATED TRUE OBJECT_DEPENDS "${manifest}")
endfunction()

# merkant_windows_qt_conf(<folder>)
#
# Writes qt.conf into a folder of the build tree that holds programs, so that they find Qt's
# plugins in the bundle and Qt's Hungarian translations as the distributed programs do.
function(merkant_windows_qt_conf folder)
  file(CONFIGURE OUTPUT "${folder}/qt.conf" CONTENT [=[
[Paths]
Prefix = @MERKANT_WINDOWS_DEPS@
Translations = @MERKANT_QT_TRANSLATIONS@
]=] @ONLY)
endfunction()

# windows-dist: the programs, the DLLs they load (found by walking the import tables through the
# bundle), the Qt plugins they need, Qt's Hungarian translations and a qt.conf, in
# <MERKANT_DIST_DIR>/merkant-install-windows-x64/, and the same folder as a zip beside it.
function(merkant_windows_dist)
  set(programs ${ARGN})
  set(files)
  foreach(p IN LISTS programs)
    string(APPEND files "|$<TARGET_FILE:${p}>") # "|" keeps the list one argument
  endforeach()
  find_program(MERKANT_MINGW_OBJDUMP NAMES x86_64-w64-mingw32-objdump REQUIRED)
  add_custom_target(windows-dist
    COMMAND ${CMAKE_COMMAND}
      "-DPROGRAMS=${files}"
      "-DDEPS=${MERKANT_WINDOWS_DEPS}"
      "-DOBJDUMP=${MERKANT_MINGW_OBJDUMP}"
      "-DTRANSLATIONS=${MERKANT_QT_TRANSLATIONS}"
      "-DDIST=${MERKANT_DIST_DIR}"
      "-DNAME=merkant-install-windows-x64"
      -P "${CMAKE_SOURCE_DIR}/cmake/WindowsDist.cmake"
    DEPENDS ${programs}
    COMMENT "Distributable folder and zip in ${MERKANT_DIST_DIR}"
    VERBATIM)
endfunction()
