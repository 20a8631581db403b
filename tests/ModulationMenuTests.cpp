/*
 * Builds a parameter's context menu from the rows of a modulation matrix and checks the item ids,
 * then feeds ids back through contextMenuChosen and inspects the rows. With n rows aimed at the
 * parameter, ids 1 and 2 are the Midi items, and each row takes an Enable and a Disable id from 3
 * on. Adding starts at B = 3 + 2n with one id per real source, removing at R = B + 3 with one per
 * aimed row, and X = R + n removes all. Ids therefore shift whenever a row is added or removed,
 * and a test must work them out again after each such choice.
 */
#include "framework/ModulationMatrix.h"
#include "framework/ZezAudioParameter.h"

#include <gtest/gtest.h>

using namespace quillon;

namespace
{
    /** A parameter aimed at by a 48-row matrix with three sources ("---" is no source). */
    struct MatrixFixture
    {
        // Index 0 of both lists stands for none, so real sources and destinations count from 1.
        ModulationMatrix matrix { 48, { "---", "LFO 1", "LFO 2", "Env" }, { "---", "Cutoff", "Drive" } };
        ZezAudioParameter parameter { "cutoff", "Cutoff", 0.5f, 0.0f, 1.0f };
        int told = 0;

        MatrixFixture()
        {
            parameter.modulationMatrix = &matrix;
            parameter.modulationDestination = 1;
            // The listener holds this, and the matrix that keeps it is a member, so the fixture
            // must stay where it was built: a copy's listener would still point at the first one.
            matrix.listeners.push_back ([this] (const ModulationRow&)
            {
                EXPECT_TRUE (matrix.lock.tryEnter()) << "same thread, so a held lock re-enters";
                matrix.lock.exit();
                ++told;
            });
        }

        // Writes the row directly and tells no listener, so told counts only what menu choices
        // cause.
        void aim (int row, int source, int destination)
        {
            auto& r = matrix.rows[(size_t) row];
            r.source = source;
            r.sourceName = matrix.sourceNames[source];
            r.destination = destination;
            r.destinationName = matrix.destinationNames[destination];
            r.enabled = true;
        }

        juce::String describeMenu()
        {
            juce::StringArray items;
            const auto menu = parameter.buildContextMenu();
            // Walks into submenus as well, so the whole tree becomes one flat list. An id follows
            // "=", "*" marks a ticked item and "-" a disabled one; items without an id, such as
            // headings, show their text alone.
            for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            {
                const auto& item = it.getItem();
                if (item.isSeparator)
                    continue;
                items.add (item.text + (item.itemID != 0 ? "=" + juce::String (item.itemID) : juce::String())
                           + (item.isTicked ? "*" : "") + (item.isEnabled ? "" : "-"));
            }
            return items.joinIntoString (" | ");
        }
    };
}

TEST (ModulationMenu, ListsTheSourcesAimedHereWithTheirIds)
{
    MatrixFixture f;
    f.aim (2, 1, 1);
    f.aim (40, 2, 1);
    f.aim (5, 2, 2);   // aimed elsewhere: not listed
    f.matrix.rows[40].enabled = false;

    // n = 2 rows here, 4 source names: B = 7, R = 10, X = 12.
    EXPECT_EQ (f.describeMenu(),
               "Options | Midi Learn=1 | Midi Unlearn=2- | Modulation Sources | LFO 1 | Enable=3* | Disable=4 | LFO 2 | Enable=5 | Disable=6* | "
               "Add Modulation Source | LFO 1=7 | LFO 2=8 | Env=9 | Remove Modulation Source | LFO 1=10 | LFO 2=11 | "
               "Remove All Modulation Sources=12");

    // The second listed row is row 40, so its Enable is 3 + 2 * 1 = 5. Enabling and disabling
    // leave n alone, and the ids stay valid for the next choice.
    f.parameter.contextMenuChosen (5);   // enable the second
    EXPECT_TRUE (f.matrix.rows[40].enabled);
    f.parameter.contextMenuChosen (4);   // disable the first
    EXPECT_FALSE (f.matrix.rows[2].enabled);
    EXPECT_EQ (f.told, 2);
}

TEST (ModulationMenu, AddingTakesAReservedRowElseTheFirstFreeFrom36)
{
    MatrixFixture f;
    EXPECT_EQ (f.describeMenu(), "Options | Midi Learn=1 | Midi Unlearn=2- | Add Modulation Source | LFO 1=3 | LFO 2=4 | Env=5 | "
                                 "Remove Modulation Source- | Remove All Modulation Sources=6-");

    // With nothing aimed here B is 3, so id 4 is the second source. Source 1 has rows 0 to 3 for
    // itself and source 2 rows 4 to 7.
    f.parameter.contextMenuChosen (4);   // source 2: its rows are 4 to 7
    EXPECT_EQ (f.matrix.rows[4].source, 2);
    EXPECT_EQ (f.matrix.rows[4].destination, 1);
    EXPECT_EQ (f.matrix.rows[4].sourceName, "LFO 2");
    EXPECT_EQ (f.matrix.rows[4].destinationName, "Cutoff");
    EXPECT_TRUE (f.matrix.rows[4].enabled);

    MatrixFixture full;
    // Aimed at Drive, so these rows are taken but add nothing to this parameter's menu, and B
    // stays 3.
    for (int row = 0; row < 4; ++row)
        full.aim (row, 1, 2);
    full.parameter.contextMenuChosen (3);   // source 1, rows 0 to 3 taken
    EXPECT_EQ (full.matrix.rows[36].source, 1);
    EXPECT_EQ (full.matrix.rows[36].destination, 1);

    for (int row = 36; row < 48; ++row)
        full.aim (row, 3, 2);                   // row 36 too, so none is aimed here: B = 3 again
    const auto before = full.told;
    full.parameter.contextMenuChosen (3);       // source 1 again: nowhere left
    EXPECT_EQ (full.told, before) << "no free row: nothing happens";
}

TEST (ModulationMenu, RemovingFromASharedRowFreesItWholeAndFromAReservedRowKeepsTheSource)
{
    MatrixFixture f;
    f.aim (2, 1, 1);
    f.aim (40, 2, 1);

    // n = 2, 4 names: R = 10; entry 1 is row 40.
    f.parameter.contextMenuChosen (11);
    // Row 40 belongs to no source, so the source is cleared along with the destination.
    EXPECT_EQ (f.matrix.rows[40].source, 0);
    EXPECT_EQ (f.matrix.rows[40].sourceName, "---");
    EXPECT_EQ (f.matrix.rows[40].destination, 0);
    EXPECT_FALSE (f.matrix.rows[40].enabled);

    // Now n = 1, R = 8: entry 0 is row 2.
    f.parameter.contextMenuChosen (8);
    // Row 2 is one of source 1's own, so only the destination and the enabled flag are reset.
    EXPECT_EQ (f.matrix.rows[2].source, 1);
    EXPECT_EQ (f.matrix.rows[2].sourceName, "LFO 1");
    EXPECT_EQ (f.matrix.rows[2].destination, 0);
    EXPECT_EQ (f.matrix.rows[2].destinationName, "---");
    EXPECT_FALSE (f.matrix.rows[2].enabled);
}

TEST (ModulationMenu, RemoveAllClearsEveryRowAimedHere)
{
    MatrixFixture f;
    f.aim (2, 1, 1);
    f.aim (40, 2, 1);
    f.aim (6, 2, 2);

    f.parameter.contextMenuChosen (12);   // X with n = 2
    EXPECT_TRUE (f.matrix.rows[2].isFree());
    EXPECT_TRUE (f.matrix.rows[40].isFree());
    EXPECT_FALSE (f.matrix.rows[6].isFree()) << "aimed elsewhere";
    // One call for each row cleared, not one for the whole command.
    EXPECT_EQ (f.told, 2);
}
