/*
 * Finds the preset a user asked for and loads it into the processor's state, or lists the names
 * there are. A request is taken as a path first, then as a factory preset and last as a user
 * preset, and the first match wins. Names are compared in the escaped form shownPresetName makes,
 * the same form the list contains. Outside Windows, user presets are found by the raw bytes of
 * their paths, so that a file whose name is not valid UTF-8 can still be listed.
 */
#include "PresetSelection.h"

#include "framework/RegularFile.h"
#include "framework/StateDocumentParser.h"
#include "product/KT40AudioProcessor.h"

#include <cstdio>
#include <cstring>
#include <vector>

#if ! JUCE_WINDOWS
 #include <dirent.h>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
    bool looksLikePath (const juce::String& preset)
    {
        // The suffix alone is enough: "warm.kt40comp" is a file in the working directory, while
        // "warm" is looked up by name.
        return preset.endsWithIgnoreCase (".kt40comp") || preset.containsChar ('/');
    }

    /** Loads a preset file; path as the messages name it, file where it is read from. */
    bool loadFile (quillon::PluginState& state, const juce::String& path, const juce::File& file, juce::String& error)
    {
        if (! file.existsAsFile())
        {
            error = "no preset file '" + path + "'";
            return false;
        }

        // Checked here first: the library would apply a foreign document as a no-op and call it loaded.
        const auto parsed = quillon::parseStateDocumentFile (file, quillon::maxPresetFileBytes);

        if (parsed.xml == nullptr)
        {
            error = "cannot read the preset '" + path + "': " + parsed.error;
            return false;
        }

        if (! parsed.xml->hasTagName ("PluginState"))
        {
            error = "'" + path + "' is not a preset of this plug-in";
            return false;
        }

        // The state is first touched here, so the failures above leave it as it was.
        if (! state.loadPresetFile (file))
        {
            error = "cannot read the preset '" + path + "'";
            return false;
        }

        return true;
    }

    bool loadFile (quillon::PluginState& state, const juce::String& path, juce::String& error)
    {
        // A relative path starts from the working directory; getChildFile takes an absolute one as
        // it is.
        return loadFile (state, path, juce::File::getCurrentWorkingDirectory().getChildFile (path), error);
    }

    void appendEscape (juce::String& out, const char* format, juce::uint32 value)
    {
        // The longest escape in use is a backslash, a 'u' and four digits, which fits with its
        // terminator.
        char text[16];
        std::snprintf (text, sizeof (text), format, (unsigned) value);
        out << text;
    }

    /** The code point of the UTF-8 sequence at bytes[i] and its length, or length 0 where it is not one. */
    std::pair<juce::uint32, size_t> decodeUtf8 (const std::string& bytes, size_t i)
    {
        const auto lead = (juce::uint8) bytes[i];
        // The lead byte's high bits give the length. A continuation byte in this place gives 0,
        // and so does a sequence that the end of the text cuts off.
        const auto length = lead < 0x80 ? 1u : (lead & 0xe0) == 0xc0 ? 2u : (lead & 0xf0) == 0xe0 ? 3u : (lead & 0xf8) == 0xf0 ? 4u : 0u;
        if (length == 0 || i + length > bytes.size())
            return { 0, 0 };

        // Drops the length marker from the lead byte; each following byte adds six bits. For c3
        // a9, the mask 0x1f leaves 3, and 3 shifted by 6 plus 0x29 gives 0xe9.
        juce::uint32 c = length == 1 ? lead : lead & (0x7fu >> length);
        for (size_t k = 1; k < length; ++k)
        {
            const auto next = (juce::uint8) bytes[i + k];
            if ((next & 0xc0) != 0x80)
                return { 0, 0 };
            c = (c << 6) | (next & 0x3fu);
        }

        // Overlong forms, surrogates and values past Unicode are not UTF-8.
        const juce::uint32 shortest[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (c < shortest[length] || (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff)
            return { 0, 0 };
        return { c, length };
    }

    bool hidesItsText (juce::uint32 c)
    {
        // These are control characters, line and paragraph separators, and marks that change the
        // text direction. Printed as they are, they could reorder or break up a line, so that a
        // name looks like another one.
        return (c >= 0x80 && c <= 0x9f) || c == 0x200e || c == 0x200f || c == 0x2028 || c == 0x2029
               || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
    }

    /** A user preset: where its file is, byte for byte, and its name as shown. */
    struct UserPreset
    {
        // The path serves to open the file and is never shown; the name serves for comparing and
        // for messages, and cannot be turned back into a path.
        std::string path;
        juce::String name;
    };

    const char* const presetSuffix = ".kt40comp";

   #if JUCE_WINDOWS
    std::vector<UserPreset> findUserPresets (quillon::PluginState& state)
    {
        std::vector<UserPreset> presets;
        for (const auto& file : state.getUserPresetFiles())
            presets.push_back ({ file.getFullPathName().toStdString(), shownPresetName (file.getFileNameWithoutExtension().toStdString()) });
        return presets;
    }
   #else
    /** The entries of a folder by their bytes, in the order the system gives them. */
    std::vector<std::string> entriesOf (const std::string& folder)
    {
        std::vector<std::string> names;
        // A folder that cannot be opened gives an empty list. Names are copied at once, because
        // the next readdir may overwrite the entry.
        if (auto* dir = ::opendir (folder.c_str()))
        {
            while (auto* entry = ::readdir (dir))
                if (std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0)
                    names.emplace_back (entry->d_name);
            ::closedir (dir);
        }
        return names;
    }

    bool isFolder (const std::string& path)
    {
        // stat follows links, so a link to a folder counts as a folder. A path that cannot be
        // examined counts as none.
        struct stat info {};
        return ::stat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode);
    }

    void addPresetsIn (const std::string& folder, std::vector<UserPreset>& presets)
    {
        const std::string suffix (presetSuffix);
        for (const auto& name : entriesOf (folder))
        {
            const auto path = folder + "/" + name;
            // The size test comes first, so the subtraction cannot wrap on short names. The suffix
            // must match in case, and a folder that ends in it is left out.
            if (name.size() >= suffix.size() && name.compare (name.size() - suffix.size(), suffix.size(), suffix) == 0
                && ! isFolder (path))
                presets.push_back ({ path, shownPresetName (name.substr (0, name.size() - suffix.size())) });
        }
    }

    /** The files the plug-in lists as user presets (bank folders first, then the
        top folder), read by their bytes: JUCE's names lose a name that is not UTF-8. */
    std::vector<UserPreset> findUserPresets (quillon::PluginState& state)
    {
        std::vector<UserPreset> presets;
        const auto top = state.getPresetsFolder().getFullPathName().toStdString();
        if (top.empty() || ! isFolder (top))
            return presets;

        // Goes one level down only. The order matters when two presets share a name, since
        // applyPresetOption loads the first it meets.
        for (const auto& name : entriesOf (top))
            if (isFolder (top + "/" + name))
                addPresetsIn (top + "/" + name, presets);
        addPresetsIn (top, presets);
        return presets;
    }
   #endif

    bool loadUserPreset (quillon::PluginState& state, const UserPreset& preset, juce::String& error)
    {
        // If the path survives the trip through juce::String unchanged, JUCE can open it by name.
        // If not, JUCE would look for a different file.
        const auto path = juce::String::fromUTF8 (preset.path.c_str(), (int) preset.path.size());
        if (path.toStdString() == preset.path)
            return loadFile (state, path, juce::File (path), error);

       #if JUCE_LINUX
        // A path JUCE cannot spell: read through a descriptor of our own.
        const auto fd = ::open (preset.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        // O_NONBLOCK keeps the open from waiting when the name belongs to a pipe.
        if (fd >= 0)
        {
            // The path under /proc/self/fd is valid only while the descriptor is open, so it is
            // closed after loadFile returns. Messages name the preset, not this path.
            const auto loaded = loadFile (state, "user preset " + preset.name, juce::File ("/proc/self/fd/" + juce::String (fd)), error);
            ::close (fd);
            return loaded;
        }
       #endif
        // Reached when the open fails, and on systems without this way round.
        error = "cannot read the user preset " + preset.name;
        return false;
    }
}

juce::String shownPresetName (const std::string& bytes)
{
    juce::String shown;
    for (size_t i = 0; i < bytes.size();)
    {
        const auto [c, length] = decodeUtf8 (bytes, i);
        // A byte that is not UTF-8 is escaped alone: 'a', 0xff, 'b' become a\xffb. A real
        // backslash is doubled further down, so a name that contains the characters \xff cannot be
        // mistaken for one with that byte.
        if (length == 0)
            appendEscape (shown, "\\x%02x", (juce::uint8) bytes[i]);
        else if (c < 0x20 || c == 0x7f)
            appendEscape (shown, "\\x%02x", c);
        else if (hidesItsText (c))
            appendEscape (shown, "\\u%04x", c);
        else if (c == '\\')
            shown << "\\\\";
        else
            shown << juce::String::fromUTF8 (bytes.data() + i, (int) length);
        // Skipping just one byte after a bad one lets decoding resume at the next valid character.
        i += length == 0 ? 1 : length;
    }
    return shown;
}

juce::StringArray availablePresetNames (KT40AudioProcessor& processor)
{
    auto& state = processor.state;
    juce::StringArray names;

    // Factory presets come before user presets, in the order applyPresetOption searches. Names
    // that occur twice are listed twice.
    for (int i = 0; i < state.getNumFactoryPresets(); ++i)
        names.add (shownPresetName (state.getFactoryPreset (i)->name.toStdString()));

    for (const auto& preset : findUserPresets (state))
        names.add (preset.name);

    return names;
}

bool applyPresetOption (KT40AudioProcessor& processor, const juce::String& preset, juce::String& error)
{
    auto& state = processor.state;

    if (looksLikePath (preset))
        return loadFile (state, preset, error);

    // A factory preset hides a user preset of the same name, which can then be loaded only by its
    // path. The comparison is exact, case included.
    for (int i = 0; i < state.getNumFactoryPresets(); ++i)
        if (shownPresetName (state.getFactoryPreset (i)->name.toStdString()) == preset)
            return state.loadFactoryPreset (i);

    for (const auto& user : findUserPresets (state))
        if (user.name == preset)
            return loadUserPreset (state, user, error);

    // Nothing has been loaded at this point, so the state is unchanged.
    error = "unknown preset '" + preset + "' (see --list-presets)";
    return false;
}
