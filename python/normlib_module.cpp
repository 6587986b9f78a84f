// The Python module normlib: fnorm as a NumPy ufunc over the core's FNORM.
//
// One inner loop, float64 to float64; NumPy's own type resolution casts any
// other input (and refuses what it cannot cast safely), broadcasts and
// writes into out=. NumPy clears the thread's floating-point flags before
// the loop and reads them after it, so the flags FNORM raises (invalid for
// a NaN, overflow, underflow) reach NumPy's error state as its own ufuncs'
// flags do. The loop reads and changes no control word: it runs under the
// calling thread's MXCSR, like Normlib.dll.
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#include <numpy/ndarraytypes.h>
#include <numpy/ufuncobject.h>

#include <cstring>

#include "core/dispatch/cpu_features.h"
#include "core/utrapeze.h"
#include "python/docstrings.h"

namespace {

using normlib_python::kFnormDoc;
using normlib_python::kModuleDoc;

// FNORM of each element. NumPy itself lets go of the interpreter lock only
// for loops of more than a few hundred elements, and one element can cost
// milliseconds, so the loop lets go of it for every call in which this
// thread holds it: other Python threads, fnorm's included, run meanwhile.
// The loop touches no Python object.
void fnorm_loop(char **args, const npy_intp *dimensions, const npy_intp *steps, void *) {
  const npy_intp count = dimensions[0];
  const char *in = args[0];
  char *out = args[1];
  PyThreadState *saved = PyGILState_Check() ? PyEval_SaveThread() : nullptr;
  for (npy_intp i = 0; i < count; ++i) {
    double q;
    std::memcpy(&q, in, sizeof q);
    const double p = FNORM(q);
    std::memcpy(out, &p, sizeof p);
    in += steps[0];
    out += steps[1];
  }
  if (saved != nullptr) {
    PyEval_RestoreThread(saved);
  }
}

// The ufunc's loop table: NumPy keeps these pointers for the life of the
// process, so they are static and (as its interface asks) not const.
PyUFuncGenericFunction fnorm_loops[] = {fnorm_loop};
void *fnorm_loop_data[] = {nullptr};
char fnorm_types[] = {NPY_DOUBLE, NPY_DOUBLE};

PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT, "normlib", kModuleDoc, -1, nullptr, nullptr, nullptr, nullptr, nullptr,
};

PyObject *create_module() {
  PyObject *module = PyModule_Create(&module_definition);
  if (module == nullptr) {
    return nullptr;
  }
  PyObject *ufunc = PyUFunc_FromFuncAndData(fnorm_loops, fnorm_loop_data, fnorm_types, 1, 1, 1,
                                            PyUFunc_None, "fnorm", kFnormDoc, 0);
  if (ufunc == nullptr || PyModule_AddObject(module, "fnorm", ufunc) < 0) {
    Py_XDECREF(ufunc);
    Py_DECREF(module);
    return nullptr;
  }
  if (PyModule_AddStringConstant(module, "__version__", NORMLIB_PYTHON_VERSION) < 0) {
    Py_DECREF(module);
    return nullptr;
  }
  return module;
}

} // namespace

PyMODINIT_FUNC PyInit_normlib() {
  import_array();
  import_umath();
  // Which walk paths the CPU runs, found once at import so that fnorm only
  // reads it.
  utrapeze::detect_cpu_walk_paths();
  return create_module();
}
