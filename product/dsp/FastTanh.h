#pragma once

namespace fastmath
{
    /** data[k] = tanh (drive x data[k]) for count values, the product taken in single
        precision as tanhf's argument would be. Within 1 ulp of the correctly rounded
        result for every float (NaN stays NaN); vectorised, no errno, no allocation. */
    void tanhInPlace (float* data, int count, float drive) noexcept;

    /** tanhInPlace on the path that machines without AVX2 take; the same results. */
    void tanhInPlaceWithoutAvx2 (float* data, int count, float drive) noexcept;
}
