# The Windows build (configure preset "windows", cmake/mingw-w64-x86_64.cmake): the control's own
# folders compiled unchanged over the Windows backends of the platform layers (platform/*/win),
# into build/windows/: orvex.ocx, soundexpand.exe and orvex-host.exe, each with the C and C++
# runtimes linked in, so that nothing but the system's own libraries is needed to run them.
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
add_link_options(-static -static-libgcc -static-libstdc++)
set(binmode /usr/x86_64-w64-mingw32/lib/binmode.o)

# The shell: files, folders, module resources and debugger output over Win32.
set(shell ${PROJECT_SOURCE_DIR}/platform/shell)
add_library(orvex_shell STATIC
  ${shell}/ResourceWords.cpp
  ${shell}/RegularFile.cpp
  ${shell}/win/AppData.cpp
  ${shell}/win/DebugOutput.cpp
  ${shell}/win/Posix.cpp
  ${shell}/win/Temporaries.cpp)
target_link_libraries(orvex_shell PRIVATE orvex_warnings)

# The audio library: the engine, its joins and mixer as on Linux; WAVs read directly and MP3s
# through the system's ACM codec (win/SoundDecoder.cpp), samples in plain memory.
set(audio ${PROJECT_SOURCE_DIR}/platform/audio)
add_library(orvex_audio STATIC
  ${audio}/Api.cpp
  ${audio}/Channel.cpp
  ${audio}/ChannelJoin.cpp
  ${audio}/EngineChannels.cpp
  ${audio}/EngineDevice.cpp
  ${audio}/EngineMixer.cpp
  ${audio}/Join.cpp
  ${audio}/LastError.cpp
  ${audio}/PcmWavDecoder.cpp
  ${audio}/Resampler.cpp
  ${audio}/SampleConversion.cpp
  ${audio}/SoundCache.cpp
  ${audio}/SoundCounters.cpp
  ${audio}/WavLayout.cpp
  ${audio}/web/EnginePages.cpp
  ${audio}/web/MemorySampleStorage.cpp
  ${audio}/win/AcmMp3.cpp
  ${audio}/win/CaptureFile.cpp
  ${audio}/win/FileIdentity.cpp
  ${audio}/win/SoundDecoder.cpp
  ${audio}/win/WaveOutOutput.cpp)
target_link_libraries(orvex_audio PRIVATE orvex_shell orvex_warnings msacm32 winmm ole32)
set_source_files_properties(${audio}/Channel.cpp ${audio}/ChannelJoin.cpp ${audio}/EngineMixer.cpp
                            ${audio}/Join.cpp ${audio}/Resampler.cpp ${audio}/SampleConversion.cpp
                            PROPERTIES COMPILE_OPTIONS -O3)
set_property(SOURCE ${audio}/Resampler.cpp APPEND PROPERTY COMPILE_OPTIONS -ffp-contract=off)

orvex_include_root(orvex_audio platform/audio)
orvex_include_root(orvex_shell platform/shell)

# The expansion routine as on Linux; its new file appears by a rename that refuses a name.
add_library(orvex_expand STATIC
  ${PROJECT_SOURCE_DIR}/expand/SoundExpansion.cpp ${PROJECT_SOURCE_DIR}/expand/win/NewFile.cpp)
orvex_include_root(orvex_expand expand)
target_link_libraries(orvex_expand PUBLIC orvex_audio PRIVATE orvex_shell orvex_warnings)

# The console tool: the same program, its folders listed by FindFirstFile.
set(tool ${PROJECT_SOURCE_DIR}/tools/soundexpand)
add_executable(soundexpand
  ${tool}/ExpansionQueue.cpp ${tool}/ToolExpansion.cpp ${tool}/main.cpp
  ${tool}/win/FolderListing.cpp)
orvex_include_root(soundexpand tools/soundexpand)
target_link_libraries(soundexpand PRIVATE orvex_expand orvex_audio orvex_warnings ${binmode})
