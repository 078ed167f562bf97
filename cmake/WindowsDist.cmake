# Run by the windows-dist target (cmake -P): lays out the distributable folder and zips it.
cmake_minimum_required(VERSION 3.25)
# In: PROGRAMS ("|"-separated programs), DEPS (the bundle's prefix), OBJDUMP, TRANSLATIONS (the
# folder of qtbase_hu.qm), DIST (the output folder), NAME (the folder's and the zip's name).

string(REPLACE "|" ";" programs "${PROGRAMS}")
list(FILTER programs EXCLUDE REGEX "^$")
set(out "${DIST}/${NAME}")
file(REMOVE_RECURSE "${out}" "${DIST}/${NAME}.zip")
file(MAKE_DIRECTORY "${out}")

# The Qt plugins a program of the family loads: the window system, the style, the ODBC driver,
# TLS for the transfers' HTTPS addresses and the picture formats.
set(plugins
  platforms/qwindows.dll
  styles/qwindowsvistastyle.dll
  sqldrivers/qsqlodbc.dll
  tls/qschannelbackend.dll
  tls/qcertonlybackend.dll
  imageformats/qico.dll
  imageformats/qgif.dll
  imageformats/qjpeg.dll)

set(binaries)
foreach(p IN LISTS programs)
  file(COPY "${p}" DESTINATION "${out}")
  list(APPEND binaries "${p}")
endforeach()
foreach(p IN LISTS plugins)
  get_filename_component(sub "${p}" DIRECTORY)
  file(COPY "${DEPS}/plugins/${p}" DESTINATION "${out}/plugins/${sub}")
  list(APPEND binaries "${DEPS}/plugins/${p}")
endforeach()

# The DLLs they import, and the DLLs those import, as far as the bundle has them; the rest are
# the system's own (kernel32, user32, odbc32, ...).
set(queue ${binaries})
set(seen)
while(queue)
  list(POP_FRONT queue binary)
  execute_process(COMMAND "${OBJDUMP}" -p "${binary}" OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} cannot read ${binary}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" names "${dump}")
  foreach(line IN LISTS names)
    string(REGEX REPLACE "^DLL Name: " "" dll "${line}")
    string(TOLOWER "${dll}" key)
    if(key IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${key}")
    if(EXISTS "${DEPS}/bin/${dll}")
      file(COPY "${DEPS}/bin/${dll}" DESTINATION "${out}")
      list(APPEND queue "${DEPS}/bin/${dll}")
    endif()
  endforeach()
endwhile()

file(COPY "${TRANSLATIONS}/qtbase_hu.qm" DESTINATION "${out}/translations")
# Qt looks for its plugins and translations beside the programs.
file(WRITE "${out}/qt.conf" "[Paths]\r\nPrefix = .\r\n")

execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${NAME}.zip" --format=zip "${NAME}"
                WORKING_DIRECTORY "${DIST}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "The zip ${DIST}/${NAME}.zip could not be made")
endif()
message(STATUS "${out} and ${NAME}.zip are ready")
