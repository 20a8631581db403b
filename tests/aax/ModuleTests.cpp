// Loads the built module as a host does, through dlopen, and asks its entry points.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
    using HostCall = std::int32_t (*) (void*);
    using RegisterPlugin = std::int32_t (*) (void*, const char**);
    using RegisterComponent = std::int32_t (*) (void*, std::uint32_t, void**);
    using GetClassFactory = std::int32_t (*) (void*, const void*, const void*, void**);
    using GetSdkVersion = std::int32_t (*) (std::uint64_t*);

    // Owns the library handle, so a test that stops early at an ASSERT still unloads the module.
    struct Module
    {
        // RTLD_NOW resolves functions at load time, so an unresolved one fails here and not in the
        // middle of a test. RTLD_LOCAL keeps the module's symbols from serving libraries loaded
        // later.
        Module() : handle (dlopen (KT40_AAX_MODULE_FILE, RTLD_NOW | RTLD_LOCAL)) {}
        ~Module() { close(); }

        void close()
        {
            if (handle != nullptr)
                dlclose (handle);
            // Clearing the handle lets a test close early without the destructor closing it a
            // second time.
            handle = nullptr;
        }

        // Nothing checks Fn against the real function, so the aliases above must match the
        // module's signatures. On Linux a null handle makes dlsym search the global scope, which
        // is why the tests assert the handle first.
        template <typename Fn>
        Fn get (const char* name) const { return reinterpret_cast<Fn> (dlsym (handle, name)); }

        void* handle;
    };
}

TEST (AaxModule, EntryPointsAnswer)
{
    Module module;
    ASSERT_NE (module.handle, nullptr) << dlerror();

    const auto startup = module.get<HostCall> ("ACFStartup");
    const auto shutdown = module.get<HostCall> ("ACFShutdown");
    const auto canUnload = module.get<HostCall> ("ACFCanUnloadNow");
    const auto registerPlugin = module.get<RegisterPlugin> ("ACFRegisterPlugin");
    const auto registerComponent = module.get<RegisterComponent> ("ACFRegisterComponent");
    const auto getClassFactory = module.get<GetClassFactory> ("ACFGetClassFactory");
    const auto getSdkVersion = module.get<GetSdkVersion> ("ACFGetSDKVersion");

    for (auto* fn : { (void*) startup, (void*) shutdown, (void*) canUnload, (void*) registerPlugin,
                      (void*) registerComponent, (void*) getClassFactory, (void*) getSdkVersion })
        ASSERT_NE (fn, nullptr);

    std::uint64_t version = 0;
    EXPECT_EQ (getSdkVersion (&version), 0);
    EXPECT_EQ (version, 0x00000204013449E0ull);
    EXPECT_EQ (getSdkVersion (nullptr), -20004);

    // The out pointers start at a real address, so finding null afterwards proves that the entry
    // point wrote it.
    int dummy = 0;
    void* factory = &dummy;
    EXPECT_EQ (getClassFactory (nullptr, nullptr, nullptr, &factory), -20009);
    EXPECT_EQ (factory, nullptr);

    void* component = &dummy;
    // Unlike the class factory call, this one reports success although it hands out no component.
    EXPECT_EQ (registerComponent (nullptr, 0, &component), 0);
    EXPECT_EQ (component, nullptr);

    EXPECT_EQ (startup (nullptr), 0);
    // The answer is 1 between startup and shutdown and 0 once shutdown has run.
    EXPECT_EQ (canUnload (nullptr), 1);

    const char* definition = nullptr;
    ASSERT_EQ (registerPlugin (nullptr, &definition), 0);
    ASSERT_NE (definition, nullptr);
    // The whole description as text, in a fixed order. Each component line gives input format,
    // output format, native ID and AudioSuite ID.
    EXPECT_EQ (std::string (definition),
               "effect com.QuillonAudio.QuillonKT40Compressor\n"
               "name Quillon KT-40 Compressor\n"
               "category 0x00002002\n"
               "component 0x00000001 0x00000001 jcbb jybb\n"
               "component 0x00010002 0x00010002 jccc jycc\n"
               "manufacturer Quillon Audio\n"
               "package Quillon KT-40 Compressor\n"
               "package Quillon KT-40 Compressor\n"
               "version 0x00010300\n");
    EXPECT_EQ (registerPlugin (nullptr, nullptr), -20004);

    EXPECT_EQ (shutdown (nullptr), 0);
    EXPECT_EQ (canUnload (nullptr), 0);
}

TEST (AaxModule, IsGoneAfterClose)
{
    Module module;
    ASSERT_NE (module.handle, nullptr) << dlerror();
    const char* definition = nullptr;
    // Registers first, so that the module has done real work before the test checks that it
    // unloads.
    ASSERT_EQ (module.get<RegisterPlugin> ("ACFRegisterPlugin") (nullptr, &definition), 0);
    module.close();

    // RTLD_NOLOAD returns a handle only if the library is still resident, and does not load it.
    // Such a handle counts as a new reference, so it has to be closed too.
    void* again = dlopen (KT40_AAX_MODULE_FILE, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ (again, nullptr);
    if (again != nullptr)
        dlclose (again);
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // The module builds a processor, which keeps per-user files: give it a home of its own.
    char home[] = "/tmp/kt40-aax-module-XXXXXX";
    // mkdtemp replaces the X characters in place, so home must be a writable array.
    if (mkdtemp (home) == nullptr)
        return 1;

    // Both variables must be set before the tests load the module and it looks for its files.
    setenv ("HOME", home, 1);
    setenv ("XDG_CONFIG_HOME", (std::string (home) + "/.config").c_str(), 1);
    const auto result = RUN_ALL_TESTS();
    // The result is taken before the cleanup, and the status of rm is dropped, so a failed removal
    // cannot change the exit code.
    [[maybe_unused]] const auto removed = std::system (("rm -rf '" + std::string (home) + "'").c_str());
    return result;
}
