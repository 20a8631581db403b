/*
 * Provides a small value type for arithmetic on four floats at once, with the instruction set
 * chosen at compile time. Both variants offer the same loads, stores, operators and lane shuffles,
 * so calling code needs no conditionals of its own. Values go in through load, fill, of or
 * loadPairTwice, pass through operators that return new values, and leave through the stores or
 * the lane readers.
 */
#pragma once

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 /* Defined as 1 or 0 in either case, so it must be tested with #if, not #ifdef. */
 #define KT40_QUAD_SSE 1
#else
 #define KT40_QUAD_SSE 0
#endif

/**
    Four float lanes: one SSE register where there is one, plain floats
    elsewhere. Every operation is the lane-wise IEEE operation, so a lane
    rounds exactly as the same scalar code would.
*/
struct Quad
{
#if KT40_QUAD_SSE
    /* This member gives Quad the 16-byte alignment of the register type; the plain array below
       needs only that of a float. */
    __m128 v;

    /* The unaligned load accepts any float address, as store does, at the price of no alignment
       check. */
    static Quad load (const float* p) noexcept           { return { _mm_loadu_ps (p) }; }
    static Quad fill (float x) noexcept                  { return { _mm_set1_ps (x) }; }
    /* setr keeps the argument order, so a lands in lane 0 and matches p[0] of load. */
    static Quad of (float a, float b, float c, float d) noexcept { return { _mm_setr_ps (a, b, c, d) }; }
    /** (p[0], p[1], p[0], p[1]) */
    static Quad loadPairTwice (const float* p) noexcept  { return { _mm_castpd_ps (_mm_load1_pd (reinterpret_cast<const double*> (p))) }; }
    void store (float* p) const noexcept                 { _mm_storeu_ps (p, v); }
    /** Stores lanes 0 and 1. */
    void storePair (float* p) const noexcept             { _mm_storel_pi (reinterpret_cast<__m64*> (p), v); }
    float lane0() const noexcept                         { return _mm_cvtss_f32 (v); }
    /* The scalar read sees the lowest lane alone, so lane 1 is first copied there. */
    float lane1() const noexcept                         { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1))); }

    friend Quad operator+ (Quad a, Quad b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
    friend Quad operator- (Quad a, Quad b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
    friend Quad operator* (Quad a, Quad b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }

    /** Lanes 0 and 1 of a, lanes 2 and 3 of b. */
    static Quad lowOfAHighOfB (Quad a, Quad b) noexcept  { return { _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (3, 2, 1, 0)) }; }
    /** (a2, a3, a2, a3) */
    static Quad highTwice (Quad a) noexcept              { return { _mm_movehl_ps (a.v, a.v) }; }
#else
    float v[4];

    static Quad load (const float* p) noexcept           { return { { p[0], p[1], p[2], p[3] } }; }
    static Quad fill (float x) noexcept                  { return { { x, x, x, x } }; }
    static Quad of (float a, float b, float c, float d) noexcept { return { { a, b, c, d } }; }
    /* Reads two floats, not four, so p may point at the last pair of an array. */
    static Quad loadPairTwice (const float* p) noexcept  { return { { p[0], p[1], p[0], p[1] } }; }
    void store (float* p) const noexcept                 { for (int i = 0; i < 4; ++i) p[i] = v[i]; }
    void storePair (float* p) const noexcept             { p[0] = v[0]; p[1] = v[1]; }
    float lane0() const noexcept                         { return v[0]; }
    float lane1() const noexcept                         { return v[1]; }

    /* op gets a's lane first, which matters for the subtraction. */
    template <typename Op>
    static Quad zip (Quad a, Quad b, Op op) noexcept     { return { { op (a.v[0], b.v[0]), op (a.v[1], b.v[1]), op (a.v[2], b.v[2]), op (a.v[3], b.v[3]) } }; }
    friend Quad operator+ (Quad a, Quad b) noexcept { return zip (a, b, [] (float x, float y) { return x + y; }); }
    friend Quad operator- (Quad a, Quad b) noexcept { return zip (a, b, [] (float x, float y) { return x - y; }); }
    friend Quad operator* (Quad a, Quad b) noexcept { return zip (a, b, [] (float x, float y) { return x * y; }); }

    /* From (1, 2, 3, 4) and (5, 6, 7, 8) this makes (1, 2, 7, 8). */
    static Quad lowOfAHighOfB (Quad a, Quad b) noexcept  { return { { a.v[0], a.v[1], b.v[2], b.v[3] } }; }
    /* (1, 2, 3, 4) becomes (3, 4, 3, 4). */
    static Quad highTwice (Quad a) noexcept              { return { { a.v[2], a.v[3], a.v[2], a.v[3] } }; }
#endif
};
