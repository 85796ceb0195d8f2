# Optimised builds link with link-time optimisation where the toolchain has
# it: a database call is a chain of small functions spread over many files
# (value lookups, string copies, the allocator), and inlining across files
# removes a good part of the instructions of a load or a match.
option(KTRANDB_LTO "Link-time optimisation in optimised builds" ON)
if(KTRANDB_LTO AND NOT KTRANDB_FUZZ)
  include(CheckIPOSupported)
  check_ipo_supported(RESULT _ktran_ipo_supported LANGUAGES CXX)
  if(_ktran_ipo_supported)
    set(CMAKE_INTERPROCEDURAL_OPTIMIZATION_RELEASE ON)
    set(CMAKE_INTERPROCEDURAL_OPTIMIZATION_RELWITHDEBINFO ON)
    set(CMAKE_INTERPROCEDURAL_OPTIMIZATION_MINSIZEREL ON)
  endif()
endif()

# Calls inside the module's shared library go straight to the module's own
# functions (and may be inlined) instead of through the symbol table: nothing
# replaces a module function from outside.
function(ktran_set_direct_calls target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -fno-semantic-interposition)
  endif()
endfunction()
