// How many device pixels a point of the default font should take on a display, from what the
// desktop says: the X resource Xft.dpi (what GTK, Qt and Xft programs follow), then GDK_SCALE,
// then the display's physical DPI. The host asks the platform for that scale before it makes
// windows; --scale overrides it.
#pragma once

#include <optional>

class DisplayScale {
public:
    // The DPI that stands for scale 1.
    static constexpr double kBaseDpi = 96;

    // Xft.dpi / 96 from the text of the X resource database (RESOURCE_MANAGER: lines of
    // "name:\tvalue"); nullopt when it names no Xft.dpi or an unusable one.
    static std::optional<double> FromResources(const char* resources);
    // GDK_SCALE: a whole number from 1; nullopt otherwise.
    static std::optional<double> FromGdkScale(const char* value);
    // A measured DPI, rounded to the nearest half and never below 1: screens' reported sizes are
    // rough, and a slightly dense monitor is no reason to grow the text.
    static std::optional<double> FromDpi(double dpi);

    // The first of the three that is known; 1 when none is.
    static double Choose(
        std::optional<double> resources, std::optional<double> gdkScale, std::optional<double> dpi);
};
