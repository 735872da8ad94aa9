// Uniform pseudo-random doubles from the process-wide rand() generator that srand() seeds.
#pragma once

// low + (r / 32767.0) * (high - low) for r uniform over 0..32767: both ends are reachable.
double random_between(double low, double high);
