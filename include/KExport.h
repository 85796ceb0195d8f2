// Marks what the module's shared library exports.
//
// The library is built with hidden visibility: only declarations marked
// KTRANDB_EXPORT (the database and record classes, the factories, the
// utility library, the recurring base class and the class-library stand-in
// that callers use) are in its dynamic symbol table. Everything else stays
// private to the library, however it is declared inside it.
#ifndef KTRAN_KEXPORT_H
#define KTRAN_KEXPORT_H

#if !defined(KTRANDB_EXPORT)
#if defined(__GNUC__) || defined(__clang__)
#define KTRANDB_EXPORT __attribute__((visibility("default")))
#else
#define KTRANDB_EXPORT
#endif
#endif

#endif
