# Run by CTest: the AVX2 kernel's object must export dos_text_split_avx2 and
# define no code the linker may merge with another object's copy (nm's W, w
# and u: weak and unique symbols, as inline functions and templates make).
# Weak objects (V) are allowed only as type descriptions (_ZTI, _ZTS), data
# that UBSan's function check adds.
string(REPLACE "|" ";" objects "${OBJECTS}")
foreach(object IN LISTS objects)
  if(object MATCHES "dos_text_avx2\\.cc\\.o$")
    set(avx2 "${object}")
  endif()
endforeach()
if(NOT avx2)
  message(FATAL_ERROR "no dos_text_avx2 object among ${objects}")
endif()
execute_process(COMMAND ${NM} --defined-only "${avx2}"
                OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm ${avx2} failed")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
set(exported "")
foreach(line IN LISTS lines)
  if(line MATCHES " [Wwu] " OR
     (line MATCHES " [Vv] " AND NOT line MATCHES " [Vv] _ZT[IS]"))
    message(FATAL_ERROR "weak symbol in ${avx2}: ${line}")
  endif()
  if(line MATCHES " T (.+)$")
    list(APPEND exported "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT exported MATCHES "dos_text_split_avx2")
  message(FATAL_ERROR "${avx2} does not export dos_text_split_avx2: ${symbols}")
endif()
list(LENGTH exported count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "${avx2} exports more than its entry point: ${exported}")
endif()
message(STATUS "${avx2}: exports ${exported} only, no weak symbol")
