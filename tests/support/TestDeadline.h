// Deadlines of the tests that wait for what another thread or process does: a picture on screen,
// a window, a file, a program's end. They only catch a hang, so they are generous: they hold on a
// loaded two-core machine, and they grow by the build's slowdown (TEST_SLOWDOWN, from the
// SANITIZE option: ThreadSanitizer's runs are several times slower, AddressSanitizer's about
// twice). Every such wait polls its condition and returns as soon as it holds, so a long deadline
// costs nothing on a passing run.
#pragma once

#include <chrono>

#ifndef TEST_SLOWDOWN
#define TEST_SLOWDOWN 1
#endif

namespace test_deadline {

inline constexpr int kSlowdown = TEST_SLOWDOWN;

// `seconds` on a normal build, scaled for this one.
constexpr std::chrono::seconds Scaled(int seconds)
{
    return std::chrono::seconds(seconds * kSlowdown);
}
constexpr double ScaledSeconds(double seconds)
{
    return seconds * kSlowdown;
}

// For a picture, or a window, to settle on screen, through a display server and a compositor.
inline constexpr std::chrono::seconds kPicture = Scaled(20);
// For a display server or compositor to start.
inline constexpr std::chrono::seconds kServerStart = Scaled(20);
// For a state another thread of this process reaches.
inline constexpr std::chrono::seconds kState = Scaled(15);
// For a program to end by itself.
inline constexpr double kProgramSeconds = ScaledSeconds(20);

} // namespace test_deadline
