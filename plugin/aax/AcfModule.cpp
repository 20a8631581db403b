// The module's entry points: the only symbols it exports.

#include "RecordingCollection.h"
#include "FourCharCode.h"
#include "ResultCodes.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#if defined (_WIN32)
 #define KT40_ACF_EXPORT extern "C" __declspec (dllexport)
#else
 #define KT40_ACF_EXPORT extern "C" __attribute__ ((visibility ("default")))
#endif

namespace
{
    using namespace quillon::aax;

    // Version 0x0204 in the upper half, revision 20204000 in the lower.
    constexpr std::uint64_t sdkVersion = 0x00000204013449E0ull;
    constexpr std::int32_t canUnload = 0, cannotUnload = 1;

    std::mutex moduleLock;
    std::string definitionText;
    bool started = false;

    std::string hex (std::uint32_t value)
    {
        char text[16];
        std::snprintf (text, sizeof (text), "0x%08X", (unsigned) value);
        return text;
    }

    std::string describeAsText (const RecordingCollection& collection)
    {
        std::string text;

        for (const auto& [identifier, effect] : collection.effects)
        {
            text += "effect " + identifier + "\n";

            for (const auto& name : effect->names)
                text += "name " + name + "\n";

            text += "category " + hex (effect->category) + "\n";

            for (const auto& c : effect->components)
                text += "component " + hex (c.input) + " " + hex (c.output) + " "
                      + fourCharText ((std::uint32_t) c.properties.get (Property::nativePluginId).value_or (0)) + " "
                      + fourCharText ((std::uint32_t) c.properties.get (Property::audioSuitePluginId).value_or (0)) + "\n";
        }

        text += "manufacturer " + collection.manufacturerName + "\n";

        for (const auto& name : collection.packageNames)
            text += "package " + name + "\n";

        text += "version " + hex (collection.packageVersion) + "\n";
        return text;
    }
}

/** Describes the effect as a host without stem-format answers sees it. On
    success *definition points to the description as text, one "key value"
    line per item, owned by the module until the next call or ACFShutdown. */
KT40_ACF_EXPORT std::int32_t ACFRegisterPlugin (void* /*host*/, const char** definition)
{
    if (definition == nullptr)
        return Result::nullObject;

    RecordingCollection collection;
    const auto result = describeEffect (collection);

    const std::lock_guard<std::mutex> lock (moduleLock);
    definitionText = result == Result::success ? describeAsText (collection) : std::string();
    *definition = result == Result::success ? definitionText.c_str() : nullptr;
    return result;
}

/** The effect is the module's only registration; there are no further components. */
KT40_ACF_EXPORT std::int32_t ACFRegisterComponent (void* /*host*/, std::uint32_t /*index*/, void** component)
{
    if (component != nullptr)
        *component = nullptr;

    return Result::success;
}

KT40_ACF_EXPORT std::int32_t ACFGetClassFactory (void* /*host*/, const void* /*classId*/, const void* /*interfaceId*/, void** factory)
{
    if (factory != nullptr)
        *factory = nullptr;

    return Result::unimplemented;
}

/** 0 when the module may be unloaded, 1 between ACFStartup and ACFShutdown. */
KT40_ACF_EXPORT std::int32_t ACFCanUnloadNow (void* /*host*/)
{
    const std::lock_guard<std::mutex> lock (moduleLock);
    return started ? cannotUnload : canUnload;
}

KT40_ACF_EXPORT std::int32_t ACFStartup (void* /*host*/)
{
    const std::lock_guard<std::mutex> lock (moduleLock);
    started = true;
    return Result::success;
}

KT40_ACF_EXPORT std::int32_t ACFShutdown (void* /*host*/)
{
    const std::lock_guard<std::mutex> lock (moduleLock);
    started = false;
    definitionText.clear();
    definitionText.shrink_to_fit();
    return Result::success;
}

KT40_ACF_EXPORT std::int32_t ACFGetSDKVersion (std::uint64_t* version)
{
    if (version == nullptr)
        return Result::nullObject;

    *version = sdkVersion;
    return Result::success;
}
