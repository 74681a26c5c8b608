#include "PluginProcessor.h"
#include "DrumMap.h"

namespace
{
    // Fixed information panel: what the plug-in does and where to route it.
    class NotefoldEditor final : public juce::AudioProcessorEditor
    {
    public:
        explicit NotefoldEditor (NotefoldProcessor& p)  : AudioProcessorEditor (p)
        {
            setSize (440, 150);
        }

        ~NotefoldEditor() override = default;

        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colour (0xff20252c));

            g.setColour (juce::Colours::white);
            g.setFont (juce::Font (juce::FontOptions (22.0f, juce::Font::bold)));
            g.drawText ("Pellory 3 to GM", 20, 20, getWidth() - 40, 30,
                        juce::Justification::centredLeft, true);

            g.setColour (juce::Colour (0xffc7d2dc));
            g.setFont (juce::Font (juce::FontOptions (14.0f)));
            g.drawFittedText ("MIDI effect: route output to a GM drum instrument.\n"
                              "Cymbal mutes are omitted; hi-hat CC triggers use closed hi-hat.",
                              20, 60, getWidth() - 40, 65,
                              juce::Justification::centredLeft, 3, 0.0f, juce::GlyphArrangementOptions{});
        }

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotefoldEditor)
    };

    // juce::MidiBuffer steps over a stored event by a 16-bit sum of its size
    // and its 6-byte header, which wraps for anything longer: adding an event
    // after such a message would hang or corrupt the buffer.
    constexpr int maxStorableMessageBytes = 0xffff - 6;

    // The table covers note numbers 0-127 only; a note message too short to
    // carry a note number, or carrying a byte above 127, has no entry.
    bool hasTableEntry (const juce::MidiMessage& m)
    {
        return m.getRawDataSize() >= 2 && m.getNoteNumber() < (int) drum_map::mapping.size();
    }
}

//==============================================================================
NotefoldProcessor::NotefoldProcessor()
    : AudioProcessor (BusesProperties())
{
}

NotefoldProcessor::~NotefoldProcessor() = default;

//==============================================================================
void NotefoldProcessor::prepareToPlay (double, int)
{
    // A fixed reserve, so that a normal block's output never allocates on the
    // audio thread, whatever the rate or block size.
    mappedMidi.ensureSize (65536);
}

void NotefoldProcessor::releaseResources()
{
}

void NotefoldProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer& midi)
{
    mappedMidi.clear();

    for (const auto metadata : midi)
    {
        if (metadata.numBytes > maxStorableMessageBytes)
            continue;

        auto message = metadata.getMessage();

        if ((message.isNoteOnOrOff() || message.isAftertouch()) && hasTableEntry (message))
        {
            const auto mapped = drum_map::mapping[(size_t) message.getNoteNumber()];

            if (mapped < 0)
                continue;

            message.setNoteNumber (mapped);
        }

        mappedMidi.addEvent (message, metadata.samplePosition);
    }

    midi.swapWith (mappedMidi);
}

//==============================================================================
juce::AudioProcessorEditor* NotefoldProcessor::createEditor()
{
    return new NotefoldEditor (*this);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new NotefoldProcessor();
}
