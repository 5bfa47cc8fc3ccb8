# Flags every library and program of the suite shares.
add_library(suite_common INTERFACE)
target_compile_features(suite_common INTERFACE cxx_std_20)
# SuiteVersion.h: the project's version for every program's --version.
configure_file(${PROJECT_SOURCE_DIR}/cmake/SuiteVersion.h.in ${CMAKE_BINARY_DIR}/generated/SuiteVersion.h @ONLY)
target_include_directories(suite_common INTERFACE ${CMAKE_BINARY_DIR}/generated)
target_compile_options(suite_common INTERFACE
  -Wall -Wextra -Wpedantic
  $<$<CONFIG:Release>:-fstack-protector-strong>)
target_compile_definitions(suite_common INTERFACE
  $<$<CONFIG:Release>:_FORTIFY_SOURCE=2>
  QT_NO_FOREACH QT_NO_URL_CAST_FROM_STRING)

if(SUITE_SANITIZE)
  target_compile_options(suite_common INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(suite_common INTERFACE -fsanitize=address,undefined)
endif()

# Adds a GoogleTest executable as one ctest test. Every test runs headless,
# with the fixtures folder and the built programs in its environment. OWN_MAIN:
# the sources bring their own main().
function(suite_add_test name)
  # LABEL: unit (fast core tests, the default), window (Qt widgets, accessibility,
  # the desktop) or system (real engines, namespaces, a desktop user).
  cmake_parse_arguments(ARG "OWN_MAIN" "LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  # Defaults for a test run by itself: where the fixtures, programs and sources are.
  if(NOT TARGET suite_test_defaults)
    add_library(suite_test_defaults OBJECT ${PROJECT_SOURCE_DIR}/tests/support/SuiteTestDefaults.cpp)
    target_compile_definitions(suite_test_defaults PRIVATE
      SUITE_DEFAULT_FIXTURES="${PROJECT_SOURCE_DIR}/../shared/fixtures"
      SUITE_DEFAULT_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
      SUITE_DEFAULT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    target_link_libraries(suite_test_defaults PRIVATE suite_common)
  endif()
  add_executable(${name} ${ARG_SOURCES} $<TARGET_OBJECTS:suite_test_defaults>)
  target_link_libraries(${name} PRIVATE suite_common GTest::gtest GTest::gmock ${ARG_LIBS})
  if(NOT ARG_OWN_MAIN AND NOT "GTest::gtest_main" IN_LIST ARG_LIBS
     AND NOT "suite_qt_test_main" IN_LIST ARG_LIBS)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    LABELS ${ARG_LABEL}
    TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SUITE_FIXTURES=${PROJECT_SOURCE_DIR}/../shared/fixtures;SUITE_BIN_DIR=${CMAKE_BINARY_DIR}/bin;SUITE_SOURCE_DIR=${PROJECT_SOURCE_DIR};ASAN_OPTIONS=detect_leaks=0:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1")
endfunction()

# `cmake --build <dir> --target format` applies the committed .clang-format style.
find_program(CLANG_FORMAT clang-format)
if(CLANG_FORMAT)
  file(GLOB_RECURSE SUITE_FORMAT_SOURCES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/platform/*.cpp ${PROJECT_SOURCE_DIR}/platform/*.h
    ${PROJECT_SOURCE_DIR}/shared/*.cpp ${PROJECT_SOURCE_DIR}/shared/*.h
    ${PROJECT_SOURCE_DIR}/server-configurator/*.cpp ${PROJECT_SOURCE_DIR}/server-configurator/*.h
    ${PROJECT_SOURCE_DIR}/client-configurator/*.cpp ${PROJECT_SOURCE_DIR}/client-configurator/*.h
    ${PROJECT_SOURCE_DIR}/server-agent/*.cpp ${PROJECT_SOURCE_DIR}/server-agent/*.h
    ${PROJECT_SOURCE_DIR}/keychain-tool/*.cpp ${PROJECT_SOURCE_DIR}/keychain-tool/*.h
    ${PROJECT_SOURCE_DIR}/tools/*.cpp ${PROJECT_SOURCE_DIR}/tools/*.h
    ${PROJECT_SOURCE_DIR}/vpn-daemon/*.cpp ${PROJECT_SOURCE_DIR}/vpn-daemon/*.h
    ${PROJECT_SOURCE_DIR}/privileged-helper/*.cpp ${PROJECT_SOURCE_DIR}/privileged-helper/*.h
    ${PROJECT_SOURCE_DIR}/tests/*.cpp ${PROJECT_SOURCE_DIR}/tests/*.h)
  add_custom_target(format COMMAND ${CLANG_FORMAT} -i ${SUITE_FORMAT_SOURCES}
    COMMENT "Formatting the sources" VERBATIM)
endif()
