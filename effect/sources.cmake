# The effect unit's sources: the one list that every build of the unit takes,
# the handheld's (the psp preset) included.
#   OMSS_EFFECT_SOURCES       every build, the handheld's included
#   OMSS_EFFECT_SSE2_SOURCES  where the compiler targets SSE2 (x86, wasm SIMD)
#   OMSS_EFFECT_AVX2_SOURCES  on x86 with GCC or clang, used where the processor has AVX2
set(OMSS_EFFECT_SOURCES effect.cpp files.cpp frame.cpp pictures.cpp screen.cpp nearest.cpp form_portable.cpp)
set(OMSS_EFFECT_SSE2_SOURCES form_sse2.cpp)
set(OMSS_EFFECT_AVX2_SOURCES form_avx2.cpp)
foreach(list OMSS_EFFECT_SOURCES OMSS_EFFECT_SSE2_SOURCES OMSS_EFFECT_AVX2_SOURCES)
  list(TRANSFORM ${list} PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
endforeach()

# omss_effect_sources(SOURCES DEFINITIONS): the sources and the compile
# definitions of the forms this compiler targets. OMSS_SIMD=OFF keeps the
# portable form alone.
include(CheckCXXSourceCompiles)
function(omss_effect_sources sources definitions)
  set(files ${OMSS_EFFECT_SOURCES})
  set(defs "")
  if(OMSS_SIMD)
    check_cxx_source_compiles("#ifndef __SSE2__\n#error no SSE2\n#endif\nint main() { return 0; }" OMSS_TARGETS_SSE2)
    check_cxx_source_compiles("#if !(defined(__x86_64__) || defined(__i386__)) || !defined(__GNUC__)\n#error not x86\n#endif\nint main() { return 0; }" OMSS_TARGETS_X86)
    if(OMSS_TARGETS_SSE2)
      list(APPEND files ${OMSS_EFFECT_SSE2_SOURCES})
      list(APPEND defs OMSS_FORM_SSE2)
    endif()
    if(OMSS_TARGETS_SSE2 AND OMSS_TARGETS_X86)
      list(APPEND files ${OMSS_EFFECT_AVX2_SOURCES})
      list(APPEND defs OMSS_FORM_AVX2)
    endif()
  endif()
  set(${sources} ${files} PARENT_SCOPE)
  set(${definitions} ${defs} PARENT_SCOPE)
endfunction()
