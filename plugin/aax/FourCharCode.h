#pragma once

#include <cstdint>
#include <string>

namespace quillon::aax
{

/** Four characters as one number, the first character in the most significant byte. */
constexpr std::uint32_t fourCharCode (const char* text) noexcept
{
    return ((std::uint32_t) (unsigned char) text[0] << 24) | ((std::uint32_t) (unsigned char) text[1] << 16)
         | ((std::uint32_t) (unsigned char) text[2] << 8) | (std::uint32_t) (unsigned char) text[3];
}

inline std::string fourCharText (std::uint32_t code)
{
    return { (char) (code >> 24), (char) ((code >> 16) & 0xff), (char) ((code >> 8) & 0xff), (char) (code & 0xff) };
}

} // namespace quillon::aax
