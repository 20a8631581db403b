#include "SystemError.h"

#include <cerrno>
#include <cstring>

juce::String describeSystemError (int errorNumber)
{
    if (errorNumber == ENOENT)
        return "no such file";

    // strerror's sentence case reads oddly after "cannot write 'x': ".
    auto text = juce::String (std::strerror (errorNumber));
    return text.substring (0, 1).toLowerCase() + text.substring (1);
}
