#pragma once

#include "StemFormats.h"

namespace quillon::aax
{

/** What a scanning host says about itself. */
class HostDescription
{
public:
    virtual ~HostDescription() = default;

    /** Whether the host answers stem-format questions at all. */
    virtual bool hasStemFormatFeature() const = 0;
    /** Only asked when the host has the stem-format feature. */
    virtual bool supportsStemFormat (StemFormat) const = 0;
};

} // namespace quillon::aax
