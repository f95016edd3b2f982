// Objects made through the module: the whole control, its property page, and the module's
// answer to DllCanUnloadNow.

#include "control/interface/OrvexClassIds.h"
#include "platform/com/ObjectCreation.h"
#include "platform/com/Unknown.h"
#include "platform/framework/ControlObject.h"
#include "platform/framework/PropertyPage.h"
#include "tests/control/module/ModuleFixture.h"
#include "tests/support/RecordingSite.h"

#include <gtest/gtest.h>

namespace moduletest {
namespace {

using namespace com;
using framework::Variant;

// Works on objects obtained through the registered module: a control's timer, properties and
// persistence, the unload answers, refused classes and interfaces, wide text and the property
// page. SetUp registers the module in the test's fresh registry first, because CreateByProgId and
// the CoCreateInstance calls look their classes up there. The tests hold objects in ComPtr, so a
// Reset or the end of a scope releases them, and DllCanUnloadNow has to answer accordingly.
class ModuleObjects : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        ASSERT_EQ(DllRegisterServer(), S_OK);
    }

    // Resolves the ProgID to a class id, then creates the object in process. The HRESULTs are
    // dropped: a failure in either step leaves the pointer empty, so callers assert it before use.
    static ComPtr<framework::IControlObject> CreateByProgId() {
        CLSID clsid;
        ComPtr<framework::IControlObject> control;
        if (SUCCEEDED(CLSIDFromProgID("ORVEX.OrvexCtrl.1", &clsid)))
            CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, framework::IID_IControlObject,
                             control.PutVoid());
        return control;
    }
};

TEST_F(ModuleObjects, AControlMadeByProgIdIsTheWholeControl) {
    auto control = CreateByProgId();
    ASSERT_TRUE(control);
    EXPECT_EQ(control->GetClassID(), CLSID_Orvex);
    EXPECT_EQ(control->GetPropertyPages(), std::vector<CLSID>{CLSID_OrvexPropPage});

    testsupport::RecordingSite site;
    testsupport::RecordingSink sink;
    control->SetSite(&site);
    control->ConnectSink(&sink);
    // The bag holds text, and Load converts it to each property's own type: "250" becomes a timer
    // interval and "100" a Short. Loading counts as the starting state, so the control must not
    // report itself modified afterwards.
    framework::PropertyBag bag;
    bag.Set("bTimerActive", "true");
    bag.Set("TimerMillisec", "250");
    bag.Set("volume", "100");
    control->Load(bag);
    EXPECT_FALSE(control->IsModified());
    ASSERT_EQ(control->WindowCreated(), 0);
    // Creating the window starts timer 1 with the loaded interval. The map's at throws when there
    // is no such timer, so a timer that never started fails the test too.
    EXPECT_EQ(site.timers.at(1), 250u);
    control->TimerTicked(1);
    ASSERT_FALSE(sink.fired.empty());
    EXPECT_EQ(sink.fired.back().name, "Timer");
    EXPECT_EQ(sink.fired.back().id, 1);

    EXPECT_TRUE(control->PutProperty("bckgrndColour", Variant::Color(0x00112233)).Ok());
    EXPECT_TRUE(control->IsModified());
    // Written by name and read back by dispatch id 21, so both ways of addressing must reach the
    // same property.
    EXPECT_EQ(control->GetProperty(21).value.GetColor(), 0x00112233u);
    EXPECT_EQ(control->CallMethod("GetStartTime", {}).value.GetLong(), 0);
    EXPECT_EQ(control->CallMethod("Nope", {}).message, "unknown member 'Nope'");

    // The persisted set goes through a stream into a second control of the module.
    framework::BinaryStream stream;
    control->Save(stream);
    auto second = CreateByProgId();
    ASSERT_TRUE(second);
    // This control gets neither the bag nor the PutProperty call above, so the values have to
    // travel in the stream.
    second->Load(stream);
    EXPECT_EQ(second->GetProperty("volume").value.GetShort(), 100);
    EXPECT_EQ(second->GetProperty("TimerMillisec").value.GetLong(), 250);
    EXPECT_EQ(second->GetProperty("bckgrndColour").value.GetColor(), 0x00112233u);

    // The control must stop its timer before the window goes, or the site would still hold an
    // entry for it.
    control->WindowDestroying();
    EXPECT_TRUE(site.timers.empty());
}

TEST_F(ModuleObjects, TheModuleCanGoOnlyWhenEverythingIsReleased) {
    auto control = CreateByProgId();
    ASSERT_TRUE(control);
    // The living control is the only thing holding the module at this point.
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(
        CoGetClassObject(CLSID_Orvex, CLSCTX_INPROC_SERVER, IID_IClassFactory, factory.PutVoid()),
        S_OK);
    factory->LockServer(true);
    control.Reset();
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE); // the lock holds it
    factory->LockServer(false);
    // The factory pointer is still held here and the answer is nevertheless S_OK: a server lock or
    // a living object keeps the module, a mere reference to the class factory does not.
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    ComPtr<framework::IPropertyPage> page;
    ASSERT_EQ(CoCreateInstance(CLSID_OrvexPropPage, nullptr, CLSCTX_INPROC_SERVER,
                               framework::IID_IPropertyPage, page.PutVoid()),
              S_OK);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    page.Reset();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST_F(ModuleObjects, AClassTheModuleDoesNotMakeIsRefused) {
    ComPtr<IClassFactory> factory;
    // Served by the module file, but not one of its classes.
    EXPECT_EQ(CoGetClassObjectFromModule(testsupport::kModuleFile,
                                         GuidLiteral("{00000000-0000-0000-0000-0000000000AA}"),
                                         IID_IClassFactory, factory.PutVoid()),
              CLASS_E_CLASSNOTAVAILABLE);
    ComPtr<framework::IControlObject> control;
    // The class is known but the interface is not, so the failure comes from asking a newly made
    // object for it. That object must be released on the way out, which the last check confirms.
    EXPECT_EQ(CoCreateInstance(CLSID_Orvex, nullptr, CLSCTX_INPROC_SERVER,
                               GuidLiteral("{00000000-0000-0000-0000-0000000000BB}"),
                               control.PutVoid()),
              E_NOINTERFACE);
    EXPECT_EQ(DllCanUnloadNow(), S_OK); // the refused object did not stay behind
}

TEST_F(ModuleObjects, WideTextFromAHostReachesTheControlAsUtf8) {
    auto control = CreateByProgId();
    ASSERT_TRUE(control);
    testsupport::RecordingSite site;
    control->SetSite(&site);
    control->InitNew();
    // Each of the three UTF-16 units needs three bytes in UTF-8, for example U+0924 becomes E0 A4
    // A4, so the text is nine bytes long.
    ASSERT_TRUE(control->PutProperty("TaalType", Variant::WideText(u"\u0924\u0940\u0928")).Ok());
    const auto taal = control->GetProperty("TaalType").value;
    ASSERT_EQ(taal.Type(), framework::VarType::Text);
    EXPECT_EQ(taal.GetText(), "\xE0\xA4\xA4\xE0\xA5\x80\xE0\xA4\xA8");
    // Setting the property also writes the settings file, which must begin with the same nine
    // bytes.
    EXPECT_EQ(testsupport::ReadFile(SettingFile()).substr(0, 9), taal.GetText());

    // No such file exists, yet SetURL must succeed and keep the path, as only the text conversion
    // matters here.
    const std::u16string url = u"/nonexistent/\u0924\u093e\u0932.wav";
    ASSERT_TRUE(control
                    ->CallMethod("SetURL", {Variant::WideText(url), Variant::Bool(false),
                                            Variant::Bool(false)})
                    .Ok());
    const auto stored = control->CallMethod("GetURL", {}).value;
    EXPECT_EQ(stored.GetText(), "/nonexistent/\xE0\xA4\xA4\xE0\xA4\xBE\xE0\xA4\xB2.wav");
    // A host with wide strings reads it back as it gave it.
    EXPECT_EQ(stored.ConvertTo(framework::VarType::WideText)->GetWideText(), url);
}

TEST_F(ModuleObjects, ThePropertyPageShowsItsPlaceholderAndChangesNothing) {
    auto control = CreateByProgId();
    ASSERT_TRUE(control);
    control->InitNew();
    framework::PropertyBag before;
    control->Save(before);

    ComPtr<framework::IPropertyPage> page;
    // The class id comes from the control's own list, so this also shows that the page it
    // announces can be created.
    ASSERT_EQ(CoCreateInstance(control->GetPropertyPages().at(0), nullptr, CLSCTX_INPROC_SERVER,
                               framework::IID_IPropertyPage, page.PutVoid()),
              S_OK);
    EXPECT_EQ(page->GetTitle(), "General");
    const framework::DialogTemplate& dialog = page->GetDialog();
    EXPECT_EQ(dialog.width, 250);
    EXPECT_EQ(dialog.height, 62);
    EXPECT_EQ(dialog.font, "MS Sans Serif");
    EXPECT_EQ(dialog.points, 8);
    EXPECT_TRUE(dialog.child);
    EXPECT_FALSE(dialog.caption);
    EXPECT_FALSE(dialog.border);
    ASSERT_EQ(dialog.items.size(), 1u);
    const framework::DialogItem& text = dialog.items[0];
    EXPECT_EQ(text.kind, "static");
    EXPECT_EQ(text.id, -1);
    EXPECT_EQ((std::vector<int>{text.x, text.y, text.width, text.height}),
              (std::vector<int>{7, 25, 229, 16}));
    EXPECT_EQ(text.align, framework::DialogItem::Align::Left);
    EXPECT_TRUE(text.group && text.visible);
    EXPECT_EQ(text.text,
              "TODO: Place controls to manipulate properties of Orvex Control on this dialog.");

    ASSERT_EQ(page->SetObjects({control.Get()}), S_OK);
    EXPECT_EQ(page->Apply(), S_OK);
    // Released before the comparison, so that changes made while the page goes away would be
    // noticed as well.
    page.Reset();
    EXPECT_FALSE(control->IsModified());
    framework::PropertyBag after;
    control->Save(after);
    EXPECT_EQ(after.Entries(), before.Entries());
}

} // namespace
} // namespace moduletest
