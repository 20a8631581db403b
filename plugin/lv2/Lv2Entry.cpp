// The LV2 entry points. JUCE's client is compiled with its entry points and
// its processor factory renamed; these wrap them (see Lv2Instance).
#undef lv2_descriptor
#undef lv2ui_descriptor
#undef createPluginFilter

#include "Lv2Description.h"
#include "Lv2EditorPorts.h"
#include "Lv2Instance.h"

#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>

#include <cstring>
#include <memory>
#include <vector>

// What JUCE's client calls in place of createPluginFilter.
juce::AudioProcessor* JUCE_CALLTYPE kt40Lv2CreatePluginFilter()
{
    auto* processor = createPluginFilter();
    // Runs inside JUCE's instantiate, on the thread of Lv2Instance::create, which picks up the
    // recorded pointer once instantiate returns. If nothing was recorded, create cleans up JUCE's
    // instance and returns null.
    quillon::Lv2Instance::processorCreated (processor);
    return processor;
}

extern "C" const LV2_Descriptor* juceLv2Descriptor (uint32_t index);
extern "C" const LV2UI_Descriptor* juceLv2UiDescriptor (uint32_t index);

namespace
{
    using quillon::Lv2Instance;

    Lv2Instance* instanceOf (LV2_Handle handle) { return static_cast<Lv2Instance*> (handle); }

    // The build's description step (JUCE's helper) asks for this; its layout is JUCE's.
    constexpr auto turtleRecallUri = "https://lv2-extensions.juce.com/turtle_recall";

    struct TurtleRecall
    {
        // Takes the library's path and returns 0 on success, which is how writeDescription reads
        // it.
        int (*doRecall) (const char*);
    };

    const TurtleRecall* juceTurtleRecall()
    {
        return static_cast<const TurtleRecall*> (juceLv2Descriptor (0)->extension_data (turtleRecallUri));
    }

    int writeDescription (const char* libraryPath)
    {
        // JUCE's own step goes first, and the correction runs only after that step returned 0. A
        // failure in either gives 1.
        const auto* juceRecall = juceTurtleRecall();

        if (juceRecall == nullptr || juceRecall->doRecall (libraryPath) != 0)
            return 1;

        return quillon::correctLv2Description (libraryPath) ? 0 : 1;
    }

    const void* extensionData (const char* uri)
    {
        // Static because the host goes on using the returned pointer after this call. The handle
        // passed in is the wrapper, so a restore goes through Lv2Instance, which looks for a
        // factory preset and checks the state string before JUCE's client reads it.
        static const LV2_State_Interface state {
            [] (LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle s, uint32_t flags,
                const LV2_Feature* const* features)
            { return instanceOf (h)->save (store, s, flags, features); },
            [] (LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle s, uint32_t flags,
                const LV2_Feature* const* features)
            { return instanceOf (h)->restore (retrieve, s, flags, features); }
        };
        static const TurtleRecall recall { writeDescription };

        if (std::strcmp (uri, LV2_STATE__interface) == 0)
            return &state;

        if (std::strcmp (uri, turtleRecallUri) == 0)
            return &recall;

        return nullptr;
    }

    /** JUCE's editor and the port writes that tell the host what it changes. */
    struct Editor
    {
        LV2UI_Handle inner = nullptr;
        // Stays null when the host passed no instance-access feature with data; syncPorts then
        // does nothing.
        std::unique_ptr<quillon::Lv2EditorPorts> ports;
    };

    Editor* editorOf (LV2UI_Handle handle) { return static_cast<Editor*> (handle); }

    const LV2UI_Descriptor& juceUi() { return *juceLv2UiDescriptor (0); }

    template <typename Interface>
    const Interface* juceUiInterface (const char* uri)
    {
        // LV2 lets a UI descriptor leave extension_data null, so it is tested before the call.
        // Callers get null both then and when JUCE lacks the interface, and must check for it.
        return juceUi().extension_data != nullptr ? static_cast<const Interface*> (juceUi().extension_data (uri)) : nullptr;
    }

    void syncPorts (Editor& editor)
    {
        if (editor.ports != nullptr)
            editor.ports->sync();
    }

    // JUCE's editor reaches its instance through instance-access: hand it JUCE's own.
    LV2UI_Handle instantiateUi (const LV2UI_Descriptor*, const char* pluginUri, const char* bundlePath,
                                LV2UI_Write_Function write, LV2UI_Controller controller,
                                LV2UI_Widget* widget, const LV2_Feature* const* hostFeatures)
    {
        // The host's features are const, so they are copied in order to replace one data pointer.
        // The copies are shallow: their URIs and other data still belong to the host.
        std::vector<LV2_Feature> copies;
        Lv2Instance* instance = nullptr;

        for (auto* const* f = hostFeatures; f != nullptr && *f != nullptr; ++f)
        {
            copies.push_back (**f);

            if (std::strcmp ((*f)->URI, LV2_INSTANCE_ACCESS_URI) == 0 && (*f)->data != nullptr)
            {
                instance = instanceOf ((*f)->data);
                // The host's pointer is the Lv2Instance that it got from instantiate. JUCE's
                // editor would take it for JUCE's own instance type, so it must get the inner
                // handle instead.
                copies.back().data = instance->getInnerHandle();
            }
        }

        std::vector<const LV2_Feature*> features;

        // Addresses are taken only once copies is complete, because a push_back in the loop above
        // may reallocate and leave earlier pointers dangling. Three host features give three
        // pointers and the closing null, four entries in all.
        for (auto& copy : copies)
            features.push_back (&copy);

        features.push_back (nullptr);

        auto editor = std::make_unique<Editor>();
        editor->inner = juceUi().instantiate (&juceUi(), pluginUri, bundlePath, write, controller, widget, features.data());

        // No cleanup call is due, as JUCE returned no handle; the unique_ptr frees the Editor.
        if (editor->inner == nullptr)
            return nullptr;

        if (instance != nullptr)
        {
            // Lv2EditorPorts keeps a reference to the instance's control ports, so the instance
            // must outlive this editor.
            editor->ports = std::make_unique<quillon::Lv2EditorPorts> (instance->getControlPorts(),
                                                                       instance->getFirstParameterPort(),
                                                                       write, controller);
            // The host learns at once what a restored state or an Init preset set.
            syncPorts (*editor);
        }

        // From here the host owns the Editor through its opaque handle, until the cleanup function
        // in lv2ui_descriptor takes it back.
        return editor.release();
    }

    // JUCE's editor interfaces, each unwrapping our handle.
    const void* uiExtensionData (const char* uri)
    {
        static const LV2UI_Idle_Interface idle {
            [] (LV2UI_Handle h)
            {
                auto& editor = *editorOf (h);
                const auto* inner = juceUiInterface<LV2UI_Idle_Interface> (LV2_UI__idleInterface);
                const auto result = inner != nullptr ? inner->idle (editor.inner) : 0;
                // Comes after JUCE's idle, so a parameter changed during it reaches the host in
                // the same call. It runs whatever the result was, and that result goes back
                // unchanged, or as 0 when JUCE has no idle interface.
                syncPorts (editor);
                return result;
            }
        };
        // The handle member stays null: the function works on its first argument, which must be
        // the UI handle that instantiateUi returned.
        static const LV2UI_Resize resize {
            nullptr,
            [] (LV2UI_Feature_Handle h, int width, int height)
            {
                const auto* inner = juceUiInterface<LV2UI_Resize> (LV2_UI__resize);
                // A non-zero result means failure, so 1 tells the host that no resize took place.
                return inner != nullptr ? inner->ui_resize (editorOf (h)->inner, width, height) : 1;
            }
        };
        static const LV2_Options_Interface options {
            [] (LV2_Handle h, LV2_Options_Option* o)
            {
                const auto* inner = juceUiInterface<LV2_Options_Interface> (LV2_OPTIONS__interface);
                return inner != nullptr ? inner->get (editorOf (h)->inner, o) : (uint32_t) LV2_OPTIONS_ERR_UNKNOWN;
            },
            [] (LV2_Handle h, const LV2_Options_Option* o)
            {
                const auto* inner = juceUiInterface<LV2_Options_Interface> (LV2_OPTIONS__interface);
                return inner != nullptr ? inner->set (editorOf (h)->inner, o) : (uint32_t) LV2_OPTIONS_ERR_UNKNOWN;
            }
        };

        if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
            return &idle;

        if (std::strcmp (uri, LV2_UI__resize) == 0)
            return &resize;

        if (std::strcmp (uri, LV2_OPTIONS__interface) == 0)
            return &options;

        return nullptr;
    }
}

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    // A null result ends the host's enumeration of plug-ins, so JUCE's end of list is passed on.
    const auto* juce = juceLv2Descriptor (index);

    if (juce == nullptr)
        return nullptr;

    // Built once, on the first call that finds a JUCE descriptor; later calls return the same
    // pointer. Apart from instantiate, the functions cast the handle back to Lv2Instance. Cleanup
    // deletes it, and its destructor then frees JUCE's instance.
    static const LV2_Descriptor descriptor {
        juce->URI,
        [] (const LV2_Descriptor*, double sampleRate, const char* bundlePath, const LV2_Feature* const* features)
            -> LV2_Handle
        { return Lv2Instance::create (*juceLv2Descriptor (0), sampleRate, bundlePath, features); },
        [] (LV2_Handle h, uint32_t port, void* data) { instanceOf (h)->connect (port, data); },
        [] (LV2_Handle h) { instanceOf (h)->activate(); },
        [] (LV2_Handle h, uint32_t numSamples) { instanceOf (h)->run (numSamples); },
        [] (LV2_Handle h) { instanceOf (h)->deactivate(); },
        [] (LV2_Handle h) { delete instanceOf (h); },
        extensionData
    };

    return &descriptor;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    const auto* juce = juceLv2UiDescriptor (index);

    if (juce == nullptr)
        return nullptr;

    static const LV2UI_Descriptor descriptor {
        juce->URI,
        instantiateUi,
        [] (LV2UI_Handle h)
        {
            // Keeps the Editor alive to the end of the function, so JUCE's editor is cleaned up
            // first and the port writes are destroyed after it.
            const std::unique_ptr<Editor> editor (editorOf (h));
            juceUi().cleanup (editor->inner);
        },
        [] (LV2UI_Handle h, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
        { juceUi().port_event (editorOf (h)->inner, port, size, format, buffer); },
        uiExtensionData
    };

    return &descriptor;
}
