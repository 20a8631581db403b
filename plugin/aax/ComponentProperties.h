/*
 * Holds a component's settings as an insertion-ordered list of number and value pairs, filled
 * while the component is described and searched when a value is read back.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace quillon::aax
{

/** The numbers of the component properties the client sets. */
namespace Property
{
    inline constexpr std::uint32_t manufacturerId     = 11;
    inline constexpr std::uint32_t productId          = 12;
    // This and audioSuitePluginId are derived for each channel configuration, whereas the
    // manufacturer and product codes are the same in every component.
    inline constexpr std::uint32_t nativePluginId     = 13;
    inline constexpr std::uint32_t audioSuitePluginId = 14;
    inline constexpr std::uint32_t inputStemFormat    = 51;
    inline constexpr std::uint32_t outputStemFormat   = 52;
    inline constexpr std::uint32_t canBypass          = 60;
    inline constexpr std::uint32_t multiMonoSupported = 304;
}

/** A component's properties in the order they were added. */
struct ComponentProperties
{
    std::vector<std::pair<std::uint32_t, std::int32_t>> entries;

    void add (std::uint32_t property, std::int32_t value) { entries.emplace_back (property, value); }

    // The search stops at the first match, so after adding 60 with 1 and then 60 with 0 it still
    // returns 1.
    std::optional<std::int32_t> get (std::uint32_t property) const
    {
        for (const auto& [p, v] : entries)
            if (p == property)
                return v;

        return std::nullopt;
    }
};

} // namespace quillon::aax
