#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace quillon
{

/**
    A reference an owner keeps in the state: either a file path, resolved
    inside the product's "LFOs" or "Expansions" folder, or a table of floats
    carried in the document itself. The owner overrides the loaders.
*/
class FileReference
{
public:
    enum class Kind { file, table };

    FileReference (const juce::String& referenceName, Kind referenceKind) : name (referenceName), kind (referenceKind) {}
    virtual ~FileReference() = default;

    /** Files: sets the path attribute on the root. Tables: adds a child element. */
    void writeTo (juce::XmlElement& root) const;

    /**
        Files: reads the path and calls loadFile with it resolved inside
        productFolder/"Expansions" or productFolder/"LFOs". A document is
        outside input, so a path that would leave its folder (absolute, "..",
        a drive, or a link pointing out) is treated as absent: the loader gets
        an empty file. Tables: decodes the child's data and calls loadTable.
    */
    void readFrom (const juce::XmlElement& root, const juce::File& productFolder, bool referencesUnderExpansions);

    /** The folder-relative path, or an empty file when it would leave the folder. */
    static juce::File resolveInside (const juce::File& folder, const juce::String& storedPath);

    virtual void loadFile (const juce::File&, bool underExpansions) { juce::ignoreUnused (underExpansions); }
    virtual void loadTable (const float* data, int size) { juce::ignoreUnused (data, size); }

    const juce::String name;
    const Kind kind;
    bool expansion = false;
    juce::String path;
    juce::String tableName;
    std::vector<float> table;
    std::vector<std::function<void()>> listeners;
};

} // namespace quillon
