# The Windows build (configure preset "windows", cmake/mingw-w64-x86_64.cmake): the control's own
# folders compiled unchanged over the Windows backends of the platform layers (platform/*/win),
# into build/windows/: orvex.ocx, the engine it shares with the programs (orvex_audio.dll),
# soundexpand.exe and orvex-host.exe (the runner and the renderer), each with the C and C++
# runtimes linked in, so that nothing but the system's own libraries and the engine is needed to
# run them; the test programs that tests/windows runs under Wine in tests/.
set(ORVEX_WINDOWS_OUT ${PROJECT_SOURCE_DIR}/build/windows CACHE PATH
    "Where make windows puts the programs")
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${ORVEX_WINDOWS_OUT})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${ORVEX_WINDOWS_OUT})

# Windows 7's API level (WASAPI, known folders); 64-bit file offsets in the C runtime; files are
# opened as bytes, never as text (binmode.o sets the runtime's default mode).
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 _FILE_OFFSET_BITS=64 NOMINMAX
                        WIN32_LEAN_AND_MEAN UNICODE _UNICODE)
set(win_posix ${PROJECT_SOURCE_DIR}/platform/shell/win/Posix.h)
add_compile_options("SHELL:-include ${win_posix}")
# GCC 12 warns of overlapping copies inside std::string that cannot happen (its bug 105651).
add_compile_options(-Wno-restrict)
add_link_options(-static -static-libgcc -static-libstdc++ -s)
set(binmode /usr/x86_64-w64-mingw32/lib/binmode.o)

# The platform layers over the Windows backends (each folder's CMakeLists.txt chooses them),
# and the control's own folders, unchanged.
foreach(folder platform/shell platform/audio expand tools/soundexpand platform/gfx platform/com
               platform/framework beatmaps control playback display hosts/orvex-host)
  add_subdirectory(${PROJECT_SOURCE_DIR}/${folder} ${folder})
endforeach()
target_sources(orvex_control PRIVATE ${PROJECT_SOURCE_DIR}/control/OrvexInterfaces.cpp)

# The type library from the one description both modules share, and the resource script.
set(win_gen ${CMAKE_CURRENT_BINARY_DIR}/windows-resources)
file(MAKE_DIRECTORY ${win_gen})
set(resource_dir ${PROJECT_SOURCE_DIR}/resources)
add_custom_command(OUTPUT ${win_gen}/ORVEXLib.idl
  COMMAND ${CMAKE_COMMAND} -DINPUT=${resource_dir}/ORVEXLib.typelib -DOUTPUT=${win_gen}/ORVEXLib.idl
          -P ${PROJECT_SOURCE_DIR}/cmake/TypeLibIdl.cmake
  DEPENDS ${resource_dir}/ORVEXLib.typelib ${PROJECT_SOURCE_DIR}/cmake/TypeLibIdl.cmake
  VERBATIM)
# widl reads the system's IDL files from Wine's development package and Wine's stdole2.tlb.
find_path(ORVEX_WINE_IDL oaidl.idl PATHS /usr/include/wine/wine/windows NO_CMAKE_FIND_ROOT_PATH
          REQUIRED)
find_path(ORVEX_STDOLE2 stdole2.tlb PATHS /usr/lib/x86_64-linux-gnu/wine/x86_64-windows
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_custom_command(OUTPUT ${win_gen}/ORVEXLib.tlb
  COMMAND ${ORVEX_WIDL} -I${ORVEX_WINE_IDL} -L${ORVEX_STDOLE2} -t -o ${win_gen}/ORVEXLib.tlb
          ${win_gen}/ORVEXLib.idl
  DEPENDS ${win_gen}/ORVEXLib.idl
  VERBATIM)
# The toolbox picture, drawn by a program of the build machine.
find_program(ORVEX_HOST_CXX NAMES c++ g++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
add_custom_command(OUTPUT ${win_gen}/toolbox.bmp
  COMMAND ${ORVEX_HOST_CXX} -std=c++20 -I${PROJECT_SOURCE_DIR}
          ${resource_dir}/tools/ToolboxBitmap.cpp ${resource_dir}/win/WriteToolboxBmp.cpp
          -o ${win_gen}/write-toolbox-bmp
  COMMAND ${win_gen}/write-toolbox-bmp ${win_gen}/toolbox.bmp
  DEPENDS ${resource_dir}/tools/ToolboxBitmap.cpp ${resource_dir}/win/WriteToolboxBmp.cpp
  VERBATIM)
add_custom_command(OUTPUT ${win_gen}/orvex.rc
  COMMAND ${CMAKE_COMMAND} -DRESOURCES=${resource_dir} -DTYPELIB=${win_gen}/ORVEXLib.tlb
          -DBITMAP=${win_gen}/toolbox.bmp -DOUTPUT=${win_gen}/orvex.rc
          -P ${PROJECT_SOURCE_DIR}/cmake/WindowsResources.cmake
  DEPENDS ${resource_dir}/Strings.txt ${resource_dir}/Version.txt ${resource_dir}/PropPage.dialog
          ${PROJECT_SOURCE_DIR}/cmake/WindowsResources.cmake
  VERBATIM)
set_source_files_properties(${win_gen}/orvex.rc PROPERTIES
  OBJECT_DEPENDS "${win_gen}/ORVEXLib.tlb;${win_gen}/toolbox.bmp;${resource_dir}/Registration.txt")

# The deliverable: orvex.ocx, exporting exactly the four entry points (orvex.def).
set(module ${PROJECT_SOURCE_DIR}/control/module)
add_library(orvex MODULE
  ${module}/Cathelp.cpp
  ${module}/OrvexApp.cpp
  ${module}/OrvexEntryPoints.cpp
  ${module}/OrvexFactories.cpp
  ${module}/OrvexIdentity.cpp
  ${module}/OrvexPropPage.cpp
  ${module}/win/orvex.def
  ${win_gen}/orvex.rc)
orvex_include_root(orvex control/module)
target_link_libraries(orvex PRIVATE orvex_control orvex_framework orvex_com orvex_shell
                      orvex_warnings)
set_target_properties(orvex PROPERTIES PREFIX "" SUFFIX ".ocx")

# The Windows tests' own programs (run under Wine by tests/windows/wine-sequence.sh).
add_executable(orvex-container-test ${PROJECT_SOURCE_DIR}/tests/windows/ContainerTest.cpp)
target_link_options(orvex-container-test PRIVATE -municode)
target_link_libraries(orvex-container-test PRIVATE orvex_warnings ole32 oleaut32 uuid user32)
target_include_directories(orvex-container-test PRIVATE ${PROJECT_SOURCE_DIR})
set_target_properties(orvex-container-test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ORVEX_WINDOWS_OUT}/tests)
add_executable(orvex-atl-test ${PROJECT_SOURCE_DIR}/tests/windows/AtlContainerTest.cpp)
target_link_options(orvex-atl-test PRIVATE -municode)
target_link_libraries(orvex-atl-test PRIVATE orvex_warnings ole32 oleaut32 uuid user32 gdi32)
target_include_directories(orvex-atl-test PRIVATE ${PROJECT_SOURCE_DIR})
set_target_properties(orvex-atl-test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ORVEX_WINDOWS_OUT}/tests)
add_executable(orvex-typelib-dump ${PROJECT_SOURCE_DIR}/tests/windows/TypeLibDump.cpp)
target_link_options(orvex-typelib-dump PRIVATE -municode)
target_link_libraries(orvex-typelib-dump PRIVATE orvex_warnings ole32 oleaut32 uuid)
set_target_properties(orvex-typelib-dump PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ORVEX_WINDOWS_OUT}/tests)
add_executable(orvex-resource-dump ${PROJECT_SOURCE_DIR}/tests/windows/ResourceDump.cpp)
target_link_options(orvex-resource-dump PRIVATE -municode)
target_link_libraries(orvex-resource-dump PRIVATE orvex_warnings version user32)
set_target_properties(orvex-resource-dump PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ORVEX_WINDOWS_OUT}/tests)
