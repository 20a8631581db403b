// The static libpng, libjpeg, Ogg, Vorbis and FLAC that scripts/windows-deps.sh
// cross-builds, included the way JUCE's loaders include the system's copies:
// after Windows' own headers (whose rpcndr.h has its own boolean) and inside
// JUCE's namespaces. The script links it through the libraries' pkg-config
// flags and runs it under Wine; FLAC and PNG go through a round trip in memory.

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace juce
{
namespace jpeglibNamespace
{
    #define JPEG_INTERNALS
    #undef FAR
    #include <jpeglib.h>
}

namespace JPEGHelpers
{
    using namespace jpeglibNamespace;
    using jpeglibNamespace::boolean;

    // FALSE tells libjpeg that no more data is available for now. No header or image is read here,
    // so what matters is that the signature, with libjpeg's own boolean as its result, fits the
    // source manager's field.
    static boolean fill (j_decompress_ptr) { return FALSE; }
}

namespace pnglibNamespace
{
    // C linkage keeps the function names unmangled despite the enclosing namespaces, so they still
    // link to the C library.
    extern "C"
    {
        #include <png.h>
        #include <pngconf.h>
    }
}

namespace FlacNamespace
{
    #include <FLAC/all.h>
}

namespace OggVorbisNamespace
{
    #include <vorbis/vorbisenc.h>
    #include <vorbis/codec.h>
    #include <vorbis/vorbisfile.h>
}
} // namespace juce

using namespace juce;

static int failures = 0;

// Prints passes as well as failures, and leaves the caller running so the later libraries are
// still tried.
static void check (bool ok, const char* what)
{
    std::printf ("%s: %s\n", ok ? "ok" : "FAIL", what);
    failures += ok ? 0 : 1;
}

static void checkJpeg()
{
    using namespace jpeglibNamespace;
    jpeg_decompress_struct info {};
    jpeg_error_mgr errors {};
    // The error manager has to be in place before the decompressor is created, because creation
    // already reports a mismatch through it.
    info.err = jpeg_std_error (&errors);
    // Compares the struct's size in the header with the library's: a boolean
    // of another size on either side stops the program here.
    jpeg_create_decompress (&info);
    jpeg_source_mgr source {};
    source.fill_input_buffer = JPEGHelpers::fill;
    // Set after creation, which clears the struct apart from a few fields such as err. A source
    // assigned earlier would be lost.
    info.src = &source;
    check (info.global_state != 0 && sizeof (jpeglibNamespace::boolean) == 1, "libjpeg creates a decompressor; boolean is Windows' unsigned char");
    jpeg_destroy_decompress (&info);
}

static void checkPng()
{
    using namespace pnglibNamespace;
    // The function answers from the linked library, while the macro comes from the included
    // header.
    check (png_access_version_number() == PNG_LIBPNG_VER, "libpng's library and header agree");

    // Two rows of two RGB pixels: 2 x 2 x 3 = 12 bytes, with a row stride of 6.
    const unsigned char pixels[] = { 0, 64, 128, 255, 1, 2, 3, 4, 200, 100, 50, 25 };
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 2;
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // With no output memory this call only works out the size the file needs. The second call
    // writes into a buffer of that size.
    png_image_write_to_memory (&image, nullptr, &size, 0, pixels, 6, nullptr);
    std::vector<unsigned char> file (size);
    const auto written = png_image_write_to_memory (&image, file.data(), &size, 0, pixels, 6, nullptr) != 0;

    png_image back {};
    back.version = PNG_IMAGE_VERSION;
    unsigned char read[sizeof (pixels)] {};
    auto decoded = written && png_image_begin_read_from_memory (&back, file.data(), size) != 0;
    // Reading the header fills in the file's own format, so the wanted one is set between the
    // begin and finish calls. It fixes the output at 3 bytes a pixel, which is what makes the
    // 12-byte read buffer large enough.
    back.format = PNG_FORMAT_RGB;
    decoded = decoded && png_image_finish_read (&back, nullptr, read, 6, nullptr) != 0;
    check (decoded && std::memcmp (read, pixels, sizeof (pixels)) == 0, "a PNG through libpng and zlib and back");
}

static void checkOggVorbis()
{
    using namespace OggVorbisNamespace;
    ogg_stream_state stream;
    check (ogg_stream_init (&stream, 1) == 0, "libogg starts a stream");
    ogg_stream_clear (&stream);

    vorbis_info info;
    vorbis_info_init (&info);
    // 0.4 is the variable bit rate quality, not a rate in bits. The info struct must be
    // initialised first and is cleared whether or not the setup succeeds.
    check (vorbis_encode_init_vbr (&info, 2, 48000, 0.4f) == 0, "libvorbisenc sets up a stereo 48 kHz encoder");
    vorbis_info_clear (&info);

    OggVorbis_File file;
    // The seek, close and tell callbacks stay null, which marks the stream as unseekable.
    ov_callbacks empty {};
    empty.read_func = [] (void*, size_t, size_t, void*) -> size_t { return 0; };
    check (ov_open_callbacks (nullptr, &file, nullptr, 0, empty) < 0, "libvorbisfile turns down an empty stream");
}

namespace
{
// The context handed to both codec directions: the encoder appends to bytes, the decoder consumes
// them from readPosition on, and the decoded samples collect in decoded for the final comparison.
struct FlacBuffer
{
    std::vector<FlacNamespace::FLAC__byte> bytes;
    size_t readPosition = 0;
    std::vector<FlacNamespace::FLAC__int32> decoded;
};
} // namespace

static void checkFlac()
{
    using namespace FlacNamespace;
    FlacBuffer buffer;
    std::vector<FLAC__int32> samples (4096);
    // The sine peaks at 20000 and the ripple adds 0 to 6, so every sample fits in 16 bits.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (FLAC__int32) std::lround (20000.0 * std::sin ((double) i * 0.05) + (double) (i % 7));

    auto* encoder = FLAC__stream_encoder_new();
    // Settings have to be made before the stream is initialised.
    FLAC__stream_encoder_set_channels (encoder, 1);
    FLAC__stream_encoder_set_bits_per_sample (encoder, 16);
    FLAC__stream_encoder_set_sample_rate (encoder, 48000);
    FLAC__stream_encoder_set_compression_level (encoder, 8);
    const auto write = [] (const FLAC__StreamEncoder*, const FLAC__byte data[], size_t bytes, uint32_t, uint32_t, void* context)
    {
        auto& out = static_cast<FlacBuffer*> (context)->bytes;
        out.insert (out.end(), data, data + bytes);
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    };
    auto encoded = encoder != nullptr
                   && FLAC__stream_encoder_init_stream (encoder, write, nullptr, nullptr, nullptr, &buffer) == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    encoded = encoded && FLAC__stream_encoder_process_interleaved (encoder, samples.data(), (uint32_t) samples.size());
    // Finishing flushes the samples still held in the encoder; without it the end of the signal
    // could be missing from bytes.
    encoded = encoded && FLAC__stream_encoder_finish (encoder);
    if (encoder != nullptr)
        FLAC__stream_encoder_delete (encoder);

    auto* decoder = FLAC__stream_decoder_new();
    // On entry *bytes is the room in data, and on return the amount supplied. It is cut to what is
    // left, so the last read may be short and the one after it gives 0 and ends the stream.
    const auto read = [] (const FLAC__StreamDecoder*, FLAC__byte data[], size_t* bytes, void* context)
    {
        auto& in = *static_cast<FlacBuffer*> (context);
        *bytes = std::min (*bytes, in.bytes.size() - in.readPosition);
        std::memcpy (data, in.bytes.data() + in.readPosition, *bytes);
        in.readPosition += *bytes;
        return *bytes > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    };
    // Called once per decoded frame with one array per channel. The stream is mono, so channels[0]
    // holds all of its blocksize samples.
    const auto frame = [] (const FLAC__StreamDecoder*, const FLAC__Frame* f, const FLAC__int32* const channels[], void* context)
    {
        auto& out = static_cast<FlacBuffer*> (context)->decoded;
        out.insert (out.end(), channels[0], channels[0] + f->header.blocksize);
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };
    // The decoder requires an error callback. Damage is not counted here but shows up when the
    // samples are compared.
    const auto error = [] (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {};
    auto decoded = decoder != nullptr
                   && FLAC__stream_decoder_init_stream (decoder, read, nullptr, nullptr, nullptr, nullptr, frame, nullptr, error, &buffer)
                          == FLAC__STREAM_DECODER_INIT_STATUS_OK;
    decoded = decoded && FLAC__stream_decoder_process_until_end_of_stream (decoder);
    if (decoder != nullptr)
        FLAC__stream_decoder_delete (decoder);

    // The vector comparison covers the length as well as the values. Raw 16-bit samples would take
    // 4096 x 2 = 8192 bytes, so the encoded stream must be shorter than that.
    check (encoded && decoded && buffer.decoded == samples && buffer.bytes.size() < samples.size() * 2,
           "16-bit samples through libFLAC's encoder and decoder, smaller and unchanged");
}

int main()
{
    checkJpeg();
    checkPng();
    checkOggVorbis();
    checkFlac();
    return failures == 0 ? 0 : 1;
}
