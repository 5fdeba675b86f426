# SPDX-License-Identifier: MIT
# The installable package: the engine as the shared library Quillmere::Core (the movie with the
# GIF layer, the platform layer and the byte reader below it; no Qt), the Qt front ends as
# Quillmere::Widgets and Quillmere::Quick, their headers, a version header, a CMake package
# with a version file, and a pkg-config file for the engine.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QM_INCLUDE_SUBDIR quillmere)
set(QM_GENERATED_INCLUDE ${CMAKE_BINARY_DIR}/include)
configure_file(${CMAKE_SOURCE_DIR}/cmake/version.h.in ${QM_GENERATED_INCLUDE}/quillmere/version.h @ONLY)

# qm_package_library(TARGET EXPORT_NAME): what every library of the package shares: its version
# and SOVERSION (0.x: each minor version may break the ABI), its export set, and its headers at
# include/quillmere/ and include/ once installed.
function(qm_package_library target export_name)
  set_target_properties(${target} PROPERTIES
    EXPORT_NAME ${export_name}
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}
    # The libraries find each other beside themselves, wherever the prefix is.
    INSTALL_RPATH "$ORIGIN")
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/src>
    $<BUILD_INTERFACE:${QM_GENERATED_INCLUDE}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/${QM_INCLUDE_SUBDIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  install(TARGETS ${target} EXPORT Quillmere${export_name}Targets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(EXPORT Quillmere${export_name}Targets NAMESPACE Quillmere::
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Quillmere)
endfunction()

# qm_install_headers(FOLDER...): the headers of src/FOLDER at include/quillmere/FOLDER.
function(qm_install_headers)
  foreach(folder ${ARGN})
    file(GLOB headers ${CMAKE_SOURCE_DIR}/src/${folder}/*.h)
    install(FILES ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${QM_INCLUDE_SUBDIR}/${folder})
  endforeach()
endfunction()

# The engine: the objects of the static layers, all of them, in one shared library.
add_library(quillmere_core SHARED
  $<TARGET_OBJECTS:qm_movie> $<TARGET_OBJECTS:qm_platform> $<TARGET_OBJECTS:qm_gif>)
target_link_libraries(quillmere_core PUBLIC Threads::Threads)
qm_package_library(quillmere_core Core)
qm_install_headers(bytes gif platform platform/workers movie)
install(FILES ${QM_GENERATED_INCLUDE}/quillmere/version.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quillmere)
add_library(Quillmere::Core ALIAS quillmere_core)

set(QM_CMAKE_DIR ${CMAKE_BINARY_DIR}/package)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/QuillmereConfig.cmake.in
  ${QM_CMAKE_DIR}/QuillmereConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Quillmere)
# Before 1.0 a minor version may break the API, so a request for 0.2 takes 0.2.x only.
write_basic_package_version_file(${QM_CMAKE_DIR}/QuillmereConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${QM_CMAKE_DIR}/QuillmereConfig.cmake ${QM_CMAKE_DIR}/QuillmereConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Quillmere)
configure_file(${CMAKE_SOURCE_DIR}/cmake/quillmere-core.pc.in ${QM_CMAKE_DIR}/quillmere-core.pc @ONLY)
install(FILES ${QM_CMAKE_DIR}/quillmere-core.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/CHANGELOG.md
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillmere)

# qm_qt_library(TARGET EXPORT_NAME FOLDER MACRO QT_LIBRARIES...): a Qt front end from src/FOLDER,
# its headers installed, MACRO defined while it is built so that its export macro exports.
function(qm_qt_library target export_name folder macro)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/src/${folder}/*.h)
  add_library(${target} SHARED ${sources})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  target_compile_definitions(${target} PRIVATE ${macro})
  target_link_libraries(${target} PUBLIC ${ARGN})
  target_compile_options(${target} PRIVATE -Wconversion -Wsign-conversion)
  qm_package_library(${target} ${export_name})
  qm_install_headers(${folder})
  add_library(Quillmere::${export_name} ALIAS ${target})
endfunction()

# The Qt player both front ends stand on: loading, timing, policies, the frame as an image.
qm_qt_library(quillmere_player Player player QUILLMERE_PLAYER_LIBRARY quillmere_core Qt6::Gui Qt6::Network)
qm_qt_library(quillmere_widgets Widgets widgets QUILLMERE_WIDGETS_LIBRARY quillmere_player Qt6::Widgets)
qm_qt_library(quillmere_quick Quick quick QUILLMERE_QUICK_LIBRARY quillmere_player Qt6::Quick Qt6::Qml)

# The image-format plugin under the key "quillmere", a module Qt loads from imageformats/ on its
# library paths: built into plugins/imageformats/ of the build (the tests add plugins/ to the
# paths) and installed into Qt's own plugin folder.
file(GLOB QM_IMAGEFORMAT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/imageformat/*.cpp
     ${CMAKE_SOURCE_DIR}/src/imageformat/*.h)
add_library(qquillmere MODULE ${QM_IMAGEFORMAT_SOURCES})
set_target_properties(qquillmere PROPERTIES AUTOMOC ON
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/plugins/imageformats)
target_link_libraries(qquillmere PRIVATE quillmere_player Qt6::Gui)
target_compile_options(qquillmere PRIVATE -Wconversion -Wsign-conversion)
install(TARGETS qquillmere LIBRARY DESTINATION ${QT6_INSTALL_PLUGINS}/imageformats)
