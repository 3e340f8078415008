/*
 * Drives the extension's library as a COM server through its exported functions: a class object
 * makes menu objects, and the tests follow their reference counts, interface identity and the
 * answer of canUnloadNow. The expected counts are exact, so an extra or missing Release changes
 * the numbers that follow. ShellDll::get() gives the tests one shared library, so an object or
 * lock left behind by one test would also alter the unload answers in another.
 */
#include "tests/shell/windows/drop_data_object.h"
#include "tests/shell/windows/shell_test_support.h"

#include <gtest/gtest.h>

using namespace quorvane::shelltest;

namespace {

// {00000000-0000-0000-C000-000000000046} is IUnknown; any other class will do.
const CLSID otherClassId = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};

// The caller owns the one reference returned and must release it. The result code is dropped, so
// callers check for null instead.
IClassFactory *factory()
{
    IClassFactory *made = nullptr;
    ShellDll::get().getClassObject(menuClassId, IID_IClassFactory,
                                   reinterpret_cast<void **>(&made));
    return made;
}

TEST(ShellComServer, exportsAreThere)
{
    const ShellDll &library = ShellDll::get();
    ASSERT_NE(library.module, nullptr);
    EXPECT_NE(library.canUnloadNow, nullptr);
    EXPECT_NE(library.getClassObject, nullptr);
    EXPECT_NE(GetProcAddress(library.module, "DllRegisterServer"), nullptr);
    EXPECT_NE(GetProcAddress(library.module, "DllUnregisterServer"), nullptr);
}

TEST(ShellComServer, classObjectOnlyForTheServedClass)
{
    const ShellDll &library = ShellDll::get();
    // Starting from a pointer that is not null shows that the failing call itself clears the
    // output, as COM requires. Starting from null would hide a missing write.
    void *out = reinterpret_cast<void *>(1);
    EXPECT_EQ(library.getClassObject(otherClassId, IID_IClassFactory, &out),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);

    out = reinterpret_cast<void *>(1);
    // The class is the served one this time, but IShellExtInit belongs to the menu objects and not
    // to their factory.
    EXPECT_EQ(library.getClassObject(menuClassId, IID_IShellExtInit, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);

    // IID_IUnknown: a factory whose only reference is the caller's.
    IUnknown *unknown = nullptr;
    ASSERT_EQ(
        library.getClassObject(menuClassId, IID_IUnknown, reinterpret_cast<void **>(&unknown)),
        S_OK);
    ASSERT_NE(unknown, nullptr);
    // The count reads 2 only if getClassObject handed over a single reference. QueryInterface
    // below raises it from 1 to 2 again, and the two releases after it end at 0.
    EXPECT_EQ(unknown->AddRef(), 2u);
    EXPECT_EQ(unknown->Release(), 1u);
    IClassFactory *asFactory = nullptr;
    EXPECT_EQ(unknown->QueryInterface(IID_IClassFactory, reinterpret_cast<void **>(&asFactory)),
              S_OK);
    // IClassFactory derives from IUnknown, and the factory answers for both with one address.
    EXPECT_EQ(static_cast<void *>(asFactory), static_cast<void *>(unknown));
    asFactory->Release();
    EXPECT_EQ(unknown->Release(), 0u);
}

TEST(ShellComServer, createInstanceGivesEachInterfaceItsPointer)
{
    IClassFactory *made = factory();
    ASSERT_NE(made, nullptr);

    // Never called: aggregation is refused before anything else.
    int outer = 0;
    void *out = reinterpret_cast<void *>(1);
    EXPECT_EQ(made->CreateInstance(reinterpret_cast<IUnknown *>(&outer), IID_IUnknown, &out),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<void *>(1);
    EXPECT_EQ(made->CreateInstance(nullptr, IID_IDataObject, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);

    IShellExtInit *init = nullptr;
    IUnknown *unknown = nullptr;
    IContextMenu *menu = nullptr;
    ASSERT_EQ(made->CreateInstance(nullptr, IID_IShellExtInit, reinterpret_cast<void **>(&init)),
              S_OK);
    ASSERT_EQ(init->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&unknown)), S_OK);
    ASSERT_EQ(init->QueryInterface(IID_IContextMenu, reinterpret_cast<void **>(&menu)), S_OK);
    // The identity is the IContextMenu pointer; IShellExtInit is the other one.
    EXPECT_EQ(static_cast<void *>(unknown), static_cast<void *>(menu));
    EXPECT_NE(static_cast<void *>(init), static_cast<void *>(menu));
    IShellExtInit *again = nullptr;
    ASSERT_EQ(menu->QueryInterface(IID_IShellExtInit, reinterpret_cast<void **>(&again)), S_OK);
    EXPECT_EQ(again, init);
    // One count for the object, whichever pointer changes it.
    EXPECT_EQ(menu->AddRef(), 5u);
    // CreateInstance and three QueryInterface calls made 4 references, and AddRef made 5. Two
    // releases leave 3; unknown and menu give back one each, and the last one, held by init,
    // brings the count to 0.
    EXPECT_EQ(again->Release(), 4u);
    EXPECT_EQ(menu->Release(), 3u);
    unknown->Release();
    menu->Release();
    EXPECT_EQ(init->Release(), 0u);

    IContextMenu *direct = nullptr;
    // Storing the IUnknown result in an IContextMenu pointer is valid only because that pointer is
    // the object's identity, as checked above.
    ASSERT_EQ(made->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void **>(&direct)),
              S_OK);
    IContextMenu *viaMenu = nullptr;
    ASSERT_EQ(direct->QueryInterface(IID_IContextMenu, reinterpret_cast<void **>(&viaMenu)), S_OK);
    EXPECT_EQ(direct, viaMenu);
    viaMenu->Release();
    direct->Release();
    made->Release();
}

TEST(ShellComServer, canUnloadOnlyWithoutObjectsAndLocks)
{
    const ShellDll &library = ShellDll::get();
    IClassFactory *made = factory();
    ASSERT_NE(made, nullptr);
    // A factory alone does not hold the library.
    EXPECT_EQ(library.canUnloadNow(), S_OK);

    IContextMenu *menu = nullptr;
    ASSERT_EQ(made->CreateInstance(nullptr, IID_IContextMenu, reinterpret_cast<void **>(&menu)),
              S_OK);
    // One living menu object is enough to keep the library loaded; its release must bring the
    // answer back to S_OK.
    EXPECT_EQ(library.canUnloadNow(), S_FALSE);
    menu->Release();
    EXPECT_EQ(library.canUnloadNow(), S_OK);

    // No menu object is left here, so the lock alone has to hold the library. LockServer(FALSE)
    // must balance it, or the library would stay locked for the tests that follow.
    EXPECT_EQ(made->LockServer(TRUE), S_OK);
    EXPECT_EQ(library.canUnloadNow(), S_FALSE);
    EXPECT_EQ(made->LockServer(FALSE), S_OK);
    EXPECT_EQ(library.canUnloadNow(), S_OK);
    made->Release();
}

} // namespace
