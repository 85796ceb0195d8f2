// Exceptions of the host class library. They are thrown and caught as
// pointers and released with Delete():
//
//   try { ... } catch (CMemoryException* e) { e->Delete(); ... }
#ifndef KTRAN_AFXEXCEPT_H
#define KTRAN_AFXEXCEPT_H

#include "KExport.h"

class KTRANDB_EXPORT CException {
public:
    CException();
    virtual ~CException();
    // Releases the exception object.
    void Delete();

    CException(const CException&) = delete;
    CException& operator=(const CException&) = delete;
};

class KTRANDB_EXPORT CMemoryException : public CException {
public:
    CMemoryException();
    ~CMemoryException() override;
};

[[noreturn]] KTRANDB_EXPORT void AfxThrowMemoryException();
[[noreturn]] KTRANDB_EXPORT void AfxThrowException();

#endif
