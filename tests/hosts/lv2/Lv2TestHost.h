#pragma once

// What our small LV2 test hosts share: the checks they count, the URID map
// they offer (with unmap, for hosts that save states) and where ports go.

#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

namespace testing_support
{

/** The buffer our hosts give a port, by its symbol: the two audio channels
    (inputs processed in place), the atom ports, else its own control value. */
struct PortBuffers
{
    float* left;
    float* right;
    void* control;
    void* notify;
    float* values;

    void* forPort (const std::string& symbol, uint32_t index) const
    {
        if (symbol == "audio_in_1" || symbol == "audio_out_1")
            return left;
        if (symbol == "audio_in_2" || symbol == "audio_out_2")
            return right;
        if (symbol == "in")
            return control;
        if (symbol == "out")
            return notify;
        return values + index;
    }
};

inline int passed = 0, failed = 0;

inline bool check (bool ok, const std::string& what)
{
    ++(ok ? passed : failed);
    if (! ok)
        std::printf ("FAIL: %s\n", what.c_str());
    return ok;
}

struct UridMap
{
    LV2_URID map (const char* uri)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return ids.emplace (uri, (LV2_URID) ids.size() + 1).first->second;
    }

    const char* unmap (LV2_URID id)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        for (const auto& [uri, value] : ids)
            if (value == id)
                return uri.c_str();
        return nullptr;
    }

    LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };
    LV2_URID_Unmap unmapFeature { this, [] (LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<UridMap*> (h)->unmap (id); } };

private:
    std::mutex mutex;
    std::map<std::string, LV2_URID> ids;
};

} // namespace testing_support
