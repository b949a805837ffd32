// zuzuviz._core: the toolbox and the tool's codecs over numpy arrays.  The
// package's Python modules give it its public face.
#include "bindings.h"

PYBIND11_MODULE(_core, module) {
    module.doc() = "The zuzuviz toolbox and codecs over numpy arrays (use the zuzuviz package)";
    zuzuviz::python::RegisterTone(module);
    zuzuviz::python::RegisterFiles(module);
}
