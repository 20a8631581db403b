#include "OggVorbisCheck.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <set>

namespace
{
    struct PageScan
    {
        bool damaged = false, unfinished = false;
        int streams = 0;
        /** A stream began after another's pages: streams one after another, not side by side. */
        bool chained = false;
    };

    /** vorbisfile skips pages that fail their checksum and takes the last good
        page for the end, so a damaged or missing tail decodes "cleanly". */
    PageScan scanPages (const juce::File& file)
    {
        PageScan scan;
        juce::FileInputStream in (file);
        if (! in.openedOk())
        {
            scan.damaged = true;
            return scan;
        }

        ogg_sync_state sync;
        ogg_sync_init (&sync);
        std::set<long> open;
        ogg_page page;
        bool seenData = false;

        for (;;)
        {
            auto* buffer = ogg_sync_buffer (&sync, 65536);
            const auto n = buffer != nullptr ? in.read (buffer, 65536) : -1;
            if (n < 0)
            {
                scan.damaged = true;
                break;
            }
            ogg_sync_wrote (&sync, n);

            for (long r; (r = ogg_sync_pageseek (&sync, &page)) != 0;)
            {
                if (r < 0)
                {
                    scan.damaged = true;   // bytes outside any page, or a page whose checksum fails
                    continue;
                }

                const auto serial = ogg_page_serialno (&page);
                if (ogg_page_bos (&page) != 0)
                {
                    open.insert (serial);
                    scan.chained = scan.chained || seenData;
                    ++scan.streams;
                }
                else
                {
                    seenData = true;
                }
                if (ogg_page_eos (&page) != 0)
                    open.erase (serial);
            }

            if (n == 0)
                break;
        }

        scan.unfinished = ! open.empty() || sync.fill > sync.returned;
        ogg_sync_clear (&sync);
        return scan;
    }
}

StreamDamage findOggVorbisDamage (const juce::File& ogg)
{
    StreamDamage result;
    const auto pages = scanPages (ogg);
    if (pages.damaged)
    {
        result.problem = "damaged Ogg Vorbis data";
        return result;
    }

    // vorbisfile plays a chain's streams one after another, each with its own
    // rate and channels, which a single reader cannot hand on.
    if (pages.streams > 1)
    {
        result.problem = pages.chained ? "it is a chained Ogg stream (" + juce::String (pages.streams) + " streams one after another), which is not supported"
                                       : "it holds " + juce::String (pages.streams) + " Ogg streams side by side, which is not supported";
        return result;
    }

    // vorbisfile finds nothing to decode in a stream without its end, so this
    // one is refused even when a cut-off file is welcome.
    if (pages.unfinished)
    {
        result.problem = "the Ogg Vorbis stream is cut off (its last page is missing)";
        return result;
    }

    OggVorbis_File file;
    if (ov_fopen (ogg.getFullPathName().toRawUTF8(), &file) != 0)
    {
        result.problem = "not an Ogg Vorbis stream";
        return result;
    }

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
            result.problem = "damaged Ogg Vorbis data";
            break;
        }

        decoded += n;
    }

    const auto announced = ov_pcm_total (&file, -1);
    ov_clear (&file);
    result.intactFrames = (juce::int64) decoded;

    if (result.problem.isNotEmpty())
        return result;

    if (announced >= 0 && decoded != announced)
        result.problem = "the Ogg Vorbis stream ends after " + juce::String ((juce::int64) decoded) + " of "
                         + juce::String ((juce::int64) announced) + " samples";

    return result;
}
