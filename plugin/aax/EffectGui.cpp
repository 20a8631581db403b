/*
 * Hosts the processor's editor inside a wrapper component and keeps the two the same size in both
 * directions. createViewContents builds the wrapper, and deleteViewContents or the destructor
 * takes it down, which also deletes the editor. The processor must still exist at that point,
 * because the wrapper reports the deletion to it.
 */
#include "EffectGui.h"
#include "EffectParameters.h"

namespace quillon::aax
{

class EffectGui::Wrapper : public juce::Component
{
public:
    // A processor without an editor leaves this null; the wrapper then keeps its zero size and
    // paints only black.
    explicit Wrapper (juce::AudioProcessor& processor)
        : editor (processor.createEditorIfNeeded())
    {
        setOpaque (true);

        if (editor != nullptr)
        {
            addAndMakeVisible (editor.get());
            setSize (editor->getWidth(), editor->getHeight());
        }
    }

    ~Wrapper() override
    {
        if (editor != nullptr)
        {
            // Open menus may belong to the editor, so they close first. The processor is then told
            // while the editor is still alive; the member's destructor deletes it afterwards.
            juce::PopupMenu::dismissAllActiveMenus();
            editor->processor.editorBeingDeleted (editor.get());
        }
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    // The editor resizes itself (its corner, a restored size); the host window follows.
    void childBoundsChanged (juce::Component* child) override
    {
        if (child == editor.get())
            setSize (child->getWidth(), child->getHeight());
    }

    void resized() override
    {
        if (editor != nullptr)
            editor->setBounds (getLocalBounds());
    }

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

void EffectGui::createViewContents()
{
    if (contents == nullptr)
        contents = std::make_unique<Wrapper> (parameters.getProcessor());
}

void EffectGui::deleteViewContents()
{
    contents.reset();
}

juce::Rectangle<int> EffectGui::getViewSize() const
{
    return contents != nullptr ? contents->getLocalBounds() : juce::Rectangle<int>();
}

} // namespace quillon::aax
