// The parts of the ktrandb module, each defined in its own file.
#ifndef KTRANDB_PY_BINDINGS_H
#define KTRANDB_PY_BINDINGS_H

#include <pybind11/pybind11.h>

void BindRecord(pybind11::module_& module);
void BindDatabase(pybind11::module_& module);
void BindPair(pybind11::module_& module);
void BindDedupe(pybind11::module_& module);
void BindDiff(pybind11::module_& module);
void BindRead(pybind11::module_& module);
void BindWrite(pybind11::module_& module);
void BindPartition(pybind11::module_& module);

#endif
