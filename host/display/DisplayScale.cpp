/*
 * Turns each desktop hint about text size into an optional scale, and lets Choose take the first
 * one present. The parsers answer nullopt for text or numbers they cannot use, and the scales they
 * do return have passed the same range check.
 */
#include "display/DisplayScale.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Scales beyond these are mistakes, not displays.
constexpr double kMinScale = 0.5;
constexpr double kMaxScale = 8;

std::string trim(const std::string& text)
{
    std::string::size_type first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    std::string::size_type last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::optional<double> checked(double scale)
{
    if (!std::isfinite(scale) || scale < kMinScale || scale > kMaxScale)
        return std::nullopt;
    return scale;
}

} // namespace

std::optional<double> DisplayScale::FromResources(const char* resources)
{
    if (resources == nullptr)
        return std::nullopt;
    std::optional<double> found;
    const char* line = resources;
    while (*line != '\0') {
        const char* end = std::strchr(line, '\n');
        std::string text = end ? std::string(line, size_t(end - line)) : std::string(line);
        // The last line may lack a newline; stepping by its length then lands on the terminating
        // null and ends the loop.
        line = end ? end + 1 : line + text.size();
        std::string::size_type colon = text.find(':');
        if (colon == std::string::npos || trim(text.substr(0, colon)) != "Xft.dpi")
            continue;
        std::string value = trim(text.substr(colon + 1));
        char* rest = nullptr;
        errno = 0;
        // An empty value would also leave rest at the terminating null, hence the separate test
        // for it. "192" gives scale 2, while an unusable later entry clears a good earlier one.
        double dpi = std::strtod(value.c_str(), &rest);
        // The last entry wins, as in the resource database.
        if (!value.empty() && errno == 0 && rest != nullptr && *rest == '\0')
            found = checked(dpi / kBaseDpi);
        else
            found = std::nullopt;
    }
    return found;
}

std::optional<double> DisplayScale::FromGdkScale(const char* value)
{
    // Demanding a leading digit from 1 to 9 shuts out the blanks and signs that strtol would
    // accept, and zero.
    if (value == nullptr || value[0] < '1' || value[0] > '9')
        return std::nullopt;
    char* rest = nullptr;
    errno = 0;
    long scale = std::strtol(value, &rest, 10);
    // Anything after the digits refuses the value, so "1.5" gives nullopt and not 1.
    if (errno != 0 || *rest != '\0')
        return std::nullopt;
    return checked(double(scale));
}

std::optional<double> DisplayScale::FromDpi(double dpi)
{
    if (!std::isfinite(dpi) || dpi <= 0)
        return std::nullopt;
    // 110 DPI gives 2.29 half steps, rounded to 2, so scale 1; 144 DPI gives 3, so 1.5.
    double scale = std::round(dpi / kBaseDpi * 2) / 2;
    return checked(scale < 1 ? 1 : scale);
}

double DisplayScale::Choose(
    std::optional<double> resources, std::optional<double> gdkScale, std::optional<double> dpi)
{
    if (resources)
        return *resources;
    if (gdkScale)
        return *gdkScale;
    return dpi ? *dpi : 1;
}
