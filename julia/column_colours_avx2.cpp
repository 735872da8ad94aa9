// The AVX2 column kernel. Built for AVX2 function by function (the rest of the program is not),
// and only called when the processor has it.
//
// A group of kLanes consecutive points of the column iterates together, kVectors vectors of four
// doubles, so that several independent chains of multiplies are in flight. Every lane computes
// exactly the reference's expressions: |z|^2 as zi*zi + zr*zr, the new real part as
// (zr*zr - zi*zi) + cr and the new imaginary part as (2*zr)*zi + ci (2*zr written zr + zr, which
// is the same double). A lane that escapes keeps its step count, its last two |z|^2 and goes on
// computing values nobody reads; a lane that never escapes (NaN included: the comparison is false
// for it) runs all 256 steps. The group stops when every lane has escaped.
#include "julia/column_colours.h"

#include <cstring>
#include <immintrin.h>

namespace {

constexpr int kVectors = 2;
constexpr int kLanes = 4 * kVectors;

struct GroupState {
    __m256d prev[kVectors];
    __m256d cur[kVectors];
    __m256d k[kVectors]; // steps taken, as doubles (256 for points in the set)
};

__attribute__((target("avx2"), always_inline)) inline void iterate_group(
    double x, const double* ys, double cr, double ci, GroupState& s)
{
    const __m256d bailout = _mm256_set1_pd(kBailout);
    const __m256d vcr = _mm256_set1_pd(cr);
    const __m256d vci = _mm256_set1_pd(ci);
    __m256d zr[kVectors], zi[kVectors], last[kVectors], active[kVectors];
    for (int v = 0; v < kVectors; v++) {
        zr[v] = _mm256_set1_pd(x);
        zi[v] = _mm256_loadu_pd(ys + 4 * v);
        // |z|^2 before the first step; it is also the reference's `prev` for a point that escapes
        // at once.
        last[v] = _mm256_add_pd(_mm256_mul_pd(zi[v], zi[v]), _mm256_mul_pd(zr[v], zr[v]));
        active[v] = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
        s.k[v] = _mm256_set1_pd(kMaxSteps);
        s.prev[v] = last[v];
        s.cur[v] = last[v];
    }
    for (int step = 0; step < kMaxSteps; step++) {
        __m256d zr2[kVectors], zi2[kVectors], cur[kVectors], escaped[kVectors];
        __m256d any = _mm256_setzero_pd();
        for (int v = 0; v < kVectors; v++) {
            zr2[v] = _mm256_mul_pd(zr[v], zr[v]);
            zi2[v] = _mm256_mul_pd(zi[v], zi[v]);
            cur[v] = _mm256_add_pd(zi2[v], zr2[v]);
            escaped[v] = _mm256_and_pd(_mm256_cmp_pd(cur[v], bailout, _CMP_GT_OQ), active[v]);
            any = _mm256_or_pd(any, escaped[v]);
        }
        if (_mm256_movemask_pd(any)) {
            const __m256d here = _mm256_set1_pd(step);
            __m256d still = _mm256_setzero_pd();
            for (int v = 0; v < kVectors; v++) {
                s.cur[v] = _mm256_blendv_pd(s.cur[v], cur[v], escaped[v]);
                s.prev[v] = _mm256_blendv_pd(s.prev[v], last[v], escaped[v]);
                s.k[v] = _mm256_blendv_pd(s.k[v], here, escaped[v]);
                active[v] = _mm256_andnot_pd(escaped[v], active[v]);
                still = _mm256_or_pd(still, active[v]);
            }
            if (!_mm256_movemask_pd(still))
                return;
        }
        for (int v = 0; v < kVectors; v++) {
            last[v] = cur[v];
            __m256d nextR = _mm256_add_pd(_mm256_sub_pd(zr2[v], zi2[v]), vcr);
            __m256d nextI = _mm256_add_pd(_mm256_mul_pd(_mm256_add_pd(zr[v], zr[v]), zi[v]), vci);
            zr[v] = nextR;
            zi[v] = nextI;
        }
    }
    // Lanes that took every step end with both values the |z|^2 of the last step.
    for (int v = 0; v < kVectors; v++) {
        s.cur[v] = _mm256_blendv_pd(s.cur[v], last[v], active[v]);
        s.prev[v] = _mm256_blendv_pd(s.prev[v], last[v], active[v]);
    }
}

// Four colours, packed red | green << 8 (blue and alpha 0) as rgb_color lays them out.
__attribute__((target("avx2"), always_inline)) inline __m128i group_colours(
    __m256d prev, __m256d cur, __m256d k)
{
    __m256d s1 = _mm256_sqrt_pd(prev);
    __m256d s2 = _mm256_sqrt_pd(cur);
    __m256d f
        = _mm256_div_pd(_mm256_sub_pd(_mm256_set1_pd(kEscapeRadius), s1), _mm256_sub_pd(s2, s1));
    __m256d scaled = _mm256_mul_pd(_mm256_add_pd(k, f), _mm256_set1_pd(kColourScale));
    // Points in the set are black: 0 converts to red 0, green 0.
    __m256d inSet = _mm256_cmp_pd(k, _mm256_set1_pd(kMaxSteps), _CMP_EQ_OQ);
    scaled = _mm256_blendv_pd(scaled, _mm256_setzero_pd(), inSet);
    // Out of range and NaN convert to INT32_MIN, as truncate_to_int32 does.
    __m128i n = _mm256_cvttpd_epi32(scaled);
    __m128i red = _mm_and_si128(n, _mm_set1_epi32(255));
    __m128i green = _mm_srli_epi32(_mm_mullo_epi32(red, red), 8);
    return _mm_or_si128(red, _mm_slli_epi32(green, 8));
}

__attribute__((target("avx2"), always_inline)) inline void store_colours(
    const GroupState& s, rgb_color* out)
{
    static_assert(sizeof(rgb_color) == 4);
    for (int v = 0; v < kVectors; v++)
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(out + 4 * v), group_colours(s.prev[v], s.cur[v], s.k[v]));
}

__attribute__((target("avx2"), always_inline)) inline void store_states(
    const GroupState& s, EscapeState* out)
{
    alignas(32) double prev[4], cur[4], k[4];
    for (int v = 0; v < kVectors; v++) {
        _mm256_store_pd(prev, s.prev[v]);
        _mm256_store_pd(cur, s.cur[v]);
        _mm256_store_pd(k, s.k[v]);
        for (int l = 0; l < 4; l++)
            out[4 * v + l] = EscapeState { int32(k[l]), prev[l], cur[l] };
    }
}

// Runs the groups of a column; the last, partial group is padded with copies of its last point.
template <typename Out, void (*Store)(const GroupState&, Out*)>
__attribute__((target("avx2"), always_inline)) inline void run_column(
    double x, const double* ys, int32 count, double cr, double ci, Out* out)
{
    GroupState s;
    int32 j = 0;
    for (; j + kLanes <= count; j += kLanes) {
        iterate_group(x, ys + j, cr, ci, s);
        Store(s, out + j);
    }
    if (j < count) {
        int32 rest = count - j;
        double pad[kLanes];
        for (int32 l = 0; l < kLanes; l++)
            pad[l] = ys[j + (l < rest ? l : rest - 1)];
        Out tail[kLanes];
        iterate_group(x, pad, cr, ci, s);
        Store(s, tail);
        std::memcpy(static_cast<void*>(out + j), tail, sizeof(Out) * rest);
    }
}

} // namespace

__attribute__((target("avx2"))) void column_colours_avx2(
    double x, const double* ys, int32 count, double cr, double ci, rgb_color* out)
{
    run_column<rgb_color, store_colours>(x, ys, count, cr, ci, out);
}

__attribute__((target("avx2"))) void column_states_avx2(
    double x, const double* ys, int32 count, double cr, double ci, EscapeState* out)
{
    run_column<EscapeState, store_states>(x, ys, count, cr, ci, out);
}
