/*
 * Puts a component on a desktop window that exists only in memory and collects its repaint
 * requests as rectangles. The constructor adds the content and goes on the desktop, JUCE then asks
 * createNewPeer for the window, and that Peer passes each requested area to the owner's dirty
 * list. Nothing here paints or empties the list: the user clears it before a change and reads it
 * afterwards.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A top-level component whose window only records what JUCE asks it to
    repaint, so a benchmark can see the dirty region of a change without a
    real window or a display.
*/
class RepaintRecorder : public juce::Component
{
public:
    /* Takes the content's size once; a later resize of the content is not followed. */
    explicit RepaintRecorder (juce::Component& content)
    {
        addAndMakeVisible (content);
        setSize (content.getWidth(), content.getHeight());
        setVisible (true);
        /* Calls createNewPeer, so the size and visibility are set first. */
        addToDesktop (0);
    }

    /* The peer writes to dirty through its reference, so it has to go before the members do; the
       base destructor would run too late. */
    ~RepaintRecorder() override { removeFromDesktop(); }

    /* Adding clips away overlaps, so summed areas count no pixel twice: 10 x 10 squares at x = 0
       and x = 5 give 150 pixels. */
    juce::RectangleList<int> dirty;

private:
    struct Peer : juce::ComponentPeer
    {
        explicit Peer (RepaintRecorder& c) : ComponentPeer (c, 0), owner (c) {}

        using ComponentPeer::localToGlobal;
        using ComponentPeer::globalToLocal;

        void repaint (const juce::Rectangle<int>& area) override { owner.dirty.add (area); }
        void performAnyPendingRepaintsNow() override {}

        void* getNativeHandle() const override { return nullptr; }
        void setVisible (bool) override {}
        void setTitle (const juce::String&) override {}
        void setBounds (const juce::Rectangle<int>& r, bool) override { bounds = r; }
        juce::Rectangle<int> getBounds() const override { return bounds; }
        /* With the window at (10, 20), local (3, 4) becomes (13, 24); globalToLocal subtracts the
           same offset. */
        juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
        juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
        void setMinimised (bool) override {}
        bool isMinimised() const override { return false; }
        void setFullScreen (bool) override {}
        bool isFullScreen() const override { return false; }
        void setIcon (const juce::Image&) override {}
        bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
        OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
        juce::BorderSize<int> getFrameSize() const override { return {}; }
        bool setAlwaysOnTop (bool) override { return false; }
        void toFront (bool) override {}
        void toBehind (ComponentPeer*) override {}
        bool isFocused() const override { return false; }
        void grabFocus() override {}
        void setAlpha (float) override {}
        juce::StringArray getAvailableRenderingEngines() override { return { "Software Renderer" }; }
        void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

        RepaintRecorder& owner;
        juce::Rectangle<int> bounds;
    };

    /* JUCE owns the returned peer and deletes it in removeFromDesktop. */
    juce::ComponentPeer* createNewPeer (int, void*) override { return new Peer (*this); }
};
