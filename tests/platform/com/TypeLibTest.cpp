// Type-library descriptions, and their entries in the registry.

#include "platform/com/TypeLib.h"
#include "platform/com/Registry.h"
#include "tests/support/IsolatedDataHome.h"

#include <gtest/gtest.h>

namespace {

using namespace com;

// Follows a type library from its text form through parsing to its registry entries, and checks
// loading from a file. ParseTypeLibrary yields either a library or a message that names the faulty
// line. StaticLibrary then wraps a parsed library as an ITypeLib, so registration can be tested
// without loading a module. The fixture's Exists and direct reads show which keys are entered and
// which are left after removal. This sample supplies the library for the parsing, cutting and
// registration tests.
constexpr const char* kLibrary = R"(# a comment
library DemoLib {11111111-2222-3333-4444-555555555555} 2.1 lcid 1033 control
helpstring "Demo library"
helpfile "demo.hlp"
dispinterface _DDemo {11111111-2222-3333-4444-555555555556} hidden
helpstring "Dispatch"
property 1 enabled VARIANT_BOOL
method 7 Move short float x BSTR where   # trailing comment
dispinterface _DDemoEvents {11111111-2222-3333-4444-555555555557}
method 1 Tick void
coclass Demo {11111111-2222-3333-4444-555555555558} control
interface _DDemo default
source _DDemoEvents default
)";

TEST(TypeLibText, ADescriptionGivesItsLibrary) {
    std::string error;
    auto lib = ParseTypeLibrary(kLibrary, error);
    ASSERT_TRUE(lib) << error;
    EXPECT_EQ(lib->name, "DemoLib");
    EXPECT_EQ(lib->guid, GuidLiteral("{11111111-2222-3333-4444-555555555555}"));
    EXPECT_EQ(lib->major, 2);
    EXPECT_EQ(lib->minor, 1);
    EXPECT_EQ(lib->lcid, 1033u);
    EXPECT_TRUE(lib->control);
    EXPECT_EQ(lib->helpString, "Demo library");
    EXPECT_EQ(lib->helpFile, "demo.hlp");
    // Two dispinterfaces and one coclass share this list, in the order of the text.
    ASSERT_EQ(lib->types.size(), 3u);
    const TypeLibType& d = lib->types[0];
    EXPECT_TRUE(d.hidden);
    EXPECT_EQ(d.helpString, "Dispatch");
    ASSERT_EQ(d.members.size(), 2u);
    EXPECT_EQ(d.members[1].id, 7);
    EXPECT_EQ(d.members[1].type, AutomationType::Short);
    ASSERT_EQ(d.members[1].params.size(), 2u);
    // BSTR in the description is held as the Text type.
    EXPECT_EQ(d.members[1].params[1].type, AutomationType::Text);
    EXPECT_EQ(d.members[1].params[1].name, "where");
    // The coclass is declared as "Demo", so Find ignores case.
    const TypeLibType* coclass = lib->Find("demo");
    ASSERT_NE(coclass, nullptr);
    ASSERT_EQ(coclass->implemented.size(), 2u);
    // Entry 1 is the `source` line; entry 0 is the plain interface above it.
    EXPECT_TRUE(coclass->implemented[1].source && coclass->implemented[1].isDefault);
}

TEST(TypeLibText, FaultsAreNamedAtTheirLine) {
    const std::string head = "library L {11111111-2222-3333-4444-555555555555} 1.0\n"
                             "dispinterface D {11111111-2222-3333-4444-555555555556}\n";
    struct Case {
        std::string text;
        std::string error;
    };
    // The messages are compared whole, wording included. `x` and `X` collide because member names
    // ignore case, and `void` is accepted as a method's result but not as a property's type.
    const Case cases[] = {
        {"", "line 1: no library statement"},
        {"property 1 x long\n", "line 1: 'property' outside a dispinterface"},
        {head + "property 1 x long\nproperty 1 y long\n", "line 4: DISPID 1 is used twice in D"},
        {head + "property 1 x long\nmethod 2 X void\n", "line 4: 'X' is defined twice in D"},
        {head + "property 1 x void\n", "line 3: bad type 'void'"},
        {head + "method 1 m void int a\n", "line 3: bad type 'int'"},
        {head + "method 1 m void short\n",
         "line 3: usage: method DISPID NAME RESULT [TYPE NAME]..."},
        {head + "dispinterface E {11111111-2222-3333-4444-555555555556}\n",
         "line 3: GUID {11111111-2222-3333-4444-555555555556} is used twice"},
        {head + "coclass C {11111111-2222-3333-4444-555555555557}\ninterface Nope\n",
         "line 4: C names 'Nope', which is no dispinterface of the library"},
        {head + "helpstring \"open\n", "line 3: unterminated text"},
        {"library L {nope} 1.0\n", "line 1: bad GUID '{nope}'"},
        {"library L {11111111-2222-3333-4444-555555555555} one\n", "line 1: bad version 'one'"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseTypeLibrary(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(TypeLibText, EveryCutOfADescriptionParsesOrIsRefused) {
    const std::string text = kLibrary;
    // The bound is inclusive, so the uncut text is tried too.
    for (size_t n = 0; n <= text.size(); ++n) {
        std::string error;
        auto lib = ParseTypeLibrary(text.substr(0, n), error);
        // Holds when exactly one of the two is present: a library with an empty error, or no
        // library with a message. Both together, or neither, fail.
        EXPECT_TRUE(lib.has_value() != !error.empty()) << n;
    }
}

// Gives the registration tests a stand-alone library object and a way to ask whether a key is
// present.
class TypeLibRegistration : public testsupport::IsolatedDataHome {
protected:
    // The reference counts are fixed because the object is a local variable of the test and is not
    // freed through Release.
    class StaticLibrary final : public ITypeLib {
    public:
        explicit StaticLibrary(TypeLibrary lib) : lib_(std::move(lib)) {}
        HRESULT QueryInterface(const IID&, void**) override { return E_NOINTERFACE; }
        ULONG AddRef() override { return 1; }
        ULONG Release() override { return 1; }
        const TypeLibrary& Library() const override { return lib_; }

    private:
        TypeLibrary lib_;
    };

    // Any failure to open counts as absent, whatever its cause.
    static bool Exists(const std::string& path) {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }
};

TEST_F(TypeLibRegistration, EnteredAndRemovedWithItsInterfaces) {
    std::string error;
    StaticLibrary lib(*ParseTypeLibrary(kLibrary, error));
    ASSERT_EQ(RegisterTypeLib(&lib, "/opt/demo/demo.so", ""), S_OK);
    const std::string base = "TypeLib\\{11111111-2222-3333-4444-555555555555}\\2.1";
    HKEY key = nullptr;
    // The text gives the locale as decimal 1033, which is 0x409, and the key is named in
    // hexadecimal. The platform's name is the level below it.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, base + "\\409\\linux", &key), ERROR_SUCCESS);
    std::string path;
    EXPECT_EQ(RegQueryValueEx(key, "", path), ERROR_SUCCESS);
    EXPECT_EQ(path, "/opt/demo/demo.so");
    RegCloseKey(key);
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, base + "\\FLAGS", &key), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueEx(key, "", path), ERROR_SUCCESS);
    // The description is marked `control`, and 2 is the control flag of a type library.
    EXPECT_EQ(path, "2");
    RegCloseKey(key);
    EXPECT_TRUE(Exists("Interface\\{11111111-2222-3333-4444-555555555556}\\TypeLib"));
    EXPECT_TRUE(Exists("Interface\\{11111111-2222-3333-4444-555555555557}"));
    EXPECT_FALSE(Exists("Interface\\{11111111-2222-3333-4444-555555555558}")); // a coclass

    // Locale 0 stands for every locale of the version.
    const GUID libid = GuidLiteral("{11111111-2222-3333-4444-555555555555}");
    EXPECT_EQ(UnRegisterTypeLib(libid, 2, 1, 0), S_OK);
    // Version 2.1 was the only one entered, so the library's own key goes with it.
    EXPECT_FALSE(Exists("TypeLib\\{11111111-2222-3333-4444-555555555555}"));
    EXPECT_FALSE(Exists("Interface\\{11111111-2222-3333-4444-555555555556}"));
    // A second removal finds nothing left and reports an error.
    EXPECT_EQ(UnRegisterTypeLib(libid, 2, 1, 0), TYPE_E_REGISTRYACCESS);
}

TEST_F(TypeLibRegistration, AnotherLocaleKeepsTheVersion) {
    std::string error;
    auto parsed = *ParseTypeLibrary(kLibrary, error);
    StaticLibrary english(parsed);
    // `english` took its library by value, so this alters only the copy that `german` is about to
    // receive.
    parsed.lcid = 0x407;
    StaticLibrary german(parsed);
    ASSERT_EQ(RegisterTypeLib(&english, "/opt/demo/en.so", ""), S_OK);
    ASSERT_EQ(RegisterTypeLib(&german, "/opt/demo/de.so", ""), S_OK);
    const GUID libid = parsed.guid;
    // Naming a locale removes that one alone. The version still has 407, so the interface entries
    // that both locales share have to stay.
    EXPECT_EQ(UnRegisterTypeLib(libid, 2, 1, 0x409), S_OK);
    const std::string base = "TypeLib\\{11111111-2222-3333-4444-555555555555}\\2.1";
    EXPECT_FALSE(Exists(base + "\\409"));
    EXPECT_TRUE(Exists(base + "\\407\\linux"));
    EXPECT_TRUE(Exists("Interface\\{11111111-2222-3333-4444-555555555556}"));
}

TEST(TypeLibLoading, AFileWithoutATypeLibraryIsRefused) {
    // A nonnull value that is not dereferenced, so the null check below proves that a failed load
    // clears the output.
    ITypeLib* lib = reinterpret_cast<ITypeLib*>(1);
    EXPECT_EQ(LoadTypeLib("/nonexistent/module.so", &lib), TYPE_E_CANTLOADLIBRARY);
    EXPECT_EQ(lib, nullptr);
    // An existing library without a description gets the same code as a file that is not there.
    EXPECT_EQ(LoadTypeLib(ORVEX_PLAIN_LIBRARY, &lib), TYPE_E_CANTLOADLIBRARY);
}

} // namespace
