#pragma once

#include "EffectDescription.h"
#include "HostDescription.h"

#include <cstdint>
#include <string>

namespace quillon::aax
{

/** The host's side of a module scan: it hands out descriptors and takes the effects. */
class EffectCollection
{
public:
    virtual ~EffectCollection() = default;

    /** nullptr when the host describes nothing about itself. */
    virtual const HostDescription* getHostDescription() const = 0;
    /** A new, empty descriptor owned by the collection; nullptr when the host gives none. */
    virtual EffectDescription* newDescriptor() = 0;
    virtual void addEffect (const std::string& identifier, EffectDescription*) = 0;
    virtual void setManufacturerName (const std::string&) = 0;
    virtual void addPackageName (const std::string&) = 0;
    virtual void setPackageVersion (std::uint32_t) = 0;
};

/** Describes the effect to a scanning host: names, category, every channel
    configuration the processor accepts and the module's package. Builds one
    temporary processor. Returns Result::nullObject, and adds nothing, when
    the host gives no descriptor. */
std::int32_t describeEffect (EffectCollection&);

} // namespace quillon::aax
