/*
 * Builds the fixed-size panel, binds its controls to the plug-in state and fills in their pictures
 * as these get decoded. The constructor places the children first, because the meter setup reads
 * their bounds, then attaches the parameters and asks for pictures. PanelArtwork's worker threads
 * trigger an async update when a picture is ready, and assignImages then hands over what has
 * changed. The preset buttons call the state and show the name it gives back. The destructor
 * undoes both links, to the artwork and to the parameters, since they point into the panel.
 */
#include "MainUI.h"
#include "PanelLayout.h"
#include "product/ParameterIds.h"

#include <algorithm>

MainUI::MainUI (quillon::PluginState& s)
    : logoLink ({}, juce::URL (KT40_MAKER_WEBSITE)), state (s)
{
    // Creation order is stacking order; no two controls overlap.
    const std::pair<juce::Component*, PanelLayout::Bounds> children[] {
        { &thresholdKnob, PanelLayout::thresholdKnob },
        { &inputGainKnob, PanelLayout::inputGainKnob },
        { &thdKnob, PanelLayout::thdKnob },
        { &makeUpKnob, PanelLayout::makeUpKnob },
        { &outputMeter, PanelLayout::outputMeter },
        { &previousButton, PanelLayout::previousButton },
        { &nextButton, PanelLayout::nextButton },
        { &presetNameButton, PanelLayout::presetNameButton },
        { &saveButton, PanelLayout::saveButton },
        { &initButton, PanelLayout::initButton },
        { &modeSwitch, PanelLayout::modeSwitch },
        { &bypassButton, PanelLayout::bypassButton },
        { &inputMeter, PanelLayout::inputMeter },
        { &logoLink, PanelLayout::logoLink },
        { &gainReductionMeter, PanelLayout::gainReductionMeter },
    };

    for (auto& [child, bounds] : children)
    {
        addAndMakeVisible (child);
        child->setBounds (bounds.toRect());
    }

    // These five are commands, so a click must not flip their toggle state. The mode and bypass
    // switches are left out because they are attached to parameters below.
    for (auto* b : { &previousButton, &nextButton, &presetNameButton, &saveButton, &initButton })
    {
        b->setClickingTogglesState (false);
        b->addListener (this);
    }
    presetNameButton.setButtonText (state.getPresetName());

    setSize (PanelLayout::width, PanelLayout::height);
    configureMeters();

    state.attachButton ("bypass", &bypassButton);
    state.attachSlider (ParameterIds::input, &inputGainKnob);
    state.attachSlider (ParameterIds::thresh, &thresholdKnob);
    state.attachSlider (ParameterIds::makeup, &makeUpKnob);
    state.attachSlider (ParameterIds::distort, &thdKnob);
    state.attachButton (ParameterIds::limit, &modeSwitch);

    thresholdKnob.addListener (this);
    // Placed by hand, since the listener was added after the attachment and hears only later
    // changes of the knob.
    showThreshold ((float) thresholdKnob.getValue());
    inputMeter.setMarkerColour (juce::Colour (0xffff4500));

    // Registering comes first: a picture decoded between the two calls then triggers an update
    // that assigns it. In the opposite order the last picture could finish in the gap and never be
    // shown.
    pictures->notifyWhileDecoding (*this);
    assignImages (true);
    presetNameButton.getProperties().set ("HideOutline", true);
    setTooltips();
}

MainUI::~MainUI()
{
    // The workers call triggerAsyncUpdate through a raw pointer while holding the artwork's mutex.
    // stopNotifying takes the same mutex, so once it returns no worker uses this panel any more.
    pictures->stopNotifying (*this);

    // No parameter may keep a pointer into the panel.
    for (auto* p : state.getParameters())
        p->detachControls();
}

void MainUI::configureMeters()
{
    inputMeter.setLevelMeter (state.findMeter ("InputMeter"));
    outputMeter.setLevelMeter (state.findMeter ("OutputMeter"));
    outputMeter.setScaleOnRight();
    // Each end of these ranges equals an entry of MeterScale::marks; a DecibelRange with an end
    // that is not a mark reports that it has none to draw.
    inputMeter.setDecibelRange (-96.0f, 0.0f, 3.0f);
    outputMeter.setDecibelRange (-96.0f, 3.0f, 3.0f);
    gainReductionMeter.setDecibelRange (-96.0f, 0.0f, 3.0f);
    gainReductionMeter.setRefreshRate (24);

    // Needs the bounds set earlier. The meter's bottom is 140 + 306 = 446, so the gradient runs
    // vertically from y = 35.68 to y = 356.8.
    const auto b = inputMeter.getBottom();
    juce::ColourGradient gradient (juce::Colour (0xffff4500), 0.0f, 0.08f * b,
                                   juce::Colour (0xff0000ff), 0.0f, 0.8f * b, false);
    // The same violet at 0.25 and 0.5 makes a flat band between the orange-red and the blue. Stops
    // are kept sorted by position, so the order of the two calls does not matter.
    gradient.addColour (0.5, juce::Colour (0xff8a2be2));
    gradient.addColour (0.25, juce::Colour (0xff8a2be2));
    inputMeter.setGradient (gradient);

    const auto scaleColour = juce::Colour (0xff808080).withAlpha (0.2f);
    inputMeter.scaleColour = outputMeter.scaleColour = gainReductionMeter.scaleColour = scaleColour;
}

// The marker moves against the value: a threshold of 0 puts it at -24, and a threshold of -24 puts
// it at 0.
void MainUI::showThreshold (float thresholdDb)
{
    inputMeter.setThresholdMarker (-24.0f - thresholdDb);
}

namespace
{
    using KnobStrip = std::pair<quillon::Knob MainUI::*, const char*>;
    using ButtonPictures = std::pair<quillon::ImageToggleButton MainUI::*, const char*>;

    // Both assignImages and showsAllPictures walk these tables, so a control added here is given
    // its pictures and also waited for.
    const KnobStrip knobStrips[] {
        { &MainUI::thresholdKnob, "thresholdKnobStrip_png" },
        { &MainUI::inputGainKnob, "inputGainKnobStrip_png" },
        { &MainUI::thdKnob, "thdKnobStrip_png" },
        { &MainUI::makeUpKnob, "makeUpKnobStrip_png" },
    };

    // Each has an on, an off and an over picture.
    const ButtonPictures buttonPictures[] {
        { &MainUI::previousButton, "previous" },
        { &MainUI::nextButton, "next" },
        { &MainUI::saveButton, "save" },
        { &MainUI::initButton, "init" },
        { &MainUI::bypassButton, "bypass" },
    };
} // namespace

// Gives the controls the pictures decoded so far: every control with all,
// else only those whose pictures came since. A control given an empty
// picture draws nothing until the picture comes.
void MainUI::assignImages (bool all)
{
    const auto picture = [this] (const juce::String& name) { return pictures->getIfDecoded (name.toRawUTF8()); };

    // Comparing images compares the pixel data they refer to, not the pixels, so it is cheap. Two
    // empty images are equal, so nothing is repainted while the background is still undecoded.
    if (auto b = picture ("panelBackground_png"); b != background)
    {
        background = b;
        repaint();
    }

    for (auto [knob, name] : knobStrips)
        if (auto strip = picture (name); all || strip != (this->*knob).stripImage)
            (this->*knob).setStrip (strip, PanelLayout::knobFrames, true);

    const auto setImages = [all] (quillon::ImageToggleButton& b, const juce::Image& on, const juce::Image& off, const juce::Image& over)
    {
        // One new picture hands over all three, so a button may be set several times while its
        // pictures arrive; those still missing go in empty.
        if (all || on != b.onImage || off != b.offImage || over != b.overImage)
            b.setImages (on, off, over);
    };

    for (auto [button, name] : buttonPictures)
        setImages (this->*button, picture (juce::String (name) + "On_png"), picture (juce::String (name) + "Off_png"),
                   picture (juce::String (name) + "Over_png"));

    // The mode switch has no over picture, which is why showsAllPictures asks only for its on and
    // off ones.
    setImages (modeSwitch, picture ("modeSwitchOn_png"), picture ("modeSwitchOff_png"), {});
}

// A picture that fails to decode stays invalid, so this can remain false after the artwork reports
// that decoding has ended. The preset name button is not checked, because assignImages gives it no
// pictures.
bool MainUI::showsAllPictures() const
{
    const auto all = [] (std::initializer_list<const juce::Image*> images)
    {
        return std::all_of (images.begin(), images.end(), [] (auto* i) { return i->isValid(); });
    };

    if (! background.isValid() || ! all ({ &modeSwitch.onImage, &modeSwitch.offImage }))
        return false;

    for (auto [knob, name] : knobStrips)
        if (! (this->*knob).stripImage.isValid())
            return false;

    for (auto [button, name] : buttonPictures)
    {
        const auto& b = this->*button;
        if (! all ({ &b.onImage, &b.offImage, &b.overImage }))
            return false;
    }

    return true;
}

void MainUI::setTooltips()
{
    thdKnob.setTooltip ("Total Harmonic Distortion. Add extra harmonics to the Audio.");
    inputGainKnob.setTooltip ("Increase or decrease the gain before Compression");
    makeUpKnob.setTooltip ("Make up any gain loss from the compression.");
    previousButton.setTooltip ("Load the previous preset.");
    nextButton.setTooltip ("Load the next preset.");
    presetNameButton.setTooltip ("Load a preset from the list.");
    saveButton.setTooltip ("Save your own custom preset.");
    initButton.setTooltip ("Initialize KT-40. Pressing this will lose your current settings.");
    bypassButton.setTooltip ("Bypass the effect to hear the original audio.");
    logoLink.setTooltip (KT40_MAKER_WEBSITE);
}

void MainUI::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323e44));
    // An empty background draws nothing and leaves the plain fill. The source size comes from the
    // picture itself, so it is stretched to the panel whatever its resolution.
    g.drawImage (background, 0, 0, PanelLayout::width, PanelLayout::height,
                 0, 0, background.getWidth(), background.getHeight());
}

void MainUI::buttonClicked (juce::Button* b)
{
    if (b == &previousButton)
    {
        state.previousPreset();
        presetNameButton.setButtonText (state.getPresetName());
    }
    else if (b == &nextButton)
    {
        state.nextPreset();
        presetNameButton.setButtonText (state.getPresetName());
    }
    else if (b == &presetNameButton)
    {
        // Here the name to show is the menu call's return value, while the previous and next
        // buttons ask for it after the change.
        presetNameButton.setButtonText (state.showPresetMenu (&presetNameButton));
        presetNameButton.setState (juce::Button::buttonNormal);
    }
    else if (b == &saveButton)
    {
        presetNameButton.setButtonText (state.showSaveDialog());
    }
    else if (b == &initButton)
    {
        // Every parameter, the spares and bypass too, as the host's "Init"
        // program does; the host and the controls learn of it as of a preset.
        state.loadDefaults();
        presetNameButton.setButtonText (state.getPresetName());

        // Like a loaded preset, INIT moves the threshold marker; automation still does not.
        if (auto* threshold = state.findParameter (ParameterIds::thresh))
            showThreshold (threshold->getRealValue());
    }
}

// Only the knob moves the marker; host automation does not, a loaded state (editor) and INIT do.
void MainUI::sliderValueChanged (juce::Slider* s)
{
    // The constructor registers this listener on the threshold knob alone; the test matters once
    // another slider is added.
    if (s == &thresholdKnob)
        showThreshold ((float) thresholdKnob.getValue());
}
