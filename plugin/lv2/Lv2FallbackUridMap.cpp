/*
 * Numbers URIs from one process-wide table: a known URI gets its earlier number, a new one the
 * next, so the first two get 1 and 2.
 */
#include "Lv2FallbackUridMap.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace quillon
{

namespace
{
    struct UridTable
    {
        std::mutex lock;
        std::unordered_map<std::string, LV2_URID> ids;
    };

    LV2_URID mapUri (LV2_URID_Map_Handle handle, const char* uri)
    {
        if (uri == nullptr)
            return 0;

        auto& table = *static_cast<UridTable*> (handle);
        // Covers both reading the size and inserting, so two threads cannot give one number to
        // different URIs.
        const std::lock_guard<std::mutex> guard (table.lock);
        // 0 means "no URID": the first one is 1.
        return table.ids.emplace (uri, (LV2_URID) table.ids.size() + 1).first->second;
    }
}

const LV2_URID_Map& fallbackUridMap() noexcept
{
    static UridTable table;
    static const LV2_URID_Map map { &table, mapUri };
    return map;
}

} // namespace quillon
