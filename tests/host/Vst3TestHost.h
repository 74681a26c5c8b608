#pragma once

// A minimal VST3 host for the tests: it loads the built bundle's library,
// creates and connects the plug-in's component and edit controller, and
// hands them streams, event lists and parameter changes of its own, so that
// each test sees exactly what a host sees.

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors_headless/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace host_test
{
    using Steinberg::int32;
    using Steinberg::int64;
    using Steinberg::tresult;

    //==============================================================================
    // The bundle under test and the library inside it.
    juce::String getBundlePath();
    juce::String getLibraryPath();

    using ClassId = std::array<std::uint8_t, 16>;

    // The factory's two class identifiers, byte for byte.
    inline constexpr ClassId componentClassId  { 0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB,
                                                 0x5A, 0x76, 0x6B, 0x71, 0x52, 0x71, 0x37, 0x68 };
    inline constexpr ClassId controllerClassId { 0xAB, 0xCD, 0xEF, 0x01, 0x12, 0x34, 0xAB, 0xCD,
                                                 0x5A, 0x76, 0x6B, 0x71, 0x52, 0x71, 0x37, 0x68 };

    ClassId toClassId (const Steinberg::TUID uid);
    Steinberg::FIDString toFid (const ClassId& id);

    // UTF-16 text of a VST3 structure, as a juce::String.
    juce::String fromUtf16 (const Steinberg::char16* text);

    //==============================================================================
    // Reference counting for the host's own objects, which the tests own: the
    // plug-in may add and release references while it uses one, but its last
    // release never deletes it.
    #define HOST_TEST_OWNED_REFCOUNT \
        Steinberg::uint32 PLUGIN_API addRef() override   { return (Steinberg::uint32) ++refCount; } \
        Steinberg::uint32 PLUGIN_API release() override  { return (Steinberg::uint32) --refCount; } \
        std::atomic<int> refCount { 1 };

    //==============================================================================
    // The bundle's library, loaded and entered as a host does it: dlopen,
    // ModuleEntry with the library's handle, one factory from GetPluginFactory;
    // on destruction the factory is released, ModuleExit called and the
    // library closed.
    class Vst3Module
    {
    public:
        Vst3Module();
        ~Vst3Module();

        bool isLoaded() const noexcept                         { return factory != nullptr; }
        juce::String getError() const                           { return error; }
        Steinberg::IPluginFactory& getFactory() const noexcept  { return *factory; }

        // A further call of the library's GetPluginFactory; the caller owns the result.
        Steinberg::IPluginFactory* callGetPluginFactory() const;

        bool callModuleEntry() const;
        bool callModuleExit() const;

    private:
        using GetFactoryFunction  = Steinberg::IPluginFactory* (PLUGIN_API*)();
        using ModuleEntryFunction = bool (*) (void*);
        using ModuleExitFunction  = bool (*)();

        void* handle = nullptr;
        GetFactoryFunction getFactoryFunction = nullptr;
        ModuleEntryFunction moduleEntry = nullptr;
        ModuleExitFunction moduleExit = nullptr;
        bool entered = false;
        Steinberg::IPluginFactory* factory = nullptr;
        juce::String error;

        JUCE_DECLARE_NON_COPYABLE (Vst3Module)
    };

    //==============================================================================
    // A growable in-memory IBStream, like the ones hosts save state into.
    class StateStream final : public Steinberg::IBStream
    {
    public:
        StateStream() = default;
        explicit StateStream (std::vector<std::uint8_t> initialBytes);
        virtual ~StateStream() = default;

        tresult PLUGIN_API queryInterface (const Steinberg::TUID targetIid, void** obj) override;
        HOST_TEST_OWNED_REFCOUNT

        tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override;
        tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override;
        tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override;
        tresult PLUGIN_API tell (int64* pos) override;

        const std::vector<std::uint8_t>& getBytes() const noexcept  { return bytes; }

    private:
        std::vector<std::uint8_t> bytes;
        size_t position = 0;
    };

    //==============================================================================
    // The events of one direction of one process call.
    class EventList final : public Steinberg::Vst::IEventList
    {
    public:
        EventList() = default;
        virtual ~EventList() = default;

        tresult PLUGIN_API queryInterface (const Steinberg::TUID targetIid, void** obj) override;
        HOST_TEST_OWNED_REFCOUNT

        int32 PLUGIN_API getEventCount() override;
        tresult PLUGIN_API getEvent (int32 index, Steinberg::Vst::Event& e) override;
        tresult PLUGIN_API addEvent (Steinberg::Vst::Event& e) override;

        const std::vector<Steinberg::Vst::Event>& getEvents() const noexcept  { return events; }

    private:
        std::vector<Steinberg::Vst::Event> events;
    };

    //==============================================================================
    // Parameter changes for one process call: one point per parameter.
    class ParameterChanges final : public Steinberg::Vst::IParameterChanges
    {
    public:
        ParameterChanges() = default;
        virtual ~ParameterChanges() = default;

        void set (Steinberg::Vst::ParamID id, double value, int32 sampleOffset = 0);

        tresult PLUGIN_API queryInterface (const Steinberg::TUID targetIid, void** obj) override;
        HOST_TEST_OWNED_REFCOUNT

        int32 PLUGIN_API getParameterCount() override;
        Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override;
        Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id, int32& index) override;

    private:
        class Queue final : public Steinberg::Vst::IParamValueQueue
        {
        public:
            explicit Queue (Steinberg::Vst::ParamID idIn) : id (idIn) {}
            virtual ~Queue() = default;

            tresult PLUGIN_API queryInterface (const Steinberg::TUID targetIid, void** obj) override;
            HOST_TEST_OWNED_REFCOUNT

            Steinberg::Vst::ParamID PLUGIN_API getParameterId() override  { return id; }
            int32 PLUGIN_API getPointCount() override                     { return (int32) points.size(); }
            tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Steinberg::Vst::ParamValue& value) override;
            tresult PLUGIN_API addPoint (int32 sampleOffset, Steinberg::Vst::ParamValue value, int32& index) override;

        private:
            Steinberg::Vst::ParamID id;
            std::vector<std::pair<int32, Steinberg::Vst::ParamValue>> points;
        };

        std::vector<std::unique_ptr<Queue>> queues;
    };

    //==============================================================================
    // One plug-in instance as a host sets it up: the component created from
    // the factory and initialised, its edit controller created from the class
    // the component names, both connected through IConnectionPoint. The
    // destructor undoes it all in the host's order.
    class PluginInstance
    {
    public:
        explicit PluginInstance (Steinberg::IPluginFactory&);
        ~PluginInstance();

        bool isValid() const noexcept  { return component != nullptr && processor != nullptr && controller != nullptr; }

        Steinberg::Vst::IComponent& getComponent() const noexcept            { return *component; }
        Steinberg::Vst::IAudioProcessor& getProcessor() const noexcept       { return *processor; }
        Steinberg::Vst::IEditController& getController() const noexcept      { return *controller; }

        // setupProcessing for 32-bit samples at 48 kHz and 256 samples, then
        // setActive and setProcessing; and the reverse.
        bool activate();
        void deactivate();

        // One process call of numSamples samples; the plug-in has no audio bus.
        tresult process (int32 numSamples, EventList* input, EventList* output, ParameterChanges* changes);

    private:
        Steinberg::IPtr<Steinberg::Vst::IComponent> component;
        Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processor;
        Steinberg::IPtr<Steinberg::Vst::IEditController> controller;
        Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> componentConnection, controllerConnection;
        bool active = false;

        JUCE_DECLARE_NON_COPYABLE (PluginInstance)
    };

    //==============================================================================
    // A test with the bundle's library loaded and one connected instance.
    class InstanceTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (module.isLoaded()) << module.getError();
            instance = std::make_unique<PluginInstance> (module.getFactory());
            ASSERT_TRUE (instance->isValid());
        }

        void TearDown() override
        {
            instance.reset();
        }

        Vst3Module module;
        std::unique_ptr<PluginInstance> instance;
    };

    //==============================================================================
    // VST3 events as the tests write them.
    Steinberg::Vst::Event makeNoteOn (int32 sampleOffset, int channel, int pitch, float velocity);
    Steinberg::Vst::Event makeNoteOff (int32 sampleOffset, int channel, int pitch, float velocity);

    // Queries an interface of a plug-in object; null when the object lacks it.
    template <typename Interface>
    Steinberg::IPtr<Interface> queryPluginInterface (Steinberg::FUnknown* object)
    {
        if (object == nullptr)
            return {};

        Interface* result = nullptr;

        if (object->queryInterface (Interface::iid, reinterpret_cast<void**> (&result)) != Steinberg::kResultOk)
            return {};

        return Steinberg::owned (result);
    }

    // Creates a class of the factory, asking it for the given interface.
    template <typename Interface>
    Steinberg::IPtr<Interface> createPluginObject (Steinberg::IPluginFactory& factory, const ClassId& classId)
    {
        Interface* result = nullptr;

        if (factory.createInstance (toFid (classId), Interface::iid, reinterpret_cast<void**> (&result)) != Steinberg::kResultOk)
            return {};

        return Steinberg::owned (result);
    }
}
