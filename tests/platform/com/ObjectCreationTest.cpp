// Creating objects by class id and ProgID: the process's own class objects, the registry, the
// modules it names.

#include "platform/com/ObjectCreation.h"
#include "platform/com/Categories.h"
#include "platform/com/Registry.h"
#include "tests/support/IsolatedDataHome.h"

#include <gtest/gtest.h>

namespace {

using namespace com;

// Creates objects through each source a class can come from: a class object registered in the
// process, a module named in the registry, and the category manager, for which the test registers
// nothing beforehand. CountingFactory makes ownership visible, since its public counts show who
// holds a reference and how many objects are alive. The fixture's Enter writes the registry
// entries that the ProgID and module tests then look up. Most tests share one class id, so what is
// registered under it decides the result.
constexpr CLSID kClass = GuidLiteral("{0A0A0A0A-0000-4000-8000-000000000001}");

// A class object whose objects are plain counted objects.
class CountingFactory final : public IClassFactory {
public:
    // Begins with one reference that belongs to its creator and deletes itself when the last one
    // is released.
    class Object final : public IUnknown {
    public:
        explicit Object(int& live) : live_(live) { ++live_; }
        ~Object() { --live_; }
        HRESULT QueryInterface(const IID& iid, void** object) override {
            *object = iid == IID_IUnknown ? this : nullptr;
            if (*object == nullptr)
                return E_NOINTERFACE;
            // The pointer handed out carries a reference of its own, which the caller has to
            // release.
            AddRef();
            return S_OK;
        }
        ULONG AddRef() override { return ++references_; }
        ULONG Release() override {
            // Kept in a local because the member no longer exists once `delete this` has run.
            const ULONG left = --references_;
            if (left == 0)
                delete this;
            return left;
        }

    private:
        // Refers to the factory's own counter, so the factory must outlive the objects it made.
        int& live_;
        ULONG references_ = 1;
    };

    HRESULT QueryInterface(const IID& iid, void** object) override {
        *object = iid == IID_IUnknown || iid == IID_IClassFactory ? this : nullptr;
        if (*object == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references; }
    // Only counts and does not delete, because the factory is a local variable of the test.
    ULONG Release() override { return --references; }
    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override {
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        auto* made = new Object(live);
        // The query adds a reference and the Release after it drops the creator's. On success the
        // count goes 1, 2, 1 and the caller holds the last one; for an unsupported interface it
        // goes from 1 to 0 and the object is deleted here.
        const HRESULT hr = made->QueryInterface(iid, object);
        made->Release();
        return hr;
    }
    HRESULT LockServer(bool) override { return S_OK; }

    ULONG references = 1;
    int live = 0;
};

class ObjectCreationTest : public testsupport::IsolatedDataHome {
protected:
    // A failed assertion returns from this helper only, so the calling test still runs its next
    // line. The empty value name stands for the key's default value.
    static void Enter(const std::string& path, const std::string& text) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, path, &key), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueEx(key, "", text), ERROR_SUCCESS);
        RegCloseKey(key);
    }
};

TEST_F(ObjectCreationTest, ARegisteredClassObjectServesUntilRevoked) {
    CountingFactory factory;
    DWORD cookie = 0;
    ASSERT_EQ(
        CoRegisterClassObject(kClass, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
        S_OK);
    // One reference is the test's own and one belongs to the registration.
    EXPECT_EQ(factory.references, 2u);
    {
        // The inner scope makes `object` let go before the live count is read again; without it
        // the count would still be 1.
        ComPtr<IUnknown> object;
        ASSERT_EQ(
            CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.PutVoid()),
            S_OK);
        EXPECT_EQ(factory.live, 1);
        ComPtr<IUnknown> aggregated;
        EXPECT_EQ(CoCreateInstance(kClass, object.Get(), CLSCTX_INPROC_SERVER, IID_IUnknown,
                                   aggregated.PutVoid()),
                  CLASS_E_NOAGGREGATION);
    }
    EXPECT_EQ(factory.live, 0);
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    EXPECT_EQ(factory.references, 1u);
    // A cookie is good for one revocation.
    EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG);
}

TEST_F(ObjectCreationTest, ProgIdsNameTheirClassThroughTheRegistry) {
    CLSID clsid;
    // An unknown ProgID and one whose CLSID text does not parse give the same code, as the last
    // check of this test shows.
    EXPECT_EQ(CLSIDFromProgID("Demo.Thing.1", &clsid), CO_E_CLASSSTRING);
    Enter("Demo.Thing.1\\CLSID", "{0A0A0A0A-0000-4000-8000-000000000001}");
    // Asked for in lower case although it was entered with capitals: the lookup ignores case.
    ASSERT_EQ(CLSIDFromProgID("demo.thing.1", &clsid), S_OK);
    EXPECT_EQ(clsid, kClass);
    Enter("Broken.1\\CLSID", "not a class id");
    EXPECT_EQ(CLSIDFromProgID("Broken.1", &clsid), CO_E_CLASSSTRING);
}

TEST_F(ObjectCreationTest, AModuleThatDoesNotServeIsNamedForWhy) {
    struct Case {
        const char* name;
        const char* server;
        HRESULT expected;
    };
    const Case cases[] = {
        {"no such file", "/nonexistent/module.so", CO_E_DLLNOTFOUND},
        {"a library without entry points", ORVEX_PLAIN_LIBRARY, CO_E_ERRORINDLL},
    };
    for (const Case& c : cases) {
        // Both rounds write the same key, so the second path replaces the first.
        Enter("CLSID\\{0A0A0A0A-0000-4000-8000-000000000001}\\InprocServer32", c.server);
        void* object = nullptr;
        EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
                  c.expected)
            << c.name;
        EXPECT_EQ(object, nullptr) << c.name;
    }
    // A library that was opened and then refused must not stay counted as loaded.
    EXPECT_EQ(CoLoadedModuleCount(), 0u);
}

TEST_F(ObjectCreationTest, TheCategoryManagerIsTheSystemsOwn) {
    ComPtr<ICatRegister> manager;
    ASSERT_EQ(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER,
                               IID_ICatRegister, manager.PutVoid()),
              S_OK);
    CATEGORYINFO info;
    info.catid = GuidLiteral("{0B0B0B0B-0000-4000-8000-000000000002}");
    info.lcid = 0x409;
    // A description that fills the record: the manager stops at the 127th character.
    for (int k = 0; k < 128; ++k)
        info.szDescription[k] = char16_t(k < 127 ? 'a' + k % 26 : 'Z');
    ASSERT_EQ(manager->RegisterCategories(1, &info), S_OK);
    ASSERT_EQ(manager->RegisterClassImplCategories(kClass, 1, &info.catid), S_OK);

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT,
                           "Component Categories\\{0B0B0B0B-0000-4000-8000-000000000002}", &key),
              ERROR_SUCCESS);
    std::string description;
    // The value is named after the locale in hexadecimal without a prefix, so 0x409 becomes "409".
    EXPECT_EQ(RegQueryValueEx(key, "409", description), ERROR_SUCCESS);
    EXPECT_EQ(description.size(), 127u);
    // 126 % 26 is 22, which makes the last kept character 'w'; a 'Z' would mean the 128th had been
    // copied too.
    EXPECT_EQ(description.back(), char('a' + 126 % 26));
    RegCloseKey(key);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT,
                           "CLSID\\{0A0A0A0A-0000-4000-8000-000000000001}\\Implemented "
                           "Categories\\{0B0B0B0B-0000-4000-8000-000000000002}",
                           &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

} // namespace
