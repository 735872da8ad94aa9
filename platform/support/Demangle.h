// Class names as declared in the source, for archives and labels.
#pragma once

#include <string>
#include <typeinfo>

// "OrrenKorve", "Outer::Inner", "ns::Name<int>"; the raw name when it does not demangle.
std::string demangled_name(const std::type_info& type);
