#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace quillon::aax
{

/** A channel format as hosts number it: the format's position in the list
    below in the high half, its channel count in the low half. */
using StemFormat = std::uint32_t;

constexpr StemFormat makeStemFormat (std::uint32_t position, std::uint32_t numChannels) noexcept
{
    return (position << 16) | numChannels;
}

constexpr std::uint32_t stemPosition (StemFormat format) noexcept { return format >> 16; }
constexpr int stemChannelCount (StemFormat format) noexcept { return (int) (format & 0xffff); }

namespace StemFormats
{
    inline constexpr StemFormat none                    = makeStemFormat (0xffff, 0);
    inline constexpr StemFormat mono                    = makeStemFormat (0, 1);
    inline constexpr StemFormat stereo                  = makeStemFormat (1, 2);
    inline constexpr StemFormat lcr                     = makeStemFormat (2, 3);
    inline constexpr StemFormat lcrs                    = makeStemFormat (3, 4);
    inline constexpr StemFormat quad                    = makeStemFormat (4, 4);
    inline constexpr StemFormat fivePointZero           = makeStemFormat (5, 5);
    inline constexpr StemFormat fivePointOne            = makeStemFormat (6, 6);
    inline constexpr StemFormat sixPointZero            = makeStemFormat (7, 6);
    inline constexpr StemFormat sixPointOne             = makeStemFormat (8, 7);
    inline constexpr StemFormat sevenPointZeroSdds      = makeStemFormat (9, 7);
    inline constexpr StemFormat sevenPointOneSdds       = makeStemFormat (10, 8);
    inline constexpr StemFormat sevenPointZeroDts       = makeStemFormat (11, 7);
    inline constexpr StemFormat sevenPointOneDts        = makeStemFormat (12, 8);
    inline constexpr StemFormat sevenPointZeroPointTwo  = makeStemFormat (13, 9);
    inline constexpr StemFormat sevenPointOnePointTwo   = makeStemFormat (14, 10);
    inline constexpr StemFormat ambisonicsFirstOrder    = makeStemFormat (15, 4);
    inline constexpr StemFormat ambisonicsSecondOrder   = makeStemFormat (16, 9);
    inline constexpr StemFormat ambisonicsThirdOrder    = makeStemFormat (17, 16);

    /** The formats the client offers as main input and output, in the order it tries them. */
    inline constexpr std::array<StemFormat, 18> all {
        mono, stereo, lcr, lcrs, quad, fivePointZero, fivePointOne, sixPointZero, sixPointOne,
        sevenPointZeroSdds, sevenPointOneSdds, sevenPointZeroDts, sevenPointOneDts,
        sevenPointZeroPointTwo, sevenPointOnePointTwo,
        ambisonicsFirstOrder, ambisonicsSecondOrder, ambisonicsThirdOrder
    };

    /** Without an answer from the host, the formats up to 7.1 DTS count as
        supported: no height channels and no ambisonics. */
    constexpr bool assumedSupported (StemFormat format) noexcept
    {
        return stemPosition (format) <= stemPosition (sevenPointOneDts);
    }
}

/** JUCE's channel set for a format; disabled for none or an unknown number. */
juce::AudioChannelSet channelSetFor (StemFormat);

/** The format of a channel set; none for a disabled or unlisted set. */
StemFormat stemFormatFor (const juce::AudioChannelSet&);

} // namespace quillon::aax
