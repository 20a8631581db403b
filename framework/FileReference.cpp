/*
 * Stores a reference in an XML document and restores it, as a relative path or as a table of
 * floats in base64. For a file, readFrom picks the folder, has resolveInside check the stored path
 * against it, first as text and then with links followed, and hands the result to loadFile. For a
 * table, it decodes the bytes into the member vector, calls loadTable and then the listeners,
 * which the file branch does not call.
 */
#include "FileReference.h"
#include "Base64Block.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#if JUCE_WINDOWS
 #include <windows.h>
#endif

namespace quillon
{

namespace
{
    /** The real path with every link followed, or an empty string. */
    juce::String realPathOf (const juce::File& file)
    {
       #if JUCE_WINDOWS
        // Backup semantics open folders too; the final path comes back as \\?\C:\...
        const auto handle = CreateFileW (file.getFullPathName().toWideCharPointer(), 0,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return {};

        wchar_t resolved[32768];
        const auto length = GetFinalPathNameByHandleW (handle, resolved, 32768, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        CloseHandle (handle);

        // A length at or beyond the buffer size is the size needed, not a result, so the buffer
        // holds no path then.
        if (length == 0 || length >= 32768)
            return {};

        const juce::String path (resolved, (size_t) length);
        return path.startsWith ("\\\\?\\UNC\\") ? "\\\\" + path.substring (8)
             : path.startsWith ("\\\\?\\")     ? path.substring (4)
                                                : path;
       #else
        char resolved[PATH_MAX];
        return realpath (file.getFullPathName().toRawUTF8(), resolved) != nullptr ? juce::String::fromUTF8 (resolved)
                                                                                   : juce::String();
       #endif
    }

    /** The nearest existing folder at or above the file. */
    juce::File nearestExisting (juce::File file)
    {
        // A root folder is its own parent, which ends the climb even if nothing on the way exists.
        while (! file.exists() && file.getParentDirectory() != file)
            file = file.getParentDirectory();
        return file;
    }
}

juce::File FileReference::resolveInside (const juce::File& folder, const juce::String& storedPath)
{
    // Stored paths may use either separator; the folder is the only root they may name.
    const auto parts = juce::StringArray::fromTokens (storedPath.replaceCharacter ('\\', '/'), "/", {});

    // Refused before any joining, because getChildFile lets an absolute path replace the folder.
    if (storedPath.isEmpty() || storedPath.startsWithChar ('/') || storedPath.startsWithChar ('\\')
        || storedPath.startsWithChar ('~'))
        return {};

    juce::StringArray kept;
    for (const auto& part : parts)
    {
        // ".." is refused even where it would stay inside, as in "a/../b"; a colon could name a
        // drive.
        if (part == ".." || part.containsChar (':') || part.containsChar ('\0'))
            return {};
        // Empty and "." parts are dropped, so "a//./b" becomes "a/b".
        if (part.isNotEmpty() && part != ".")
            kept.add (part);
    }

    if (kept.isEmpty())
        return {};

    const auto candidate = folder.getChildFile (kept.joinIntoString (juce::File::getSeparatorString()));

    if (! candidate.isAChildOf (folder))
        return {};

    // A link anywhere on the way may point out of the folder.
    const auto folderReal = realPathOf (folder);
    // The file itself may not exist yet, so the part of its path that does is compared.
    const auto existingReal = realPathOf (nearestExisting (candidate));

    // The separator is added so that a sibling such as "LFOs2" does not count as inside "LFOs".
    // Equality is allowed for when only the folder itself exists.
    if (folderReal.isNotEmpty() && existingReal.isNotEmpty()
        && existingReal != folderReal && ! existingReal.startsWith (folderReal + juce::File::getSeparatorString()))
        return {};

    // Without the folder's real path the comparison above was skipped, so an existing folder is
    // refused here.
    if (folderReal.isEmpty() && folder.exists())
        return {};

    return candidate;
}

void FileReference::writeTo (juce::XmlElement& root) const
{
    if (kind == Kind::file)
    {
        root.setAttribute (name, path);
        return;
    }

    juce::MemoryBlock data;
    // Each float's bits are stored in little-endian order, so the document reads the same on any
    // machine; memcpy moves the bits without converting the value.
    for (auto v : table)
    {
        juce::uint32 bits;
        std::memcpy (&bits, &v, sizeof (bits));
        bits = juce::ByteOrder::swapIfBigEndian (bits);
        data.append (&bits, sizeof (bits));
    }

    auto* child = root.createNewChildElement (name);
    child->setAttribute ("size", (int) table.size());
    child->setAttribute ("name", tableName);
    child->setAttribute ("wavetable", data.toBase64Encoding());
}

void FileReference::readFrom (const juce::XmlElement& root, const juce::File& productFolder, bool referencesUnderExpansions)
{
    if (kind == Kind::table)
    {
        const auto* child = root.getChildByName (name);
        juce::MemoryBlock data;

        // A missing child or undecodable data leaves the old table in place and calls neither the
        // loader nor the listeners.
        if (child == nullptr || ! decodeBase64Block (child->getStringAttribute ("wavetable"), data))
            return;

        // "size" is only believed as far as the data reaches.
        const auto size = juce::jlimit (0, (int) (data.getSize() / sizeof (float)), child->getIntAttribute ("size"));
        // Ten bytes of data with a stated size of 5 give two floats; a negative size gives none.
        table.resize ((size_t) size);
        for (int i = 0; i < size; ++i)
        {
            const auto bits = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data.getData(), i * 4));
            std::memcpy (&table[(size_t) i], &bits, sizeof (bits));
        }

        tableName = child->getStringAttribute ("name");
        // The loader gets a pointer into the member vector, which is valid only until the table is
        // next resized.
        loadTable (table.data(), size);

        for (auto& listener : listeners)
            listener();
        return;
    }

    const auto underExpansions = expansion || referencesUnderExpansions;
    const auto folder = productFolder.getChildFile (underExpansions ? "Expansions" : "LFOs");
    const auto stored = root.getStringAttribute (name);
    const auto resolved = resolveInside (folder, stored);

    // Keeps the stored text rather than the resolved file, so writeTo writes a relative path
    // again. A refused path is cleared and is not written back.
    path = resolved == juce::File() ? juce::String() : stored;
    loadFile (resolved, expansion);
}

} // namespace quillon
