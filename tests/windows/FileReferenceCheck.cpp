// Where a document's stored path may lead, on Windows (scripts/windows.sh
// runs it under Wine; the Linux side is FileReferenceTests). Paths inside the folder resolve there, with either separator; every
// way out (absolute, a drive, "..", a share, a home) is absent.

#include "framework/FileReference.h"

#include <cstdio>

int main()
{
    using quillon::FileReference;

    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("kt40-file-reference-" + juce::String::toHexString (juce::Random().nextInt64()));
    const auto folder = root.getChildFile ("LFOs");
    folder.getChildFile ("Pack").createDirectory();
    folder.getChildFile ("Pack").getChildFile ("Saw.wav").create();
    int failed = 0;

    for (const auto* path : { "Pack/Saw.wav", "Pack\\Saw.wav", "./Pack/New.wav" })
    {
        const auto resolved = FileReference::resolveInside (folder, path);
        const auto ok = resolved.isAChildOf (folder);
        failed += ok ? 0 : 1;
        std::printf ("%s: '%s' resolves inside, to %s\n", ok ? "ok" : "FAIL", path, resolved.getFullPathName().toRawUTF8());
    }

    for (const auto* path : { "/etc/passwd", "\\Windows\\win.ini", "C:\\Windows\\win.ini", "C:win.ini", "c:/x.wav",
                              "..\\x.wav", "a/../../x.wav", "Pack\\..\\Pack\\Saw.wav", "\\\\server\\share\\x.wav",
                              "~/x.wav", "", "." })
    {
        const auto resolved = FileReference::resolveInside (folder, path);
        const auto ok = resolved == juce::File();
        failed += ok ? 0 : 1;
        std::printf ("%s: '%s' is absent%s\n", ok ? "ok" : "FAIL", path,
                     ok ? "" : (", not " + resolved.getFullPathName()).toRawUTF8());
    }

    root.deleteRecursively();
    return failed == 0 ? 0 : 1;
}
