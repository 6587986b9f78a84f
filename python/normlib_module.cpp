// The extension module normlib._normlib, which the package normlib
// re-exports: fnorm as a NumPy ufunc over the core's FNORM.
//
// One inner loop, float64 to float64; NumPy's own type resolution casts any
// other input (and refuses what it cannot cast safely), broadcasts and
// writes into out=. NumPy clears the thread's floating-point flags before
// the loop and reads them after it, so the flags FNORM raises (invalid for
// a NaN, overflow, underflow) reach NumPy's error state as its own ufuncs'
// flags do. The loop reads and changes no control word: it runs under the
// calling thread's MXCSR, like Normlib.dll; the pool's threads take that
// MXCSR for their chunks and hand their flags back (fnorm_threads.h).
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#include <numpy/ndarraytypes.h>
#include <numpy/ufuncobject.h>

#include <cstdio>
#include <cstdlib>

#include "core/dispatch/cpu_features.h"
#include "core/dispatch/walk.h"
#include "core/dispatch/walk_path_cap.h"
#include "python/docstrings.h"
#include "python/fnorm_threads.h"

namespace {

using normlib_python::kFnormDoc;
using normlib_python::kGetNumThreadsDoc;
using normlib_python::kModuleDoc;
using normlib_python::kSetNumThreadsDoc;

// Whether Ctrl-C was pressed since the call began: asked between chunks
// with the interpreter lock taken for the moment. The interrupt is left
// pending, so that the interpreter raises KeyboardInterrupt as soon as the
// ufunc returns, as it does for a Ctrl-C during any other call.
bool interrupted() {
  const PyGILState_STATE state = PyGILState_Ensure();
  const bool interrupt = PyOS_InterruptOccurred() != 0;
  if (interrupt) {
    PyErr_SetInterrupt();
  }
  PyGILState_Release(state);
  return interrupt;
}

// FNORM of each element, over the threads set_num_threads chose
// (fnorm_threads.h). NumPy itself lets go of the interpreter lock only for
// loops of more than a few hundred elements, and one element can cost
// milliseconds, so the loop lets go of it for every call in which this
// thread holds it: other Python threads, fnorm's included, run meanwhile.
// The loop touches no Python object. An interrupted call leaves the rest of
// its output unwritten.
void fnorm_loop(char **args, const npy_intp *dimensions, const npy_intp *steps, void *) {
  const normlib_python::StridedCall call{args[0], steps[0], args[1], steps[1], dimensions[0]};
  PyThreadState *saved = PyGILState_Check() ? PyEval_SaveThread() : nullptr;
  (void)normlib_python::fnorm_strided(call, interrupted);
  if (saved != nullptr) {
    PyEval_RestoreThread(saved);
  }
}

PyObject *set_num_threads(PyObject *, PyObject *argument) {
  const long threads = PyLong_AsLong(argument);
  if (threads == -1 && PyErr_Occurred() != nullptr) {
    return nullptr;
  }
  if (threads < 1 || threads > 1024) {
    PyErr_Format(PyExc_ValueError, "set_num_threads: %ld threads; 1 to 1024 are allowed", threads);
    return nullptr;
  }
  normlib_python::set_thread_count(static_cast<unsigned>(threads));
  Py_RETURN_NONE;
}

PyObject *get_num_threads(PyObject *, PyObject *) {
  return PyLong_FromUnsignedLong(normlib_python::thread_count());
}

PyMethodDef module_methods[] = {
    {"set_num_threads", set_num_threads, METH_O, kSetNumThreadsDoc},
    {"get_num_threads", get_num_threads, METH_NOARGS, kGetNumThreadsDoc},
    {nullptr, nullptr, 0, nullptr},
};

// NORMLIB_NUM_THREADS and NORMLIB_MAX_PATH, read once at import; a value
// that is not a count or a path's name is ignored and said so on standard
// error, once.
void read_environment() {
  if (const char *text = std::getenv("NORMLIB_NUM_THREADS"); text != nullptr) {
    char *end = nullptr;
    const long threads = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && threads >= 1 && threads <= 1024) {
      normlib_python::set_thread_count(static_cast<unsigned>(threads));
    } else {
      std::fprintf(stderr, "normlib: NORMLIB_NUM_THREADS=%s is not a count of 1 to 1024; ignored\n",
                   text);
    }
  }
  if (const char *name = std::getenv("NORMLIB_MAX_PATH");
      name != nullptr && !utrapeze::cap_walk_paths_at(name)) {
    std::fprintf(stderr, "normlib: NORMLIB_MAX_PATH=%s names no walk path (", name);
    for (int p = 0; p < utrapeze::kShippedWalkPathCount; ++p) {
      std::fprintf(stderr, "%s%s", p == 0 ? "" : ", ", utrapeze::kWalkPathNames[p]);
    }
    std::fprintf(stderr, "); ignored\n");
  }
}

// The ufunc's loop table: NumPy keeps these pointers for the life of the
// process, so they are static and (as its interface asks) not const.
PyUFuncGenericFunction fnorm_loops[] = {fnorm_loop};
void *fnorm_loop_data[] = {nullptr};
char fnorm_types[] = {NPY_DOUBLE, NPY_DOUBLE};

PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT,
    "normlib",
    kModuleDoc,
    -1,
    module_methods,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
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
  // The path the walk takes for q < 0 under the importing thread's MXCSR
  // (Python's: round to nearest, every exception masked).
  const char *path = utrapeze::walk_path_name(utrapeze::preferred_walk_path());
  if (PyModule_AddStringConstant(module, "__version__", NORMLIB_PYTHON_VERSION) < 0 ||
      PyModule_AddStringConstant(module, "walk_path", path) < 0) {
    Py_DECREF(module);
    return nullptr;
  }
  return module;
}

} // namespace

PyMODINIT_FUNC PyInit__normlib() {
  import_array();
  import_umath();
  // Which walk paths the CPU runs, found once at import so that fnorm only
  // reads it, and the cap and thread count the environment sets.
  utrapeze::detect_cpu_walk_paths();
  read_environment();
  return create_module();
}
