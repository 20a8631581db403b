/*
 * Gives the string keys under which code looks up values one shared spelling, so that a mistyped
 * name fails to compile instead of silently matching nothing. The constants are inline, so the
 * source files that include them share one object per key, built during static initialisation
 * ahead of ordinary globals defined after the include.
 */
#pragma once

#include <juce_core/juce_core.h>

/** Identifiers shared by the processor, the editor and the state document.
    Several are reserved for the product family and name no parameter here. */
namespace ParameterIds
{
    /* A key of its own beside ratio: juce::String compares whole text and case, so neither matches
       the other. */
    inline const juce::String uiRatio   { "uiRatio" };
    inline const juce::String input     { "input" };
    inline const juce::String thresh    { "thresh" };
    inline const juce::String ratio     { "ratio" };
    inline const juce::String knee      { "knee" };
    inline const juce::String att       { "att" };
    inline const juce::String rel       { "rel" };
    inline const juce::String makeup    { "makeup" };
    inline const juce::String wet       { "wet" };
    /* Differs from rel by its prefix and capital, both of which count in a comparison. */
    inline const juce::String aRel      { "aRel" };
    inline const juce::String aMake     { "aMake" };
    inline const juce::String distort   { "distort" };
    inline const juce::String stereo    { "stereo" };
    inline const juce::String mono      { "mono" };
    inline const juce::String limit     { "limit" };
    inline const juce::String lowBand   { "lowBand" };
    inline const juce::String midBand   { "midBand" };
    inline const juce::String highBand  { "highBand" };
    inline const juce::String output    { "output" };
    inline const juce::String spare1    { "spare1" };
    inline const juce::String spare2    { "spare2" };
    inline const juce::String spare3    { "spare3" };
    inline const juce::String spare4    { "spare4" };
    inline const juce::String spare5    { "spare5" };
}
