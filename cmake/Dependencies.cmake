# Third-party libraries, all from Debian packages. Only the platform layer and
# the engine's own readers (images, archives, scripts) link them.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(SDL2 CONFIG REQUIRED)
find_package(OpenEXR 3 CONFIG REQUIRED)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
# The OpenGL back end of the device: functions through libepoxy, headless
# contexts through EGL.
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)

# AngelScript ships no pkg-config or CMake files. Debian builds it inside a
# namespace, so the add-ons only link with AS_USE_NAMESPACE defined.
find_path(ANGELSCRIPT_INCLUDE_DIR angelscript.h REQUIRED)
find_library(ANGELSCRIPT_LIBRARY angelscript REQUIRED)
find_library(ANGELSCRIPT_ADDON_LIBRARY angelscript-addon REQUIRED)
add_library(AngelScript::AngelScript INTERFACE IMPORTED)
target_include_directories(AngelScript::AngelScript INTERFACE
  ${ANGELSCRIPT_INCLUDE_DIR} ${ANGELSCRIPT_INCLUDE_DIR}/angelscript)
target_compile_definitions(AngelScript::AngelScript INTERFACE AS_USE_NAMESPACE)
target_link_libraries(AngelScript::AngelScript INTERFACE
  ${ANGELSCRIPT_ADDON_LIBRARY} ${ANGELSCRIPT_LIBRARY} Threads::Threads)
# Sound, music and video: OpenAL Soft with EFX, mpg123, libav.
find_package(OpenAL REQUIRED)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
# Network play: ENet behind our own adapter.
pkg_check_modules(ENET REQUIRED IMPORTED_TARGET libenet)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0) # the editor's dialogs
pkg_check_modules(LIBAV REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libavutil)
# Shader translation for the OpenGL back end: HLSL through glslang (static, its
# HLSL front end needs ENABLE_HLSL, which the package does not export; its CMake
# files also want glslang-tools installed) and
# SPIRV-Cross; shader assembly and bytecode through MojoShader.
find_package(SPIRV-Tools-opt CONFIG REQUIRED)
find_package(glslang CONFIG REQUIRED)
pkg_check_modules(SPIRV_CROSS REQUIRED IMPORTED_TARGET spirv-cross-c-shared)
pkg_check_modules(MOJOSHADER REQUIRED IMPORTED_TARGET mojoshader)
# Text of the D3DX font: fontconfig chooses the face, FreeType renders it.
find_package(Freetype REQUIRED)
find_package(Fontconfig REQUIRED)
