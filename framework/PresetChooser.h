#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace quillon
{

/** The preset pop-up menu as data: top-level items after one submenu per bank. */
struct PresetMenu
{
    struct Item
    {
        int id = 0;
        juce::String text;
        bool ticked = false;
    };

    struct Bank
    {
        juce::String name;
        std::vector<Item> items;
    };

    std::vector<Bank> banks;
    std::vector<Item> items;
    /** The last ticked item, scrolled into view; 0 for none. */
    int itemToShow = 0;
};

/**
    The modal menu and save dialog of the preset library. The library decides
    what they offer and what a choice means; this only shows them, so the
    choice logic runs in tests without a display.
*/
struct PresetChooser
{
    virtual ~PresetChooser() = default;

    /** Shows the menu at the anchor; returns the chosen id, 0 when dismissed. */
    virtual int showMenu (const PresetMenu&, juce::Component* anchor) = 0;

    /** A save dialog starting at the given file; returns the chosen file, or
        an empty one when cancelled. */
    virtual juce::File chooseFileToSave (const juce::String& title, const juce::File& start,
                                         const juce::String& pattern) = 0;
};

/** The real menu and dialog (JUCE's PopupMenu and FileChooser, both modal). */
struct JucePresetChooser : PresetChooser
{
    int showMenu (const PresetMenu&, juce::Component* anchor) override;
    juce::File chooseFileToSave (const juce::String& title, const juce::File& start,
                                 const juce::String& pattern) override;
};

} // namespace quillon
