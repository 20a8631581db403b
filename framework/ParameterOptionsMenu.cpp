// The parameter's right-click options menu and its modulation-matrix entries.
#include "ZezAudioParameter.h"
#include "ModulationMatrix.h"

namespace quillon
{

// Shows the menu and returns the chosen id, or 0 if it was dismissed or modal loops are not
// permitted. It is a replaceable function, so the menu logic can run with another way of choosing.
std::function<int (juce::PopupMenu&, juce::Component*)> ZezAudioParameter::menuPresenter =
    [] (juce::PopupMenu& menu, juce::Component* target)
    {
        auto options = juce::PopupMenu::Options();
        if (target != nullptr)
            options = options.withTargetComponent (target);
       #if JUCE_MODAL_LOOPS_PERMITTED
        return menu.showMenu (options);
       #else
        juce::ignoreUnused (menu, options);
        return 0;
       #endif
    };

// Returns a snapshot of the row indices in table order. buildContextMenu and handleMatrixChoice
// both number their items by this order, so it must stay the same in both.
std::vector<int> ZezAudioParameter::rowsAimedHere() const
{
    std::vector<int> aimed;
    if (modulationMatrix == nullptr)
        return aimed;

    const juce::ScopedLock sl (modulationMatrix->lock);
    for (const auto& row : modulationMatrix->rows)
        if (row.destination == modulationDestination)
            aimed.push_back (row.index);
    return aimed;
}

// Item ids with a matrix, for n rows aimed here and m source names:
// 3 + 2k / 4 + 2k enable / disable row k; B = 3 + 2n adds source 1 .. m - 1;
// R = B + m - 1 removes row k; X = R + n removes them all.
juce::PopupMenu ZezAudioParameter::buildContextMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Options");
    menu.addItem (1, "Midi Learn", true, false);
    menu.addItem (2, "Midi Unlearn", midiController != -1, false);

    if (modulationMatrix == nullptr)
        return menu;

    const auto aimed = rowsAimedHere();
    const juce::ScopedLock sl (modulationMatrix->lock);
    const auto& rows = modulationMatrix->rows;
    const auto n = (int) aimed.size();
    const auto sources = modulationMatrix->sourceNames;

    menu.addSeparator();
    for (int k = 0; k < n; ++k)
    {
        // k counts the rows aimed here, while aimed[k] is the position in the whole table.
        const auto& row = rows[(size_t) aimed[(size_t) k]];
        if (k == 0)
            menu.addSectionHeader ("Modulation Sources");

        juce::PopupMenu onOff;
        onOff.addItem (3 + 2 * k, "Enable", true, row.enabled);
        onOff.addItem (4 + 2 * k, "Disable", true, ! row.enabled);
        menu.addSubMenu (row.sourceName, onOff);

        if (k == n - 1)
            menu.addSeparator();
    }

    // With 2 rows aimed here and 5 source names, ids 3 to 6 switch rows, b = 7 and 7 to 10 add
    // sources, r = 11 and 11 to 12 remove one row, and 13 removes both.
    const auto b = 3 + 2 * n;
    const auto r = b + juce::jmax (0, sources.size() - 1);

    juce::PopupMenu add;
    // Source 0 is not offered, as it stands for no source in a freed row.
    for (int s = 1; s < sources.size(); ++s)
        add.addItem (b + s - 1, sources[s]);
    menu.addSubMenu ("Add Modulation Source", add);

    juce::PopupMenu remove;
    for (int k = 0; k < n; ++k)
        remove.addItem (r + k, rows[(size_t) aimed[(size_t) k]].sourceName);
    menu.addSubMenu ("Remove Modulation Source", remove, n > 0);

    menu.addItem (r + n, "Remove All Modulation Sources", n > 0, false);
    return menu;
}

// Decodes an id by recomputing the bounds used in buildContextMenu, so the rows aimed here must be
// the same as when the menu was built. Any change to the numbering has to be made in both methods.
void ZezAudioParameter::handleMatrixChoice (int itemId)
{
    if (modulationMatrix == nullptr || itemId < 3)
        return;

    auto& matrix = *modulationMatrix;
    const auto aimed = rowsAimedHere();
    const auto n = (int) aimed.size();
    const auto numSources = matrix.sourceNames.size();
    const auto b = 3 + 2 * n;
    const auto r = b + juce::jmax (0, numSources - 1);
    const auto x = r + n;

    // Rows from 36 on are shared: removing a source there frees the row whole; the
    // reserved rows below keep their source and only lose this destination.
    auto removeRow = [&] (int index)
    {
        matrix.changeRow (index, [index] (ModulationRow& row)
        {
            if (index >= 36)
            {
                row.source = 0;
                row.sourceName = "---";
            }
            // Destination 0 is what isFree() tests, so the row can be assigned again. Its amount
            // is left alone.
            row.destination = 0;
            row.destinationName = "---";
            row.enabled = false;
        });
    };

    if (itemId < b)
    {
        // Enable ids are odd and disable ids even, and the division drops that difference: id 6
        // gives (6 - 3) / 2 = 1, so it disables the second aimed row.
        const auto enable = (itemId % 2) == 1;
        matrix.changeRow (aimed[(size_t) ((itemId - 3) / 2)], [enable] (ModulationRow& row) { row.enabled = enable; });
    }
    else if (itemId < r)
    {
        const auto s = itemId - b + 1;
        // Both ends are inclusive, and the table size also limits the search, so a small matrix
        // simply has fewer rows to offer.
        auto firstFree = [&] (int from, int to)
        {
            const juce::ScopedLock sl (matrix.lock);
            for (int i = from; i <= to && i < (int) matrix.rows.size(); ++i)
                if (matrix.rows[(size_t) i].isFree())
                    return i;
            return -1;
        };

        auto free = -1;
        // Sources 1 to 17 have four reserved rows each: source 1 has 0 to 3, source 9 has 32 to
        // 35, source 10 has 48 to 51 and source 17 has 76 to 79. The gap from 36 to 47 is the
        // shared block.
        if (s >= 1 && s <= 9)
            free = firstFree (4 * (s - 1), 4 * s - 1);
        else if (s >= 10 && s <= 17)
            free = firstFree (4 * s + 8, 4 * s + 11);
        // Sources with no reserved rows, or with all of them taken, use the shared block. If that
        // is full too, the matrix stays unchanged.
        if (free < 0)
            free = firstFree (36, 47);
        if (free < 0)
            return;

        const auto sourceName = matrix.sourceNames[s];
        const auto destinationName = matrix.destinationNames[modulationDestination];
        const auto destination = modulationDestination;
        // Names are stored along with the numbers because the saved state holds both. The lambda
        // captures copies.
        matrix.changeRow (free, [=] (ModulationRow& row)
        {
            row.source = s;
            row.destination = destination;
            row.sourceName = sourceName;
            row.destinationName = destinationName;
            row.enabled = true;
        });
    }
    else if (itemId < x)
    {
        removeRow (aimed[(size_t) (itemId - r)]);
    }
    else if (itemId == x)
    {
        // aimed is a snapshot, so clearing destinations during the loop does not disturb it.
        for (const auto index : aimed)
            removeRow (index);
    }
}

int ZezAudioParameter::showContextMenu (juce::Component* clicked)
{
    auto menu = buildContextMenu();
    // Gives the menu the look of the control that was clicked.
    if (clicked != nullptr)
        menu.setLookAndFeel (&clicked->getLookAndFeel());

    return menuPresenter != nullptr ? menuPresenter (menu, clicked) : 0;
}

void ZezAudioParameter::contextMenuChosen (int itemId)
{
    if (itemId <= 0)
        return;

    // Ids 1 and 2, the MIDI items, pass through here without effect and are left to the listeners.
    // For the other ids the listeners are called after the matrix has been changed.
    handleMatrixChoice (itemId);

    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->contextMenuItemChosen (this, itemId);
}

} // namespace quillon
