/*
 * Turns a type's mangled name into its source form with the C++ ABI's demangler.
 */
#include "support/Demangle.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

std::string demangled_name(const std::type_info& type)
{
    int status = 0;
    // The demangler allocates with malloc, hence free.
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    if (status != 0 || !name)
        return type.name();
    return name.get();
}
