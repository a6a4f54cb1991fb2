/*
 * Builds the name table by running the six add functions in turn inside a static's initializer, so
 * every call returns the same map.
 */
#include "interpreter/function_map.h"

namespace voxmere::interpreter {

const FunctionMap& functionMap() {
    static const FunctionMap table = [] {
        FunctionMap functions;
        addKeyFunctions(functions);
        addMouseFunctions(functions);
        addTextFunctions(functions);
        addModeFunctions(functions);
        addGuideFunctions(functions);
        addUtilityFunctions(functions);
        return functions;
    }();
    return table;
}

}  // namespace voxmere::interpreter
