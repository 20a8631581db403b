/*
 * Shows the preset menu and the save dialog with JUCE's blocking calls; where modal loops are not
 * permitted, both methods return at once with the result that means nothing was chosen.
 */
#include "PresetChooser.h"

namespace quillon
{

int JucePresetChooser::showMenu (const PresetMenu& menu, juce::Component* anchor)
{
    auto addItems = [] (juce::PopupMenu& target, const std::vector<PresetMenu::Item>& items)
    {
        for (const auto& item : items)
            target.addItem (item.id, item.text, true, item.ticked);
    };

    juce::PopupMenu popup;

    if (anchor != nullptr)
        popup.setLookAndFeel (&anchor->getLookAndFeel());

    for (const auto& bank : menu.banks)
    {
        juce::PopupMenu sub;
        addItems (sub, bank.items);
        popup.addSubMenu (bank.name, sub);
    }

    addItems (popup, menu.items);

    auto options = juce::PopupMenu::Options().withItemThatMustBeVisible (menu.itemToShow);

    if (anchor != nullptr)
        options = options.withTargetComponent (anchor);

   #if JUCE_MODAL_LOOPS_PERMITTED
    // Blocks until the menu closes and returns the chosen item's id, or 0 if it is dismissed, so
    // item ids must not be 0.
    return popup.showMenu (options);
   #else
    return 0;
   #endif
}

juce::File JucePresetChooser::chooseFileToSave (const juce::String& title, const juce::File& start,
                                                const juce::String& pattern)
{
   #if JUCE_MODAL_LOOPS_PERMITTED
    juce::FileChooser chooser (title, start, pattern);

    // The argument true makes the dialog ask before an existing file is overwritten.
    if (chooser.browseForFileToSave (true))
        return chooser.getResult();
   #else
    juce::ignoreUnused (title, start, pattern);
   #endif

    return {};
}

} // namespace quillon
