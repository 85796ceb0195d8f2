# Checks the dynamic symbol table of the module's shared library: every
# symbol it defines must belong to the public API (the classes and functions
# the public headers mark KTRANDB_EXPORT), and the API callers need must be
# there. Run with -DKTRAN_LIBRARY=<libktrandb.so> -DKTRAN_NM=<nm>.
#
# The allow-list is by class and by family of names, so that a new member
# function of an exported class or a new kvUtil function needs no change
# here, while any internal helper (the match index, sort keys, record-value
# helpers, the small-block pool, hash and calendar helpers, the module's
# load entry point) that leaks out fails the test.

if(NOT KTRAN_LIBRARY OR NOT EXISTS "${KTRAN_LIBRARY}")
  message(FATAL_ERROR "no library to check: '${KTRAN_LIBRARY}'")
endif()

execute_process(COMMAND "${KTRAN_NM}" -D --defined-only -C "${KTRAN_LIBRARY}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${KTRAN_NM} failed on ${KTRAN_LIBRARY}:\n${err}")
endif()

# Classes exported whole: members (private ones included, since the class
# is), and the class's vtable and type information (the exceptions are
# thrown as pointers, so their pointer type information too).
set(_classes
  CKTranDB CKTranRec CKRecurring
  CString CPtrList CPtrArray CMapStringToPtr CMapPtrToPtr
  COleDateTime COleDateTimeSpan CException CMemoryException CDynLinkLibrary)
list(JOIN _classes "|" _class)

set(_allowed
  "^(${_class})::"
  "^(vtable|VTT|typeinfo|typeinfo name) for (${_class})\\*?$"
  "^(virtual |non-virtual )?thunk to (${_class})::"
  # KTranDB.h: the factories.
  "^(Alloc|Free)CKTranDB\\("
  # kvUtil.h: values, strings, blocks, ids, stripping, text forms, the
  # last-error store, the logging hook.
  "^(Alloc|Free)K(Field|est[A-Z][a-z]+)\\("
  "^GetKestBinarySize\\("
  "^GenerateUniqueString\\("
  "^StripChars\\("
  "^kv[A-Za-z]+\\("
  "^GetDateTime[A-Za-z]*FormatString\\("
  "^(Get|Set)LastKestError\\("
  "^(g_bEnableLog|g_pfnLog)$"
  # afx*.h: the allocator, its fault control, exceptions, dates, module
  # registration, and the CString operators declared outside the class.
  "^Afx(AllocMemory|FreeMemory|PoolBytesInUse|ReleasePoint|Fault[A-Za-z]*|Throw[A-Za-z]*|DateToMoment)\\("
  "^Afx(Init|Term)ExtensionModule\\("
  "^AfxGetDynLinkLibraryCount\\("
  "^operator(==|!=|\\+)\\((CString const&|char const\\*), (CString const&|char const\\*)\\)$"
  # Under AddressSanitizer: the one-definition indicators of the exported
  # globals.
  "^__odr_asan[._](g_bEnableLog|g_pfnLog)$")

# Made by instrumentation, not by the module's code, so neither API nor
# internal: under clang's UndefinedBehaviorSanitizer, the type information
# of function types, for its checks of indirect calls; under gcc --coverage,
# what the coverage runtime linked into the library exports so that the
# counters of every library in a process are written out together.
set(_instrumentation
  "^typeinfo (name )?for .*\\)$"
  "^__gcov_[A-Za-z_]+$"
  "^mangle_path$")

# Names of the module's internals; none may appear whatever the allow-list
# says. Checked on the name only, not on the parameter types (an exported
# class's private member may well take an internal type).
set(_internal
  "CKMatchIndex" "^KRec::" "^afxpool::" "SmallBlock" "^KStrEqual" "^KGetSort"
  "^KExchangeSortOrder" "^KSortedNodeOf" "^KFieldTypeText" "^KTranModuleMain"
  "^KAfxAllocator" "^CMatchField" "^CKSortFields" "^Hash(String|Pointer)"
  "^(IsLeapYear|DaysInMonth|DayFromDate|DateFromDay)$")

# Must be there: what a caller needs to link and to catch the module's
# exceptions.
set(_required
  "AllocCKTranDB(CKTranDB*&, unsigned long, int)"
  "FreeCKTranDB(CKTranDB*&)"
  "vtable for CKTranDB"
  "typeinfo for CKTranRec"
  "typeinfo for CException"
  "typeinfo for CMemoryException"
  "typeinfo for CMemoryException*"
  "typeinfo for CKRecurring"
  "GetLastKestError()"
  "SetLastKestError(unsigned int)"
  "g_pfnLog"
  "g_bEnableLog"
  "AfxFaultArm(long, AFX_FAULT)"
  "AfxFaultDisarm()"
  "AfxAllocMemory(unsigned long)"
  "CString::Format(char const*, ...)"
  "CMapStringToPtr::SetAt(char const*, void*)")

string(REPLACE "\n" ";" _lines "${out}")
set(_names "")
set(_unexpected "")
foreach(_line IN LISTS _lines)
  # "<address> <type> <name>"; the name may hold spaces. A lower-case type
  # is a local symbol (such as the section bounds the linker defines for
  # coverage instrumentation), which no other object can bind to; u (unique
  # global) and i (indirect function) are exports.
  if(NOT _line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) (.+)$")
    continue()
  endif()
  set(_type "${CMAKE_MATCH_1}")
  set(_name "${CMAKE_MATCH_2}")
  if(_type MATCHES "^[a-z]$" AND NOT _type MATCHES "^[ui]$")
    continue()
  endif()
  list(APPEND _names "${_name}")
  set(_made FALSE)
  foreach(_pattern IN LISTS _instrumentation)
    if(_name MATCHES "${_pattern}")
      set(_made TRUE)
      break()
    endif()
  endforeach()
  if(_made)
    continue()
  endif()
  set(_ok FALSE)
  foreach(_pattern IN LISTS _allowed)
    if(_name MATCHES "${_pattern}")
      set(_ok TRUE)
      break()
    endif()
  endforeach()
  string(REGEX REPLACE "\\(.*" "" _bare "${_name}")
  foreach(_pattern IN LISTS _internal)
    if(_bare MATCHES "${_pattern}")
      set(_ok FALSE)
      break()
    endif()
  endforeach()
  if(NOT _ok)
    string(APPEND _unexpected "  ${_name}\n")
  endif()
endforeach()

list(LENGTH _names _count)
if(_count EQUAL 0)
  message(FATAL_ERROR "no defined dynamic symbols read from ${KTRAN_LIBRARY}:\n${out}")
endif()

set(_missing "")
foreach(_name IN LISTS _required)
  list(FIND _names "${_name}" _at)
  if(_at EQUAL -1)
    string(APPEND _missing "  ${_name}\n")
  endif()
endforeach()

if(_unexpected OR _missing)
  set(_report "")
  if(_unexpected)
    string(APPEND _report "exported but not public API:\n${_unexpected}")
  endif()
  if(_missing)
    string(APPEND _report "public API not exported:\n${_missing}")
  endif()
  message(FATAL_ERROR "${KTRAN_LIBRARY}:\n${_report}")
endif()
message(STATUS "${_count} exported symbols, all public API")
