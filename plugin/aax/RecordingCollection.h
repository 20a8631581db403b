/*
 * Stores what describeEffect reports so that it can be read afterwards, and can stand in for a
 * host that refuses descriptors. Descriptors are created and owned here, while the effects list
 * only points to them, so those pointers are valid no longer than the collection.
 */
#pragma once

#include "EffectCollection.h"

#include <memory>
#include <utility>
#include <vector>

namespace quillon::aax
{

/** A collection that keeps what the module describes, as a host would. */
class RecordingCollection : public EffectCollection
{
public:
    /** host may be nullptr; givesDescriptors false plays a host that hands out none. */
    explicit RecordingCollection (const HostDescription* hostToDescribe = nullptr, bool handsOutDescriptors = true)
        : host (hostToDescribe), givesDescriptors (handsOutDescriptors) {}

    const HostDescription* getHostDescription() const override { return host; }

    EffectDescription* newDescriptor() override
    {
        if (! givesDescriptors)
            return nullptr;

        // Each descriptor has its own allocation, so pointers handed out earlier stay valid when
        // the vector grows.
        descriptors.push_back (std::make_unique<EffectDescription>());
        return descriptors.back().get();
    }

    void addEffect (const std::string& identifier, EffectDescription* d) override { effects.emplace_back (identifier, d); }
    void setManufacturerName (const std::string& name) override { manufacturerName = name; }
    void addPackageName (const std::string& name) override { packageNames.push_back (name); }
    void setPackageVersion (std::uint32_t v) override { packageVersion = v; }

    std::vector<std::pair<std::string, EffectDescription*>> effects;
    std::string manufacturerName;
    // Repeats are kept in order; describeEffect adds the same name twice, which gives two entries.
    std::vector<std::string> packageNames;
    std::uint32_t packageVersion = 0;

private:
    // Not owned, so a host passed in must outlive its use here.
    const HostDescription* host;
    bool givesDescriptors;
    std::vector<std::unique_ptr<EffectDescription>> descriptors;
};

} // namespace quillon::aax
