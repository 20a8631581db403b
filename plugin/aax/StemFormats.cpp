/*
 * Translates between host stem formats and JUCE channel sets. channelSetFor holds the mapping, and
 * stemFormatFor inverts it by trying the listed formats in turn, so there is no second table to
 * keep in step.
 */
#include "StemFormats.h"

namespace quillon::aax
{

juce::AudioChannelSet channelSetFor (StemFormat format)
{
    using Set = juce::AudioChannelSet;
    using namespace StemFormats;

    // The whole number must match, channel count included: stereo is (1 << 16) | 2 = 65538, while
    // 65539 has the same position but gives a disabled set.
    switch (format)
    {
        case mono:                   return Set::mono();
        case stereo:                 return Set::stereo();
        case lcr:                    return Set::createLCR();
        case lcrs:                   return Set::createLCRS();
        case quad:                   return Set::quadraphonic();
        case fivePointZero:          return Set::create5point0();
        case fivePointOne:           return Set::create5point1();
        case sixPointZero:           return Set::create6point0();
        case sixPointOne:            return Set::create6point1();
        case sevenPointZeroSdds:     return Set::create7point0SDDS();
        case sevenPointOneSdds:      return Set::create7point1SDDS();
        case sevenPointZeroDts:      return Set::create7point0();
        case sevenPointOneDts:       return Set::create7point1();
        case sevenPointZeroPointTwo: return Set::create7point0point2();
        case sevenPointOnePointTwo:  return Set::create7point1point2();
        case ambisonicsFirstOrder:   return Set::ambisonic (1);
        case ambisonicsSecondOrder:  return Set::ambisonic (2);
        case ambisonicsThirdOrder:   return Set::ambisonic (3);
        default:                     return Set::disabled();
    }
}

StemFormat stemFormatFor (const juce::AudioChannelSet& set)
{
    // Sets compare by their channel types, which keeps LCRS and quad apart at four channels each.
    // A listed format without a case above would wrongly match a disabled set.
    for (auto format : StemFormats::all)
        if (channelSetFor (format) == set)
            return format;

    return StemFormats::none;
}

} // namespace quillon::aax
