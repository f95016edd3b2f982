// The type library in the module and the control's dispatch map say the same, and the
// identifiers stay what hosts have stored.

#include "control/OrvexCtrl.h"
#include "control/interface/OrvexClassIds.h"
#include "platform/com/TypeLib.h"
#include "tests/support/IsolatedDataHome.h"
#include "tests/support/ModuleFile.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using com::AutomationType;
using framework::VarType;

// Compares the type library stored in the module file with the control class compiled into the
// test. SetUp loads the library, and the tests hold its members against the dispatch map, the
// events and the interface names of COrvexCtrl, with AutomationOf translating the framework's
// types into the library's. The last test pins names, version and identifiers to literal values,
// so library and code cannot drift together unnoticed.
class TypeLibraryTest : public testsupport::IsolatedDataHome {
protected:
    void SetUp() override {
        IsolatedDataHome::SetUp();
        ASSERT_EQ(com::LoadTypeLib(testsupport::kModuleFile, library_.Put()), com::S_OK);
    }
    // The reference stays valid for the whole test because library_ holds the loaded library.
    const com::TypeLibrary& Library() const { return library_->Library(); }

private:
    com::ComPtr<com::ITypeLib> library_;
};

// Maps several framework types onto one where the library makes no difference: Text and WideText
// are both Text. Empty stands for a method without a result and becomes Void. The switch has no
// default, so a compiler can warn when a new VarType is not handled; the final return covers
// values outside the enumeration.
AutomationType AutomationOf(VarType type) {
    switch (type) {
    case VarType::Empty:
        return AutomationType::Void;
    case VarType::Bool:
        return AutomationType::Bool;
    case VarType::Short:
        return AutomationType::Short;
    case VarType::Long:
        return AutomationType::Long;
    case VarType::Float:
        return AutomationType::Float;
    case VarType::Double:
        return AutomationType::Double;
    case VarType::Text:
    case VarType::WideText:
        return AutomationType::Text;
    case VarType::Color:
        return AutomationType::Color;
    }
    return AutomationType::Void;
}

TEST_F(TypeLibraryTest, TheDispatchMapAndTheTypeLibraryAgree) {
    const com::TypeLibType* dispatch = Library().Find("_DOrvex");
    ASSERT_NE(dispatch, nullptr);
    // Keyed by dispatch id, so the order of the two lists does not matter. The pointers refer into
    // the loaded library, which outlives the map.
    std::map<int32_t, const com::TypeLibMember*> described;
    for (const auto& member : dispatch->members)
        described[member.id] = &member;
    const auto& entries = COrvexCtrl::DispatchTable().Entries();
    // Equal counts together with the lookup below work in both directions: a member described but
    // not dispatched changes the count, one dispatched but not described is not found.
    EXPECT_EQ(entries.size(), described.size());
    for (const auto& entry : entries) {
        const auto it = described.find(entry.id);
        ASSERT_NE(it, described.end()) << entry.name << " (" << entry.id << ") is not described";
        const com::TypeLibMember& member = *it->second;
        EXPECT_EQ(member.name, entry.name) << entry.id;
        const bool property = entry.kind == framework::DispatchEntry::Kind::Property;
        EXPECT_EQ(member.kind == com::TypeLibMember::Kind::Property, property) << entry.name;
        // The names are compared instead of the enumerators, so a failure reads as words.
        EXPECT_STREQ(com::AutomationTypeName(member.type),
                     com::AutomationTypeName(AutomationOf(entry.type)))
            << entry.name;
        // An assertion, because the loop below indexes both lists with the same k.
        ASSERT_EQ(member.params.size(), entry.params.size()) << entry.name;
        for (size_t k = 0; k < entry.params.size(); ++k)
            EXPECT_EQ(member.params[k].type, AutomationOf(entry.params[k]))
                << entry.name << " argument " << k + 1;
    }
}

TEST_F(TypeLibraryTest, TheEventInterfaceIsTheControlsAndTheCoclassTiesThemTogether) {
    COrvexCtrl control;
    const com::TypeLibType* events = Library().Find(control.EventInterfaceName());
    ASSERT_NE(events, nullptr);
    // The events as the control fires them: DISPID, name and the types of the arguments.
    struct Event {
        DISPID id;
        std::vector<framework::VarType> args;
    };
    // The order matters here: each entry is compared with the library's member at the same
    // position. The beat event, for instance, must be second and take a Short, a Long and a Bool.
    const std::vector<Event> fired = {
        {COrvexCtrl::kDispidTimerEvent, {}},
        {COrvexCtrl::kDispidBeatEvent,
         {framework::VarType::Short, framework::VarType::Long, framework::VarType::Bool}},
    };
    ASSERT_EQ(events->members.size(), fired.size());
    for (size_t i = 0; i < fired.size(); ++i) {
        const com::TypeLibMember& member = events->members[i];
        const std::string name = control.GetEventName(fired[i].id);
        EXPECT_FALSE(name.empty()) << fired[i].id;
        EXPECT_EQ(member.id, fired[i].id) << name;
        EXPECT_EQ(member.name, name);
        EXPECT_EQ(member.kind, com::TypeLibMember::Kind::Method) << name;
        ASSERT_EQ(member.params.size(), fired[i].args.size()) << name;
        for (size_t k = 0; k < fired[i].args.size(); ++k)
            EXPECT_EQ(member.params[k].type, AutomationOf(fired[i].args[k]))
                << name << " argument " << k + 1;
    }

    const com::TypeLibType* coclass = Library().Find("Orvex");
    ASSERT_NE(coclass, nullptr);
    EXPECT_EQ(coclass->kind, com::TypeLibType::Kind::CoClass);
    EXPECT_TRUE(coclass->control);
    EXPECT_EQ(coclass->helpString, "Orvex Control");
    ASSERT_EQ(coclass->implemented.size(), 2u);
    // The reference marked as a source must name the interface the control fires, the other the
    // one it answers calls on. Both have to be defaults, since a coclass has one default for each
    // direction.
    for (const auto& ref : coclass->implemented) {
        EXPECT_TRUE(ref.isDefault) << ref.name;
        EXPECT_EQ(ref.name,
                  ref.source ? control.EventInterfaceName() : control.DispatchInterfaceName());
    }
}

TEST_F(TypeLibraryTest, TheLibraryAndItsIdentifiersAreFixed) {
    const com::TypeLibrary& lib = Library();
    EXPECT_EQ(lib.name, "ORVEXLib");
    EXPECT_EQ(lib.major, kOrvexLibMajor);
    EXPECT_EQ(lib.minor, kOrvexLibMinor);
    // 1033 is 409 in hexadecimal, the locale under which the registration enters the library.
    EXPECT_EQ(lib.lcid, 1033u);
    EXPECT_TRUE(lib.control);
    EXPECT_EQ(lib.helpString, "Orvex ActiveX Control module");
    EXPECT_EQ(lib.helpFile, "Orvex.hlp");
    const com::TypeLibType* dispatch = lib.Find("_DOrvex");
    const com::TypeLibType* events = lib.Find("_DOrvexEvents");
    const com::TypeLibType* coclass = lib.Find("Orvex");
    // All three are dereferenced below, so a missing one has to stop the test here.
    ASSERT_TRUE(dispatch && events && coclass);
    EXPECT_TRUE(dispatch->hidden);
    EXPECT_FALSE(events->hidden);
    EXPECT_EQ(dispatch->helpString, "Dispatch interface for Orvex Control");
    EXPECT_EQ(events->helpString, "Event interface for Orvex Control");

    // The code's identifiers are the library's, and both are the values published once.
    struct Fixed {
        const char* name;
        com::GUID inLibrary;
        com::GUID inCode;
        const char* published;
    };
    // Each identifier appears three times: as read from the library, as compiled into the code,
    // and as published text. Checking the first two against the text shows which side has changed,
    // which comparing them with each other would not.
    const Fixed ids[] = {
        {"ORVEXLib", lib.guid, LIBID_ORVEXLib, "{5861CB68-1D45-4CF0-B974-14C4F56C21D0}"},
        {"_DOrvex", dispatch->guid, IID__DOrvex, "{541EAA92-6475-4C97-BD04-F780368DC767}"},
        {"_DOrvexEvents", events->guid, IID__DOrvexEvents,
         "{B0C8F198-7683-451A-B8C5-DD9347CC44DA}"},
        {"Orvex", coclass->guid, CLSID_Orvex, "{4579AA3F-1CF1-4B27-805F-7AFEA132F00D}"},
    };
    for (const Fixed& id : ids) {
        EXPECT_EQ(com::StringFromCLSID(id.inLibrary), id.published) << id.name;
        EXPECT_EQ(com::StringFromCLSID(id.inCode), id.published) << id.name;
    }
    // The property page has no entry in the table above, so only the code's constant is checked.
    EXPECT_EQ(com::StringFromCLSID(CLSID_OrvexPropPage), "{662B7610-9F63-41F7-A92A-6D6481AAD3C0}");
}

} // namespace
