// The module and its factory, as a host reads them before creating anything:
// the entry points, the factory information and the two classes. (Which
// symbols the library exports is checked with the bundle's files.)

#include "Vst3TestHost.h"

#include <gtest/gtest.h>

using namespace host_test;
using namespace Steinberg;

namespace
{
    // One row per factory class: its index, its ID and its category.
    struct ExpectedClass
    {
        int index;
        ClassId classId;
        const char* category;
    };

    // The component is at index 0 and the controller at index 1. Every form of class info is
    // checked against these rows.
    const ExpectedClass expectedClasses[]
    {
        { 0, componentClassId,  "Audio Module Class" },
        { 1, controllerClassId, "Component Controller Class" },
    };

    // Each test gets its own Vst3Module. SetUp stops the test, printing the loader's error, when
    // loading fails.
    class Factory : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (module.isLoaded()) << module.getError();
        }

        Vst3Module module;
    };
}

//==============================================================================
TEST_F (Factory, ModuleEntryAndExitAlwaysSucceed)
{
    // Nested entries, as several hosts in one process would make them.
    EXPECT_TRUE (module.callModuleEntry());
    // This exit pairs with the entry just made.
    EXPECT_TRUE (module.callModuleExit());
}

TEST_F (Factory, EveryGetPluginFactoryCallGivesANewFactoryOwnedByTheCaller)
{
    // A second factory, beside the one the module already holds, must be a different object.
    auto* second = module.callGetPluginFactory();
    ASSERT_NE (second, nullptr);
    EXPECT_NE (second, &module.getFactory());

    // Reference count 1: one addRef makes it 2, two releases free it.
    EXPECT_EQ (second->addRef(), 2u);
    EXPECT_EQ (second->release(), 1u);

    // The new factory answers like the first: two classes, with the same name.
    EXPECT_EQ (second->countClasses(), 2);

    PClassInfo2 info {};
    // IPluginFactory2 is reached through FUnknownPtr to read the class name.
    ASSERT_EQ (FUnknownPtr<IPluginFactory2> (second)->getClassInfo2 (0, &info), kResultOk);
    EXPECT_STREQ (info.name, "Pellory to GM");

    // The last release returns 0, so the caller held the only reference.
    EXPECT_EQ (second->release(), 0u);
}

TEST_F (Factory, AnswersTheFactoryInterfacesOnly)
{
    auto& factory = module.getFactory();

    // The factory must answer all three factory interfaces.
    EXPECT_NE (queryPluginInterface<IPluginFactory> (&factory), nullptr);
    EXPECT_NE (queryPluginInterface<IPluginFactory2> (&factory), nullptr);
    EXPECT_NE (queryPluginInterface<IPluginFactory3> (&factory), nullptr);

    // Seeded with a non-null pointer, so the next check shows that the refusal writes nullptr.
    void* other = &factory;
    EXPECT_NE (factory.queryInterface (Vst::IComponent::iid, &other), kResultOk);
    EXPECT_EQ (other, nullptr);
}

TEST_F (Factory, Information)
{
    PFactoryInfo info {};
    ASSERT_EQ (module.getFactory().getFactoryInfo (&info), kResultOk);

    // Only the vendor is filled in. URL and email are empty strings.
    EXPECT_STREQ (info.vendor, "Morvelle Notefold");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, 16);
}

TEST_F (Factory, ClassesInEveryForm)
{
    auto& factory = module.getFactory();
    ASSERT_EQ (factory.countClasses(), 2);

    // FUnknownPtr queries the interface and is null when the interface is not supported.
    FUnknownPtr<IPluginFactory2> factory2 (&factory);
    FUnknownPtr<IPluginFactory3> factory3 (&factory);
    ASSERT_NE (factory2, nullptr);
    ASSERT_NE (factory3, nullptr);

    for (const auto& expected : expectedClasses)
    {
        SCOPED_TRACE (expected.category);

        // The basic form carries ID, cardinality, category and name.
        PClassInfo basic {};
        ASSERT_EQ (factory.getClassInfo (expected.index, &basic), kResultOk);
        EXPECT_EQ (toClassId (basic.cid), expected.classId);
        EXPECT_EQ (basic.cardinality, 0x7FFFFFFF);
        EXPECT_STREQ (basic.category, expected.category);
        EXPECT_STREQ (basic.name, "Pellory to GM");

        // The IPluginFactory2 form adds flags, subcategories, vendor, version and SDK version as
        // 8-bit strings.
        PClassInfo2 ascii {};
        ASSERT_EQ (factory2->getClassInfo2 (expected.index, &ascii), kResultOk);
        EXPECT_EQ (toClassId (ascii.cid), expected.classId);
        EXPECT_EQ (ascii.cardinality, 0x7FFFFFFF);
        EXPECT_STREQ (ascii.category, expected.category);
        EXPECT_STREQ (ascii.name, "Pellory to GM");
        EXPECT_EQ (ascii.classFlags, 0u);
        // The subcategory "Fx" is what JUCE's hosting reports as the plug-in's category.
        EXPECT_STREQ (ascii.subCategories, "Fx");
        EXPECT_STREQ (ascii.vendor, "Morvelle Notefold");
        EXPECT_STREQ (ascii.version, "1.0.0");
        EXPECT_STREQ (ascii.sdkVersion, "VST 3.8.0");

        // The IPluginFactory3 form carries the same values as UTF-16 strings, read back through
        // fromUtf16.
        PClassInfoW wide {};
        ASSERT_EQ (factory3->getClassInfoUnicode (expected.index, &wide), kResultOk);
        EXPECT_EQ (toClassId (wide.cid), expected.classId);
        EXPECT_EQ (wide.cardinality, 0x7FFFFFFF);
        EXPECT_STREQ (wide.category, expected.category);
        EXPECT_EQ (fromUtf16 (wide.name), "Pellory to GM");
        EXPECT_EQ (wide.classFlags, 0u);
        EXPECT_STREQ (wide.subCategories, "Fx");
        EXPECT_EQ (fromUtf16 (wide.vendor), "Morvelle Notefold");
        EXPECT_EQ (fromUtf16 (wide.version), "1.0.0");
        EXPECT_EQ (fromUtf16 (wide.sdkVersion), "VST 3.8.0");
    }
}

TEST_F (Factory, CreateInstanceRefusesUnknownClassesAndMissingInterfaces)
{
    struct Case
    {
        const char* name;
        ClassId classId;
        const TUID& interfaceId;
    };

    // An ID that neither class uses.
    const ClassId madeUp { 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                           0x5A, 0x76, 0x6B, 0x71, 0x52, 0x71, 0x37, 0x68 };

    // createInstance must refuse an unknown class, and a known class asked for the other class's
    // interface.
    const Case cases[]
    {
        { "made-up class",                      madeUp,            Vst::IComponent::iid },
        { "component asked for a controller",   componentClassId,  Vst::IEditController::iid },
        { "controller asked for a component",   controllerClassId, Vst::IComponent::iid },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Seeded non-null, so the check below shows that createInstance writes nullptr when it
        // refuses.
        void* object = &module;
        EXPECT_EQ (module.getFactory().createInstance (toFid (c.classId), c.interfaceId, &object), kNoInterface);
        EXPECT_EQ (object, nullptr);
    }
}

TEST_F (Factory, ControllerOnItsOwnHasNoProcessor)
{
    // Created without a component, the controller has no processor to list
    // parameters or programs for.
    auto controller = createPluginObject<Vst::IEditController> (module.getFactory(), controllerClassId);
    ASSERT_NE (controller, nullptr);
    // Initialized with no host context.
    ASSERT_EQ (controller->initialize (nullptr), kResultOk);

    // Reports no parameters, where the connected controller lists 2081.
    EXPECT_EQ (controller->getParameterCount(), 0);

    // terminate pairs with the initialize above.
    controller->terminate();
}

TEST_F (Factory, ComponentNamesTheControllerClass)
{
    auto component = createPluginObject<Vst::IComponent> (module.getFactory(), componentClassId);
    ASSERT_NE (component, nullptr);

    TUID controllerId {};
    // The component gives the ID of the controller class, which a host uses to create the matching
    // controller.
    ASSERT_EQ (component->getControllerClassId (controllerId), kResultOk);
    EXPECT_EQ (toClassId (controllerId), controllerClassId);
}
