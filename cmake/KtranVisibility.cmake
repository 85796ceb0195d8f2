# What the module's shared library exports: its public API and nothing else.
#
# The module's code and the host stand-ins built into it are compiled with
# hidden visibility, so that only what the public headers mark
# KTRANDB_EXPORT (include/KExport.h) is in the library's dynamic symbol
# table. Besides keeping the internals out of callers' reach, this lets the
# compiler and the link-time optimiser treat every internal function as
# local to the library. tests/package/CheckExports.cmake checks the result.
include_guard(GLOBAL)

# For each object library whose code goes into the shared library. Inline
# functions stay hidden too: every caller that uses one compiles its own
# copy.
function(ktran_set_hidden_visibility target)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# For the shared library. The C++ runtime's headers give namespace std (and
# __gnu_cxx) default visibility, so the templates of those namespaces that
# the library instantiates for its own use (containers, strings, random
# engines; weak definitions, most visible without optimisation) would be
# exported too, and could bind a caller's instantiations to the library's
# copies, built with the library's flags. A version script keeps them local;
# it matches the mangled names of std and __gnu_cxx entities only, which no
# name of the module's API can start with.
function(ktran_keep_runtime_templates_local target)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" OR APPLE OR WIN32)
    return()
  endif()
  set(_script ${CMAKE_CURRENT_BINARY_DIR}/${target}-local.map)
  file(CONFIGURE OUTPUT ${_script} CONTENT [[
{
  local:
    _ZNSt*; _ZNKSt*; _ZSt*;
    _ZNSa*; _ZNKSa*; _ZNSb*; _ZNKSb*; _ZNSs*; _ZNKSs*;
    _ZNSi*; _ZNKSi*; _ZNSo*; _ZNKSo*; _ZNSd*; _ZNKSd*;
    _ZTISt*; _ZTSSt*; _ZTVSt*; _ZTTSt*;
    _ZZNSt*; _ZZNKSt*; _ZGVZNSt*; _ZGVZNKSt*; _ZGVNSt*;
    _ZN9__gnu_cxx*; _ZNK9__gnu_cxx*; _ZZN9__gnu_cxx*; _ZZNK9__gnu_cxx*;
    _ZGVZN9__gnu_cxx*; _ZGVZNK9__gnu_cxx*;
};
]])
  target_link_options(${target} PRIVATE "LINKER:--version-script=${_script}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${_script})
endfunction()
