# Compiler, Qt and dependency settings shared by the program's build and the benchmarks' own
# optimised builds.
if(NOT DEFINED ULVO_VERSION)
    set(ULVO_VERSION 3.4.3)
endif()

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTORCC ON)
set(CMAKE_AUTOUIC ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# Qt 5.15 by default; -DULVO_QT_MAJOR=6 builds the same sources against Qt 6 (6.4 or later) and
# QuaZip for Qt 6. Everything links Qt's version-less targets (Qt::Core, ...), which both give;
# what differs between the two lies in src/app/qtcompat.h and src/app/textencodings.cpp.
set(ULVO_QT_MAJOR 5 CACHE STRING "Qt major version to build with: 5 (5.15) or 6 (6.4 or later)")
set_property(CACHE ULVO_QT_MAJOR PROPERTY STRINGS 5 6)
if(ULVO_QT_MAJOR STREQUAL "5")
    set(ULVO_QT_MIN_VERSION 5.15)
elseif(ULVO_QT_MAJOR STREQUAL "6")
    set(ULVO_QT_MIN_VERSION 6.4)
else()
    message(FATAL_ERROR "ULVO_QT_MAJOR must be 5 or 6, not '${ULVO_QT_MAJOR}'")
endif()

# Only what every build links. Qt Test is found by tests/ (only when the tests are built). Qt
# WebEngine is found here because every user of ulvo_gui links it (imported targets are seen only
# below the folder that finds them), but only src/documents/ uses it: the template preview.
find_package(Qt${ULVO_QT_MAJOR} ${ULVO_QT_MIN_VERSION} REQUIRED
    COMPONENTS Core Gui Widgets Network WebEngineWidgets)
find_package(QuaZip-Qt${ULVO_QT_MAJOR} 1.0 REQUIRED)
find_package(ZLIB REQUIRED)

add_compile_options(-Wall -Wextra -Wpedantic)
add_compile_definitions(
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_STRICT_ITERATORS
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_DISABLE_DEPRECATED_BEFORE=0x050F00
    QT_NO_FOREACH
    ULVO_VERSION="${ULVO_VERSION}")
