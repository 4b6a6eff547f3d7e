# FILAMORPH_TEST_CPU_LEVELS: the vector levels (FILAMORPH_CPU values) the tests
# run at: every level the processor of the configuring machine has, narrowest
# first, found by the program's own test of the processor. Empty when the
# build cannot run what it compiles (cross-compiling): the tests then run
# once, at the level of the machine that runs them.
set(FILAMORPH_TEST_CPU_LEVELS "")
if(NOT CMAKE_CROSSCOMPILING)
  try_run(cpu_level_run cpu_level_compiled
          SOURCES ${PROJECT_SOURCE_DIR}/cmake/PrintCpuLevel.cpp ${PROJECT_SOURCE_DIR}/base/CpuLevel.cpp
          CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${PROJECT_SOURCE_DIR}"
          CXX_STANDARD 20
          COMPILE_OUTPUT_VARIABLE cpu_level_compile_output
          RUN_OUTPUT_VARIABLE cpu_level_output)
  if(NOT cpu_level_compiled OR NOT cpu_level_run EQUAL 0)
    message(FATAL_ERROR "Cannot find the processor's vector level:\n${cpu_level_compile_output}${cpu_level_output}")
  endif()
  string(STRIP "${cpu_level_output}" widest)
  foreach(level IN ITEMS baseline avx2 avx512)
    list(APPEND FILAMORPH_TEST_CPU_LEVELS ${level})
    if(level STREQUAL widest)
      break()
    endif()
  endforeach()
endif()
