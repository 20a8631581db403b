// Loads a plug-in binary, looks up its entry points, closes it again and
// checks that the module is really gone: a host that scans or removes
// plug-ins must not keep their code mapped.
//   kt40-unload-check LIBRARY SYMBOL...

#include <dlfcn.h>

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: kt40-unload-check LIBRARY SYMBOL...\n");
        return 2;
    }

    const char* path = argv[1];

    for (int round = 0; round < 2; ++round)
    {
        void* handle = dlopen (path, RTLD_NOW | RTLD_LOCAL);

        if (handle == nullptr)
        {
            std::fprintf (stderr, "cannot load %s: %s\n", path, dlerror());
            return 1;
        }

        for (int i = 2; i < argc; ++i)
        {
            if (dlsym (handle, argv[i]) == nullptr)
            {
                std::fprintf (stderr, "%s does not export %s\n", path, argv[i]);
                return 1;
            }
        }

        if (dlclose (handle) != 0)
        {
            std::fprintf (stderr, "dlclose failed: %s\n", dlerror());
            return 1;
        }

        if (void* still = dlopen (path, RTLD_NOW | RTLD_NOLOAD))
        {
            dlclose (still);
            std::fprintf (stderr, "%s stayed loaded after dlclose (round %d)\n", path, round + 1);
            return 1;
        }
    }

    std::printf ("%s unloads\n", path);
    return 0;
}
