# kiveta_export_only(<shared library target> LABEL <module> NAMES <symbol>...)
# The library exports NAMES and nothing else: a version script makes every other symbol local,
# and the link fails when one of NAMES is not defined. The test <target>_exports lists the built
# library's dynamic symbols and fails on any other name, so no later link option can widen the
# exports unnoticed.
set(KIVETA_EXPORTS_CHECK ${CMAKE_CURRENT_LIST_DIR}/check_exports.cmake)

function(kiveta_export_only target)
  cmake_parse_arguments(E "" "LABEL" "NAMES" ${ARGN})
  list(JOIN E_NAMES ";\n    " globals)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  file(CONFIGURE OUTPUT ${script} @ONLY
    CONTENT "{\n  global:\n    @globals@;\n  local:\n    *;\n};\n")
  target_link_options(${target} PRIVATE
    -Wl,--version-script=${script} -Wl,--no-undefined-version)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})

  list(JOIN E_NAMES "," expected)
  add_test(NAME ${target}_exports
    COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${target}> -DNM=${CMAKE_NM}
      -DEXPECTED=${expected} -P ${KIVETA_EXPORTS_CHECK})
  set_tests_properties(${target}_exports PROPERTIES LABELS "${E_LABEL}")
endfunction()

# kiveta_not_needed(<shared library target> LABEL <module> NAMES <soname>...)
# The test <target>_not_needed fails when the built library names one of NAMES among the
# libraries it needs (the NEEDED entries of its dynamic section), so a link line that grows a
# library the start must not load is noticed.
set(KIVETA_NOT_NEEDED_CHECK ${CMAKE_CURRENT_LIST_DIR}/check_not_needed.cmake)

function(kiveta_not_needed target)
  cmake_parse_arguments(N "" "LABEL" "NAMES" ${ARGN})
  list(JOIN N_NAMES "," names)
  add_test(NAME ${target}_not_needed
    COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${target}> -DREADELF=${CMAKE_READELF}
      -DNAMES=${names} -P ${KIVETA_NOT_NEEDED_CHECK})
  set_tests_properties(${target}_not_needed PROPERTIES LABELS "${N_LABEL}")
endfunction()
