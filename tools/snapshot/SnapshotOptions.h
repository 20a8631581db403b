#pragma once

#include "tools/render/RenderOptions.h"

/** What the command line asks of kt40-snapshot: the renderer's options for
    the audio and the settings, plus the picture's scale and how much of the
    audio to play before taking it. */
struct SnapshotOptions
{
    RenderOptions render;
    double scale = 1.0;
    std::optional<double> seconds;
};

/** Parses the arguments after the program name. On failure returns nothing
    and sets error to a one-line message. */
std::optional<SnapshotOptions> parseSnapshotOptions (const juce::StringArray& args, juce::String& error);

/** The text --help prints. */
juce::String snapshotUsage();
