/*
 * Implements the test host's loading, host-side objects and instance lifecycle. Vst3Module opens
 * the library with dlopen, resolves its three entry points, calls ModuleEntry and keeps one
 * factory. StateStream, EventList and ParameterChanges are objects the plug-in reads and writes
 * during calls, and all three answer queryInterface through answerQuery. PluginInstance uses a
 * loaded module's factory to create and initialise the component and controller, then connects
 * them. Callers must activate before process, and the instance must be destroyed before the module
 * that made it.
 */
#include "Vst3TestHost.h"

#include <dlfcn.h>

#include <cstring>

namespace host_test
{
    using namespace Steinberg;

    juce::String getBundlePath()
    {
        // The path comes from the NOTEFOLD_BUNDLE_PATH macro, so it is fixed when this file is
        // compiled.
        return NOTEFOLD_BUNDLE_PATH;
    }

    juce::String getLibraryPath()
    {
        // Only the x86_64 Linux library inside the bundle is looked up.
        return getBundlePath() + "/Contents/x86_64-linux/Notefold.so";
    }

    ClassId toClassId (const TUID uid)
    {
        ClassId result;
        // A TUID is 16 bytes, so this copies the whole identifier into the array.
        std::memcpy (result.data(), uid, result.size());
        return result;
    }

    FIDString toFid (const ClassId& id)
    {
        // The returned pointer aims into id's own storage, so id must outlive every use of the
        // FIDString.
        return reinterpret_cast<FIDString> (id.data());
    }

    juce::String fromUtf16 (const char16* text)
    {
        // The text must be null-terminated, since the string is read up to its terminator.
        return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
    }

    //==============================================================================
    Vst3Module::Vst3Module()
    {
        // RTLD_NOW resolves every symbol at load, so an unresolved symbol fails here rather than
        // at a later call.
        handle = dlopen (getLibraryPath().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

        if (handle == nullptr)
        {
            error = "dlopen failed: " + juce::String (dlerror());
            // Each early return leaves factory null, so isLoaded is false and error names the step
            // that stopped.
            return;
        }

        getFactoryFunction = reinterpret_cast<GetFactoryFunction> (dlsym (handle, "GetPluginFactory"));
        moduleEntry = reinterpret_cast<ModuleEntryFunction> (dlsym (handle, "ModuleEntry"));
        moduleExit = reinterpret_cast<ModuleExitFunction> (dlsym (handle, "ModuleExit"));

        if (getFactoryFunction == nullptr || moduleEntry == nullptr || moduleExit == nullptr)
        {
            error = "an entry point is missing";
            return;
        }

        // entered is set only on success, so the destructor calls ModuleExit only after a
        // successful ModuleEntry.
        entered = moduleEntry (handle);

        if (! entered)
        {
            error = "ModuleEntry returned false";
            return;
        }

        factory = getFactoryFunction();

        if (factory == nullptr)
            error = "GetPluginFactory returned no factory";
    }

    Vst3Module::~Vst3Module()
    {
        // Teardown runs in reverse order: release the factory, then ModuleExit, then dlclose, so
        // no call reaches code after it is unmapped.
        if (factory != nullptr)
            factory->release();

        if (entered)
            moduleExit();

        if (handle != nullptr)
            dlclose (handle);
    }

    IPluginFactory* Vst3Module::callGetPluginFactory() const
    {
        // These three calls do not check their pointers, so they need a module whose constructor
        // got past the entry-point check.
        return getFactoryFunction();
    }

    bool Vst3Module::callModuleEntry() const
    {
        return moduleEntry (handle);
    }

    bool Vst3Module::callModuleExit() const
    {
        return moduleExit();
    }

    //==============================================================================
    template <typename Interface>
    static tresult answerQuery (Interface* self, const TUID iid, void** obj)
    {
        // Both the requested interface and FUnknown are answered with an added reference. Under
        // HOST_TEST_OWNED_REFCOUNT that only moves the count, and the object is never deleted.
        if (FUnknownPrivate::iidEqual (iid, Interface::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            self->addRef();
            *obj = self;
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    //==============================================================================
    StateStream::StateStream (std::vector<std::uint8_t> initialBytes)
        : bytes (std::move (initialBytes))
    {
    }

    tresult PLUGIN_API StateStream::queryInterface (const TUID targetIid, void** obj)
    {
        return answerQuery<IBStream> (this, targetIid, obj);
    }

    tresult PLUGIN_API StateStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
    {
        if (numBytes < 0)
            return kInvalidArgument;

        // Reads are cut to what remains, e.g. 10 bytes at position 7 and a request of 8 gives 3.
        const auto count = std::min ((size_t) numBytes, bytes.size() - position);

        if (count > 0)
            std::memcpy (buffer, bytes.data() + position, count);

        // A short or empty read still returns kResultOk; the caller learns the count only through
        // numBytesRead.
        position += count;

        if (numBytesRead != nullptr)
            *numBytesRead = (int32) count;

        return kResultOk;
    }

    tresult PLUGIN_API StateStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
    {
        if (numBytes < 0)
            return kInvalidArgument;

        const auto count = (size_t) numBytes;

        // Writing past the end grows the vector with zeros, e.g. 4 bytes, seek to 10, write 2
        // gives 12 bytes with 4-9 zero.
        if (position + count > bytes.size())
            bytes.resize (position + count);

        if (count > 0)
            std::memcpy (bytes.data() + position, buffer, count);

        position += count;

        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;

        return kResultOk;
    }

    tresult PLUGIN_API StateStream::seek (int64 pos, int32 mode, int64* result)
    {
        // Any mode other than set or current counts from the end.
        const auto base = mode == kIBSeekSet ? (int64) 0
                        : mode == kIBSeekCur ? (int64) position
                                             : (int64) bytes.size();

        const auto target = base + pos;

        // A negative target is refused and the position is left unchanged; a target past the end
        // is accepted.
        if (target < 0)
            return kInvalidArgument;

        position = (size_t) target;

        if (result != nullptr)
            *result = target;

        return kResultOk;
    }

    tresult PLUGIN_API StateStream::tell (int64* pos)
    {
        if (pos == nullptr)
            return kInvalidArgument;

        *pos = (int64) position;
        return kResultOk;
    }

    //==============================================================================
    tresult PLUGIN_API EventList::queryInterface (const TUID targetIid, void** obj)
    {
        return answerQuery<Vst::IEventList> (this, targetIid, obj);
    }

    int32 PLUGIN_API EventList::getEventCount()
    {
        return (int32) events.size();
    }

    tresult PLUGIN_API EventList::getEvent (int32 index, Vst::Event& e)
    {
        if (index < 0 || (size_t) index >= events.size())
            return kInvalidArgument;

        // The event is copied out, so the caller's Event does not refer into the vector.
        e = events[(size_t) index];
        return kResultOk;
    }

    tresult PLUGIN_API EventList::addEvent (Vst::Event& e)
    {
        // Events keep the order they are added in; nothing sorts them by sampleOffset.
        events.push_back (e);
        return kResultOk;
    }

    //==============================================================================
    void ParameterChanges::set (Vst::ParamID id, double value, int32 sampleOffset)
    {
        // A second set for the same id appends another point to that id's queue rather than
        // replacing the first.
        int32 index = 0;

        // addParameterData writes the queue's index into index, and then addPoint reuses the
        // variable for the point's index.
        if (auto* queue = addParameterData (id, index))
            queue->addPoint (sampleOffset, value, index);
    }

    tresult PLUGIN_API ParameterChanges::queryInterface (const TUID targetIid, void** obj)
    {
        return answerQuery<Vst::IParameterChanges> (this, targetIid, obj);
    }

    int32 PLUGIN_API ParameterChanges::getParameterCount()
    {
        return (int32) queues.size();
    }

    Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData (int32 index)
    {
        if (index < 0 || (size_t) index >= queues.size())
            return nullptr;

        return queues[(size_t) index].get();
    }

    Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData (const Vst::ParamID& id, int32& index)
    {
        // The linear search keeps exactly one queue per parameter id.
        for (size_t i = 0; i < queues.size(); ++i)
        {
            if (queues[i]->getParameterId() == id)
            {
                index = (int32) i;
                return queues[i].get();
            }
        }

        // Queues live on the heap, so returned pointers stay valid when the vector grows.
        queues.push_back (std::make_unique<Queue> (id));
        index = (int32) queues.size() - 1;
        return queues.back().get();
    }

    tresult PLUGIN_API ParameterChanges::Queue::queryInterface (const TUID targetIid, void** obj)
    {
        return answerQuery<Vst::IParamValueQueue> (this, targetIid, obj);
    }

    tresult PLUGIN_API ParameterChanges::Queue::getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value)
    {
        if (index < 0 || (size_t) index >= points.size())
            return kInvalidArgument;

        sampleOffset = points[(size_t) index].first;
        value = points[(size_t) index].second;
        return kResultOk;
    }

    tresult PLUGIN_API ParameterChanges::Queue::addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index)
    {
        // Points are stored as given, with no sorting or merging of offsets.
        points.emplace_back (sampleOffset, value);
        index = (int32) points.size() - 1;
        return kResultOk;
    }

    //==============================================================================
    PluginInstance::PluginInstance (IPluginFactory& factory)
    {
        // Construction stops at the first failure and leaves later pointers null, which isValid
        // reports. The destructor checks each pointer, so it handles that partial state.
        component = createPluginObject<Vst::IComponent> (factory, componentClassId);

        // Both objects are initialised with no host context.
        if (component == nullptr || component->initialize (nullptr) != kResultOk)
            return;

        // If the component lacks IAudioProcessor, processor stays null and the instance is
        // invalid.
        processor = queryPluginInterface<Vst::IAudioProcessor> (component);

        TUID controllerId {};

        // The controller class is the one the component names, not the header's controllerClassId.
        if (component->getControllerClassId (controllerId) != kResultOk)
            return;

        controller = createPluginObject<Vst::IEditController> (factory, toClassId (controllerId));

        if (controller == nullptr || controller->initialize (nullptr) != kResultOk)
            return;

        componentConnection = queryPluginInterface<Vst::IConnectionPoint> (component);
        controllerConnection = queryPluginInterface<Vst::IConnectionPoint> (controller);

        // Each side is connected to the other, and only when both expose IConnectionPoint.
        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            componentConnection->connect (controllerConnection);
            controllerConnection->connect (componentConnection);
        }
    }

    PluginInstance::~PluginInstance()
    {
        // Processing stops before the connections are cut and the objects terminated.
        deactivate();

        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            componentConnection->disconnect (controllerConnection);
            controllerConnection->disconnect (componentConnection);
        }

        componentConnection = nullptr;
        controllerConnection = nullptr;

        // The controller is terminated before the component, the reverse of creation.
        if (controller != nullptr)
            controller->terminate();

        if (component != nullptr)
            component->terminate();

        controller = nullptr;
        processor = nullptr;
        component = nullptr;
    }

    bool PluginInstance::activate()
    {
        // The setup is realtime, 32-bit samples, at most 256 samples per block, at 48000 Hz.
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, 256, 48000.0 };

        if (processor->setupProcessing (setup) != kResultOk)
            return false;

        if (component->setActive (true) != kResultOk)
            return false;

        // active is set once setActive succeeds, so deactivate undoes it whatever setProcessing
        // returns.
        active = true;
        processor->setProcessing (true);
        return true;
    }

    void PluginInstance::deactivate()
    {
        // The flag makes deactivate a no-op when repeated, which lets the destructor call it
        // unconditionally.
        if (! active)
            return;

        processor->setProcessing (false);
        component->setActive (false);
        active = false;
    }

    tresult PluginInstance::process (int32 numSamples, EventList* input, EventList* output, ParameterChanges* changes)
    {
        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = numSamples;
        // There are no audio buses, so only events and parameter changes reach the plug-in.
        data.numInputs = 0;
        data.numOutputs = 0;
        data.inputs = nullptr;
        data.outputs = nullptr;
        data.inputParameterChanges = changes;
        data.outputParameterChanges = nullptr;
        data.inputEvents = input;
        data.outputEvents = output;
        // The plug-in gets no process context, so there is no tempo or transport.
        data.processContext = nullptr;

        return processor->process (data);
    }

    //==============================================================================
    Vst::Event makeNoteOn (int32 sampleOffset, int channel, int pitch, float velocity)
    {
        // Zero-initialisation clears the unused event fields; a noteId of -1 carries no note
        // identifier.
        Vst::Event e {};
        e.busIndex = 0;
        e.sampleOffset = sampleOffset;
        e.type = Vst::Event::kNoteOnEvent;
        // Channel and pitch are narrowed to int16 without range checks, so out-of-range test
        // values reach the plug-in as given.
        e.noteOn.channel = (int16) channel;
        e.noteOn.pitch = (int16) pitch;
        e.noteOn.velocity = velocity;
        e.noteOn.noteId = -1;
        return e;
    }

    Vst::Event makeNoteOff (int32 sampleOffset, int channel, int pitch, float velocity)
    {
        Vst::Event e {};
        e.busIndex = 0;
        e.sampleOffset = sampleOffset;
        e.type = Vst::Event::kNoteOffEvent;
        e.noteOff.channel = (int16) channel;
        e.noteOff.pitch = (int16) pitch;
        e.noteOff.velocity = velocity;
        e.noteOff.noteId = -1;
        return e;
    }
}
