// The edit controller of a connected instance: the parameters a host lists
// and automates, its MIDI-controller mapping and its editor view.

#include "Vst3TestHost.h"

#include <gtest/gtest.h>

using namespace host_test;
using namespace Steinberg;

namespace
{
    // ID of the first controller parameter. The others follow consecutively, channel by channel,
    // 130 per channel.
    constexpr Vst::ParamID firstControllerId = 0x6d636d00;
    constexpr int numChannels = 16;
    constexpr int numControllers = 130;   // 0-127, then channel pressure and pitch bend

    class Controller : public InstanceTest
    {
    protected:
        // The edit controller of the connected instance that InstanceTest provides.
        Vst::IEditController& controller() const  { return instance->getController(); }
    };
}

//==============================================================================
TEST_F (Controller, ListsBypassThenTheMidiControllerParameters)
{
    // 1 + 16 × 130 = 2081 parameters: bypass first, then one for each channel and controller
    // number.
    ASSERT_EQ (controller().getParameterCount(), 1 + numChannels * numControllers);

    struct Expected
    {
        int32 index;
        Vst::ParamID id;
        const char* title;
        const char* shortTitle;
        int32 stepCount;
        int32 flags;
    };

    // Index 1235 is 1 + 9 × 130 + 64, which is channel 9, controller 64 and ID offset 1234. Index
    // 2080 is the last, channel 15, controller 129. Titles count channels from 0.
    const Expected spotChecks[]
    {
        { 0,    0x62797073,            "Bypass",           "Bypass", 1, Vst::ParameterInfo::kCanAutomate | Vst::ParameterInfo::kIsBypass },
        { 1,    0x6d636d00,            "MIDI CC 0|0",      "",       0, 0 },
        { 1235, 0x6d636d00 + 1234,     "MIDI CC 9|64",     "",       0, 0 },
        { 2080, 0x6d636d00 + 2079,     "MIDI CC 15|129",   "",       0, 0 },
    };

    for (const auto& expected : spotChecks)
    {
        SCOPED_TRACE (expected.title);

        Vst::ParameterInfo info {};
        ASSERT_EQ (controller().getParameterInfo (expected.index, info), kResultOk);
        EXPECT_EQ (info.id, expected.id);
        EXPECT_EQ (fromUtf16 (info.title), expected.title);
        EXPECT_EQ (fromUtf16 (info.shortTitle), expected.shortTitle);
        EXPECT_EQ (fromUtf16 (info.units), "");
        EXPECT_EQ (info.stepCount, expected.stepCount);
        // Every listed parameter defaults to 0.
        EXPECT_EQ (info.defaultNormalizedValue, 0.0);
        EXPECT_EQ (info.unitId, Vst::kRootUnitId);
        EXPECT_EQ (info.flags, expected.flags);
    }

    // Every emulation parameter: channel by channel, controller by controller.
    for (int channel = 0; channel < numChannels; ++channel)
    {
        for (int cc = 0; cc < numControllers; ++cc)
        {
            // Index 0 is bypass, so controller parameters start at index 1.
            const auto index = 1 + channel * numControllers + cc;

            Vst::ParameterInfo info {};
            ASSERT_EQ (controller().getParameterInfo (index, info), kResultOk) << index;
            ASSERT_EQ (info.id, firstControllerId + (Vst::ParamID) (index - 1)) << index;
            ASSERT_EQ (fromUtf16 (info.title), "MIDI CC " + juce::String (channel) + "|" + juce::String (cc)) << index;
            // Unlike bypass, no controller parameter carries any flag.
            ASSERT_EQ (info.flags, 0) << index;
        }
    }
}

TEST_F (Controller, HasNoProgramChangeParameter)
{
    // Every index is read, bypass included, and none may carry the program-change flag.
    for (int32 i = 0; i < controller().getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        ASSERT_EQ (controller().getParameterInfo (i, info), kResultOk);
        EXPECT_EQ (info.flags & Vst::ParameterInfo::kIsProgramChange, 0) << i;
    }
}

TEST_F (Controller, MapsEveryMidiControllerToItsParameter)
{
    auto mapping = queryPluginInterface<Vst::IMidiMapping> (&controller());
    ASSERT_NE (mapping, nullptr);

    Vst::ParamID id = 0;
    // Channel 9, controller 64 gives offset 9 × 130 + 64 = 1234, the same parameter found at list
    // index 1235.
    ASSERT_EQ (mapping->getMidiControllerAssignment (0, 9, 64, id), kResultTrue);
    EXPECT_EQ (id, firstControllerId + 1234);

    for (int16 channel = 0; channel < numChannels; ++channel)
    {
        for (int16 cc = 0; cc < numControllers; ++cc)
        {
            // The bus index plays no part.
            for (int32 bus : { 0, 1 })
            {
                // Cleared before each call, so a value left from the previous call cannot pass.
                id = 0;
                ASSERT_EQ (mapping->getMidiControllerAssignment (bus, channel, cc, id), kResultTrue);
                // The loop includes controller numbers 128 and 129, so channel pressure and pitch
                // bend map like the others.
                ASSERT_EQ (id, firstControllerId + (Vst::ParamID) (channel * numControllers + cc))
                    << "channel " << channel << ", controller " << cc << ", bus " << bus;
            }
        }
    }
}

TEST_F (Controller, CreatesOnlyTheEditorView)
{
    // Creating the view builds the editor component but opens no window, so
    // this needs no display.
    IPtr<IPlugView> view = owned (controller().createView (Vst::ViewType::kEditor));
    ASSERT_NE (view, nullptr);

    ViewRect size {};
    ASSERT_EQ (view->getSize (&size), kResultTrue);
    // A fixed size of 440 by 150.
    EXPECT_EQ (size.getWidth(), 440);
    EXPECT_EQ (size.getHeight(), 150);
    // The view reports support for X11 window embedding.
    EXPECT_EQ (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID), kResultTrue);
    EXPECT_EQ (view->canResize(), kResultFalse);

    // owned() took over the reference that createView returned, so clearing the pointer releases
    // the view before the calls below.
    view = nullptr;

    // Only the editor view type is created. Any other name, and null, give no view.
    EXPECT_EQ (controller().createView ("inspector"), nullptr);
    EXPECT_EQ (controller().createView (nullptr), nullptr);
}
