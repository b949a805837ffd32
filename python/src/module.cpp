// zuzuviz._core: the toolbox and the tool's codecs over numpy arrays.  The
// package's Python modules give it its public face.
#include "bindings.h"

PYBIND11_MODULE(_core, module) {
    module.doc() = "The zuzuviz toolbox and codecs over numpy arrays (use the zuzuviz package)";
    // The project's one version, as the build that made the module had it.
    module.attr("__version__") = ZUZUVIZ_PACKAGE_VERSION;
    zuzuviz::python::RegisterTone(module);
    zuzuviz::python::RegisterFiles(module);
    zuzuviz::python::RegisterFileWork(module);
}
