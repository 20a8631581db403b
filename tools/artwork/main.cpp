// kt40-artwork: draws the panel's pictures into a folder, and optionally a
// contact sheet of them for review.

#include "Artwork.h"

#include <juce_events/juce_events.h>

#include <cstdio>

// Draws all the pictures before it touches the disk, so missing fonts leave no folder behind, then
// writes them one by one and the sheet last. Relative paths start at the working directory. The
// exit code is 2 for wrong arguments, 1 at the first failure and 0 at the end; files written
// before a failure stay.
int main (int argc, char* argv[])
{
    if (argc != 2 && ! (argc == 4 && juce::String (argv[2]) == "--contact-sheet"))
    {
        std::fprintf (stderr, "usage: kt40-artwork OUTPUT_FOLDER [--contact-sheet SHEET.png]\n");
        return 2;
    }

    // Declared before the pictures, so JUCE is set up before any drawing and shut down only after
    // the images are gone.
    juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    const auto pictures = artwork::drawAll();
    if (pictures.empty())
    {
        std::fprintf (stderr, "kt40-artwork: the DejaVu fonts are missing (Debian package fonts-dejavu-core)\n");
        return 1;
    }

    if (! folder.createDirectory())
    {
        std::fprintf (stderr, "kt40-artwork: cannot create '%s'\n", argv[1]);
        return 1;
    }

    for (const auto& picture : pictures)
    {
        const auto png = artwork::encodePng (picture.image);
        if (! folder.getChildFile (picture.name + ".png").replaceWithData (png.getData(), png.getSize()))
        {
            std::fprintf (stderr, "kt40-artwork: cannot write %s.png\n", picture.name.toRawUTF8());
            return 1;
        }
    }

    if (argc == 4)
    {
        const auto sheet = artwork::encodePng (artwork::drawContactSheet (pictures));
        if (! juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]).replaceWithData (sheet.getData(), sheet.getSize()))
        {
            std::fprintf (stderr, "kt40-artwork: cannot write the contact sheet\n");
            return 1;
        }
    }

    return 0;
}
