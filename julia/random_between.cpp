#include "julia/random_between.h"

#include <cstdlib>

// glibc's rand() returns 31 bits. Its generator is an additive lagged Fibonacci one, whose
// low-order bits are the weakest (the lowest is a plain linear recurrence), so the top 15 bits
// make r: every value of 0..32767 stands for exactly 2^16 outputs, so r stays uniform.
static_assert(RAND_MAX == 2147483647, "random_between expects 31-bit rand()");

double random_between(double low, double high)
{
    int r = rand() >> 16;
    return low + (r / 32767.0) * (high - low);
}
