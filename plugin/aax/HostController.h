#pragma once

#include "StemFormats.h"

#include <string>

namespace quillon::aax
{

/** The host's side of one plug-in instance. */
class HostController
{
public:
    virtual ~HostController() = default;

    virtual double getSampleRate() const = 0;
    virtual StemFormat getInputStemFormat() const = 0;
    virtual StemFormat getOutputStemFormat() const = 0;

    /** The plug-in reports its delay in samples. */
    virtual void setSignalLatency (int samples) = 0;
    /** The plug-in set a parameter's value on the host's side (a state restore, an editor move). */
    virtual void parameterValueSet (const std::string& parameterId, double normalisedValue) = 0;
    /** An editor gesture on a parameter starts or ends; the host records automation in between. */
    virtual void touchParameter (const std::string& parameterId) = 0;
    virtual void releaseParameter (const std::string& parameterId) = 0;
};

} // namespace quillon::aax
