// Loads the Windows AAX module as a host does (LoadLibrary), asks its entry
// points, and reads its version resource back.
//   kt40-aax-module-check <module> <version> <company> <name>

#include "Utf16.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
    using HostCall = std::int32_t (*) (void*);
    using RegisterPlugin = std::int32_t (*) (void*, const char**);
    using GetSdkVersion = std::int32_t (*) (std::uint64_t*);

    // Running total for the whole run. It decides both whether the entry points are called at all
    // and what status the program returns.
    int failures = 0;

    // Reports a failure and carries on, so one run can list several. A caller that needs the
    // checked thing afterwards must test it again itself, as main does for a null module.
    void check (bool ok, const std::string& what)
    {
        if (! ok)
        {
            std::printf ("FAIL: %s\n", what.c_str());
            ++failures;
        }
    }

    // Looks in one string table only: 040904E4 is U.S. English (0409) with code page 1252 (04E4 in
    // hex). A string filed under another language or code page therefore comes back as
    // "(missing)", which then fails the caller's comparison like a wrong value.
    std::string versionString (const std::vector<char>& info, const wchar_t* key)
    {
        void* value = nullptr;
        UINT length = 0;
        const auto path = std::wstring (L"\\StringFileInfo\\040904E4\\") + key;
        if (VerQueryValueW (info.data(), path.c_str(), &value, &length) == 0 || length == 0)
            return "(missing)";
        // The value points into info's own bytes, so there is nothing to free, but info must
        // outlive the conversion.
        return narrow (static_cast<const wchar_t*> (value));
    }

    void checkVersionResource (const std::wstring& file, const std::string& version, const std::string& company,
                               const std::string& name)
    {
        DWORD ignored = 0;
        const auto size = GetFileVersionInfoSizeW (file.c_str(), &ignored);
        check (size > 0, "the module has a version resource");
        if (size == 0)
            return;

        std::vector<char> info (size);
        check (GetFileVersionInfoW (file.c_str(), 0, size, info.data()) != 0, "the version resource reads");

        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        if (VerQueryValueW (info.data(), L"\\", reinterpret_cast<void**> (&fixed), &length) != 0 && fixed != nullptr)
        {
            // Each DWORD packs two 16-bit numbers, high half first. For example, MS 0x00010002
            // with LS 0x00030000 gives "1.2.3". The fourth number, in the low half of LS, is not
            // compared, so the version argument must have exactly three parts.
            const auto numbers = std::to_string (HIWORD (fixed->dwFileVersionMS)) + "." + std::to_string (LOWORD (fixed->dwFileVersionMS))
                               + "." + std::to_string (HIWORD (fixed->dwFileVersionLS));
            check (numbers == version, "file version numbers " + numbers + ", not " + version);
            check (fixed->dwFileType == VFT_DLL, "the file type is a DLL");
        }
        else
            check (false, "the fixed file information reads");

        // The name is expected twice, as the product name and as the file description.
        for (const auto& [key, expected] : { std::pair { L"FileVersion", version }, std::pair { L"ProductVersion", version },
                                             std::pair { L"CompanyName", company }, std::pair { L"ProductName", name },
                                             std::pair { L"FileDescription", name } })
        {
            const auto found = versionString (info, key);
            check (found == expected, narrow (key) + " is '" + found + "', not '" + expected + "'");
        }
    }

    // Gives a null pointer when the export is absent, after counting the failure. Fn must match
    // the export's real signature, since the cast cannot check it.
    template <typename Fn>
    Fn entry (HMODULE module, const char* name)
    {
        const auto address = GetProcAddress (module, name);
        check (address != nullptr, std::string ("the module exports ") + name);
        return reinterpret_cast<Fn> (reinterpret_cast<void*> (address));
    }
}

int main (int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf (stderr, "usage: kt40-aax-module-check <module> <version> <company> <name>\n");
        return 2;
    }

    const auto file = wide (argv[1]);
    // These stay in UTF-8, because the resource strings are narrowed to UTF-8 before they are
    // compared.
    const std::string version = argv[2], company = argv[3], name = argv[4];
    checkVersionResource (file, version, company, name);

    const auto module = LoadLibraryW (file.c_str());
    check (module != nullptr, "the module loads (error " + std::to_string (GetLastError()) + ")");
    if (module == nullptr)
        return 1;

    const auto startup = entry<HostCall> (module, "ACFStartup");
    const auto shutdown = entry<HostCall> (module, "ACFShutdown");
    const auto canUnload = entry<HostCall> (module, "ACFCanUnloadNow");
    const auto registerPlugin = entry<RegisterPlugin> (module, "ACFRegisterPlugin");
    const auto getSdkVersion = entry<GetSdkVersion> (module, "ACFGetSDKVersion");
    // Only the presence of these two exports is checked, so the returned pointers are dropped.
    entry<void*> (module, "ACFRegisterComponent");
    entry<void*> (module, "ACFGetClassFactory");

    // Any earlier failure skips the calls, including one in the version resource. This also keeps
    // a null entry point from being called.
    if (failures == 0)
    {
        std::uint64_t sdk = 0;
        check (getSdkVersion (&sdk) == 0 && sdk == 0x00000204013449E0ull, "ACFGetSDKVersion answers");
        check (startup (nullptr) == 0, "ACFStartup succeeds");
        // By COM's convention 1 (S_FALSE) means the module is still in use and 0 (S_OK) means it
        // may go, so the same question must change its answer after shutdown.
        check (canUnload (nullptr) == 1, "the module stays loaded between ACFStartup and ACFShutdown");

        const char* definition = nullptr;
        check (registerPlugin (nullptr, &definition) == 0 && definition != nullptr, "ACFRegisterPlugin describes the effect");
        if (definition != nullptr)
        {
            const std::string text = definition;
            std::printf ("%s", text.c_str());
            // The newline in the search text keeps a longer name from passing: "name Foo" followed
            // by more words does not match "name Foo\n".
            check (text.find ("name " + name + "\n") != std::string::npos, "the description names the plug-in");
            check (text.find ("manufacturer " + company + "\n") != std::string::npos, "the description names the maker");
        }

        check (shutdown (nullptr) == 0, "ACFShutdown succeeds");
        check (canUnload (nullptr) == 0, "the module may unload after ACFShutdown");
    }

    // Reached even when the calls above were skipped, so the handle is released on both paths.
    check (FreeLibrary (module) != 0, "the module unloads");
    if (failures == 0)
        std::printf ("the AAX module's entry points and version resource are as expected\n");
    return failures == 0 ? 0 : 1;
}
