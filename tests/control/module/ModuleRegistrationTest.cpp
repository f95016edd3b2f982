// DllRegisterServer and DllUnregisterServer: what they enter, what they leave, what they say.

#include "control/interface/OrvexClassIds.h"
#include "platform/com/Categories.h"
#include "platform/com/ObjectCreation.h"
#include "platform/com/Registry.h"
#include "tests/control/module/ModuleFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sys/inotify.h>
#include <unistd.h>

namespace moduletest {
namespace {

using namespace com;

// Checks what the module's entry points put into the registry and take out again, by calling them
// and reading the keys back through the fixture. The identifiers are spelled out here instead of
// being derived from the code's constants, so a changed identifier fails the tests. For failing
// categories, FailingManagerClass is registered under the category manager's class id, and the
// objects it makes return a chosen error or forward to the real manager. It must be registered
// before DllRegisterServer runs and revoked while it still exists.
const std::string kControlKey = "CLSID\\{4579AA3F-1CF1-4B27-805F-7AFEA132F00D}";
const std::string kPageKey = "CLSID\\{662B7610-9F63-41F7-A92A-6D6481AAD3C0}";
const std::string kScriptable = "{7DD95801-9882-11CF-9FA9-00AA006C42C4}";
const std::string kInitializable = "{7DD95802-9882-11CF-9FA9-00AA006C42C4}";
const std::string kTypeLibKey = "TypeLib\\{5861CB68-1D45-4CF0-B974-14C4F56C21D0}";

// The module registers its resolved path, so the expected one goes through realpath as well. Given
// a null buffer, realpath allocates the result, which has to be freed here after the copy.
std::string ModulePath() {
    char* resolved = ::realpath(testsupport::kModuleFile, nullptr);
    std::string path = resolved;
    std::free(resolved);
    return path;
}

using ModuleRegistration = ModuleTest;

TEST_F(ModuleRegistration, EntersTheClassesTheTypeLibraryAndTheCategories) {
    ASSERT_EQ(DllRegisterServer(), S_OK);
    const std::string module = ModulePath();
    EXPECT_EQ(Value(kControlKey), "Orvex Control");
    EXPECT_EQ(Value(kControlKey + "\\ProgID"), "ORVEX.OrvexCtrl.1");
    EXPECT_EQ(Value(kControlKey + "\\InprocServer32"), module);
    EXPECT_EQ(Value(kControlKey + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_TRUE(KeyExists(kControlKey + "\\Control"));
    // The entry is the module's path followed by a comma and a resource number.
    EXPECT_EQ(Value(kControlKey + "\\ToolboxBitmap32"), module + ", 1");
    EXPECT_EQ(Value(kControlKey + "\\MiscStatus\\1"), "131473");
    EXPECT_EQ(Value(kControlKey + "\\TypeLib"), "{5861CB68-1D45-4CF0-B974-14C4F56C21D0}");
    EXPECT_EQ(Value(kControlKey + "\\Version"), "1.0");
    EXPECT_EQ(Value("ORVEX.OrvexCtrl.1\\CLSID"), "{4579AA3F-1CF1-4B27-805F-7AFEA132F00D}");
    EXPECT_EQ(Value(kPageKey), "Orvex Property Page");
    EXPECT_EQ(Value(kPageKey + "\\InprocServer32"), module);
    EXPECT_FALSE(KeyExists("ORVEX.OrvexPropPage.1")); // the page is entered without its ProgID
    EXPECT_EQ(Value(kTypeLibKey + "\\1.0"), "Orvex ActiveX Control module");
    // The 409 in the key is the locale in hexadecimal, the same as the decimal lcid 1033 in the
    // type library.
    EXPECT_EQ(Value(kTypeLibKey + "\\1.0\\409\\linux"), module);
    EXPECT_EQ(Value(kTypeLibKey + "\\1.0\\FLAGS"), "2");
    EXPECT_EQ(Value("Interface\\{541EAA92-6475-4C97-BD04-F780368DC767}"), "_DOrvex");
    EXPECT_EQ(Value("Component Categories\\" + kScriptable, "409"),
              "Controls that are safely scriptable");
    EXPECT_EQ(Value("Component Categories\\" + kInitializable, "409"),
              "Controls safely initializable from persistent data");
    EXPECT_TRUE(KeyExists(kControlKey + "\\Implemented Categories\\" + kScriptable));
    EXPECT_TRUE(KeyExists(kControlKey + "\\Implemented Categories\\" + kInitializable));
}

// A registration is one change of the store: on a large store, each write is costly.
TEST_F(ModuleRegistration, ARegistrationWritesTheStoreOnce) {
    for (com::HRESULT (*entry)() :
         {&ModuleTest::DllRegisterServer, &ModuleTest::DllUnregisterServer}) {
        const std::string folder = std::filesystem::path(RegistryFilePath()).parent_path().string();
        // This comes before the watch so that its own write is not counted. It also gives the
        // second round, which unregisters, something to remove.
        ASSERT_EQ(DllRegisterServer(), S_OK); // the store and its folder exist
        // Without IN_NONBLOCK the read loop below would wait for ever once the queued events are
        // used up; with it, read returns -1 and the loop ends.
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        // The folder is watched and not the file, because a file replaced by a rename is a new one
        // and a watch on the old one would miss it. A rename into place arrives as IN_MOVED_TO, a
        // file made directly as IN_CREATE.
        ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO | IN_CREATE), 0);
        EXPECT_EQ(entry(), S_OK);
        int stored = 0;
        // Aligned because the bytes are read as inotify_event structures.
        alignas(inotify_event) char events[1 << 16];
        for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;)
            for (char* at = events; at < events + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // The name is present only when len is above zero. Files under other names, such
                // as a temporary one, are not counted.
                if (event->len > 0 && std::string(event->name) == "registry")
                    ++stored;
                // Events vary in length: a fixed header, then len bytes of name including its
                // padding.
                at += sizeof(inotify_event) + event->len;
            }
        ::close(watch);
        EXPECT_EQ(stored, 1);
    }
}

TEST_F(ModuleRegistration, RegisteringTwiceRewritesTheSameEntries) {
    ASSERT_EQ(DllRegisterServer(), S_OK);
    // The whole file is compared as text, so a duplicated or reordered entry would show, not just
    // a changed value.
    const std::string first = testsupport::ReadFile(RegistryFilePath());
    ASSERT_EQ(DllRegisterServer(), S_OK);
    EXPECT_EQ(testsupport::ReadFile(RegistryFilePath()), first);
}

TEST_F(ModuleRegistration, UnregisteringRemovesClassesAndKeepsCategoriesAndMarks) {
    ASSERT_EQ(DllRegisterServer(), S_OK);
    ASSERT_EQ(DllUnregisterServer(), S_OK);
    CLSID clsid;
    // With the ProgID gone the lookup stops at the name, while the creations below go by class id
    // and report an unregistered class.
    EXPECT_EQ(CLSIDFromProgID("ORVEX.OrvexCtrl.1", &clsid), CO_E_CLASSSTRING);
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_Orvex, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(
        CoCreateInstance(CLSID_OrvexPropPage, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
        REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(KeyExists("ORVEX.OrvexCtrl.1"));
    EXPECT_FALSE(KeyExists(kPageKey));
    // The control's key itself survives because the Implemented Categories marks lie beneath it,
    // but its default value is gone.
    EXPECT_EQ(Value(kControlKey), "<none>");
    for (const char* entry : {"ProgID", "InprocServer32", "Control", "ToolboxBitmap32",
                              "MiscStatus", "TypeLib", "Version"})
        EXPECT_FALSE(KeyExists(kControlKey + "\\" + entry)) << entry;
    EXPECT_FALSE(KeyExists(kTypeLibKey));
    EXPECT_FALSE(KeyExists("Interface\\{541EAA92-6475-4C97-BD04-F780368DC767}"));
    EXPECT_FALSE(KeyExists("Interface\\{B0C8F198-7683-451A-B8C5-DD9347CC44DA}"));

    EXPECT_EQ(Value("Component Categories\\" + kScriptable, "409"),
              "Controls that are safely scriptable");
    EXPECT_EQ(Value("Component Categories\\" + kInitializable, "409"),
              "Controls safely initializable from persistent data");
    EXPECT_TRUE(KeyExists(kControlKey + "\\Implemented Categories\\" + kScriptable));
    EXPECT_TRUE(KeyExists(kControlKey + "\\Implemented Categories\\" + kInitializable));

    // Nothing registered any more: the type library is the first thing missed.
    EXPECT_EQ(DllUnregisterServer(), SELFREG_E_TYPELIB);
}

TEST_F(ModuleRegistration, AStoreThatCannotBeWrittenFailsAtTheTypeLibraryAndStaysAsItWas) {
    testsupport::TempDir dir;
    const std::string store = dir.File("registry");
    testsupport::WriteFile(store, "not a registry\n");
    // Points the registry at a file that cannot be parsed. The variable belongs to the whole
    // process, so it is removed straight after the two calls.
    setenv("ORVEX_REGISTRY", store.c_str(), 1);
    EXPECT_EQ(DllRegisterServer(), SELFREG_E_TYPELIB);
    EXPECT_EQ(DllUnregisterServer(), SELFREG_E_TYPELIB);
    unsetenv("ORVEX_REGISTRY");
    // A failed call must not replace a file it could not read.
    EXPECT_EQ(testsupport::ReadFile(store), "not a registry\n");
}

// A stand-in for the category manager that fails where a case says and otherwise passes the
// call to the real one.
struct Failures {
    HRESULT create = S_OK;     // creating the manager
    HRESULT categories = S_OK; // RegisterCategories
    HRESULT scripting = S_OK;  // marking the control safe for scripting
    // marking the control safe for initializing; also used for any mark that is not the scripting
    // one
    HRESULT initializing = S_OK;
};

// Lives on the heap and counts its own references, deleting itself at zero and releasing the real
// manager with it. It keeps a copy of the failures, so it does not depend on the case that
// supplied them.
class FailingCategoryManager final : public ICatRegister {
public:
    FailingCategoryManager(const Failures& failures, ComPtr<ICatRegister> real)
        : failures_(failures), real_(std::move(real)) {}
    HRESULT QueryInterface(const IID& iid, void** object) override {
        *object = iid == IID_IUnknown || iid == IID_ICatRegister ? this : nullptr;
        if (*object == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT RegisterCategories(ULONG count, const CATEGORYINFO* info) override {
        // Only a failing code is returned at once. With S_OK in the field, the real manager does
        // the work and its result counts.
        return FAILED(failures_.categories) ? failures_.categories
                                            : real_->RegisterCategories(count, info);
    }
    HRESULT RegisterClassImplCategories(const CLSID& clsid, ULONG count,
                                        const CATID* catids) override {
        // Both marks arrive through this method, one category per call, and the category id tells
        // them apart.
        const bool scripting = count == 1 && StringFromCLSID(catids[0]) == kScriptable;
        const HRESULT failure = scripting ? failures_.scripting : failures_.initializing;
        return FAILED(failure) ? failure : real_->RegisterClassImplCategories(clsid, count, catids);
    }

private:
    Failures failures_;
    ComPtr<ICatRegister> real_;
    // Starts with the creator's reference, which CreateInstance gives up.
    ULONG references_ = 1;
};

class FailingManagerClass final : public IClassFactory {
public:
    explicit FailingManagerClass(const Failures& failures) : failures_(failures) {}
    HRESULT QueryInterface(const IID& iid, void** object) override {
        *object = iid == IID_IUnknown || iid == IID_IClassFactory ? this : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    // The object lives on the test's stack, so the counts are fixed and no Release may delete it.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown*, const IID& iid, void** object) override {
        *object = nullptr;
        // Fails before any manager exists, so each of the four category steps of the registration
        // fails with it.
        if (FAILED(failures_.create))
            return failures_.create;
        ComPtr<IClassFactory> realClass;
        ComPtr<ICatRegister> real;
        StandardCategoryManagerClass()->QueryInterface(IID_IClassFactory, realClass.PutVoid());
        realClass->CreateInstance(nullptr, IID_ICatRegister, real.PutVoid());
        // The count starts at 1, QueryInterface raises it to 2, and Release leaves the caller with
        // 1. If the interface is refused, the same Release brings it to 0 and deletes the manager.
        auto* manager = new FailingCategoryManager(failures_, std::move(real));
        const HRESULT hr = manager->QueryInterface(iid, object);
        manager->Release();
        return hr;
    }
    HRESULT LockServer(bool) override { return S_OK; }

private:
    Failures failures_;
};

TEST_F(ModuleRegistration, CategoryFailuresAreDebugMessagesAndTheLastMarkDecides) {
    const HRESULT kDenied = E_ACCESSDENIED;
    const std::string scriptable = "Failed to create component category (scriptable)!\n";
    const std::string persistence = "Failed to create component category (persistence)!\n";
    const std::string scripting = "Failed to register control as safe for scripting!\n";
    const std::string initializing = "Failed to register control as safe for initializing!\n";
    struct Case {
        const char* name;
        Failures failures;
        HRESULT result;
        std::string messages;
    };
    // The result follows the last mark alone: denying the first mark gives a message but S_OK,
    // denying the last gives E_ACCESSDENIED. Without a manager all four messages appear, and the
    // result is the creation error that the last mark met.
    const Case cases[] = {
        {"nothing fails", {}, S_OK, ""},
        {"both categories fail", {S_OK, kDenied, S_OK, S_OK}, S_OK, scriptable + persistence},
        {"the first mark fails", {S_OK, S_OK, kDenied, S_OK}, S_OK, scripting},
        {"the last mark fails", {S_OK, S_OK, S_OK, kDenied}, kDenied, initializing},
        {"no category manager",
         {E_OUTOFMEMORY, S_OK, S_OK, S_OK},
         E_OUTOFMEMORY,
         scriptable + persistence + scripting + initializing},
    };
    for (const Case& c : cases) {
        // Empties the classes root, so the checks at the end cannot be met by entries from the
        // case before.
        RegDeleteTree(HKEY_CLASSES_ROOT, "");
        FailingManagerClass manager(c.failures);
        DWORD cookie = 0;
        ASSERT_EQ(CoRegisterClassObject(CLSID_StdComponentCategoriesMgr, &manager,
                                        CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
                  S_OK);
        HRESULT result = S_OK;
        std::string messages;
        {
            // The capture spans only the registration, and its text is taken before it ends.
            CapturedStderr captured;
            result = DllRegisterServer();
            messages = captured.Text();
        }
        // Must happen before the loop body ends, since the registration refers to a manager on the
        // stack.
        CoRevokeClassObject(cookie);
        // Compared as formatted text, so that a mismatch prints readable codes.
        EXPECT_EQ(FormatHResult(result), FormatHResult(c.result)) << c.name;
        EXPECT_EQ(messages, c.messages) << c.name;
        // The control is registered whatever became of its categories.
        CLSID clsid;
        EXPECT_EQ(CLSIDFromProgID("ORVEX.OrvexCtrl.1", &clsid), S_OK) << c.name;
        EXPECT_EQ(clsid, CLSID_Orvex) << c.name;
        EXPECT_TRUE(KeyExists(kControlKey + "\\InprocServer32")) << c.name;
    }
}

} // namespace
} // namespace moduletest
