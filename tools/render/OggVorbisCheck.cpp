#include "OggVorbisCheck.h"

#include <vorbis/vorbisfile.h>

juce::String findOggVorbisDamage (const juce::File& ogg)
{
    OggVorbis_File file;
    if (ov_fopen (ogg.getFullPathName().toRawUTF8(), &file) != 0)
        return "not an Ogg Vorbis stream";

    juce::String problem;
    ogg_int64_t decoded = 0;

    for (;;)
    {
        float** channels = nullptr;
        int section = 0;
        const auto n = ov_read_float (&file, &channels, 4096, &section);

        if (n == 0)
            break;

        if (n < 0)
        {
            problem = "damaged Ogg Vorbis data";
            break;
        }

        decoded += n;
    }

    const auto announced = ov_pcm_total (&file, -1);
    if (problem.isEmpty() && announced >= 0 && decoded != announced)
        problem = "the Ogg Vorbis stream ends after " + juce::String ((juce::int64) decoded) + " of "
                  + juce::String ((juce::int64) announced) + " samples";

    ov_clear (&file);
    return problem;
}
