// orvex-host as a host of the component module: registering it, finding its controls, and the
// properties verb.

#include "hosts/orvex-host/ControlSource.h"
#include "hosts/orvex-host/ModuleRegistration.h"
#include "hosts/orvex-host/RenderCommand.h"
#include "hosts/orvex-host/ScriptRunner.h"
#include "tests/support/IsolatedDataHome.h"
#include "tests/support/ModuleFile.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using ModuleHostingTest = testsupport::IsolatedDataHome;

// What one run of the verb gave: its exit status and the full text of both streams, so a test can
// compare them exactly.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// True for `enter` registers the module, false takes the registration away. Each call has its own
// streams, so one case's text can't leak into the next.
Outcome Register(const std::vector<std::string>& args, bool enter) {
    std::ostringstream out, err;
    const int status = host::RunRegister(args, enter, out, err);
    return {status, out.str(), err.str()};
}

// Status 2 stands for wrong usage, 1 for a registration that failed and 0 for success.
TEST_F(ModuleHostingTest, RegisterAndUnregisterPrintTheirResults) {
    const std::string module = testsupport::kModuleFile;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool enter;
        int status;
        std::string out;
        std::string errStart;
    };
    // The order of the rows matters, because they share one data home. Registering twice succeeds
    // both times, the first unregister removes the entry, and the second then finds nothing to
    // remove and fails with status 1. That failure is the module's own result, so it goes to out
    // and err stays empty.
    const Case cases[] = {
        {"no module named", {}, true, 2, "", "usage: orvex-host register MODULE\n"},
        {"no such file",
         {"/nonexistent/orvex.so"},
         true,
         1,
         "",
         "orvex-host register: no module /nonexistent/orvex.so"},
        {"a library that is no module",
         {ORVEX_PLAIN_LIBRARY},
         true,
         1,
         "",
         "orvex-host register: "},
        {"register", {module}, true, 0, "DllRegisterServer: S_OK (0x00000000)\n", ""},
        {"register again", {module}, true, 0, "DllRegisterServer: S_OK (0x00000000)\n", ""},
        {"unregister", {module}, false, 0, "DllUnregisterServer: S_OK (0x00000000)\n", ""},
        {"unregister again",
         {module},
         false,
         1,
         "DllUnregisterServer: SELFREG_E_TYPELIB (0x80040200)\n",
         ""},
    };
    for (const Case& c : cases) {
        const Outcome o = Register(c.args, c.enter);
        EXPECT_EQ(o.status, c.status) << c.name;
        EXPECT_EQ(o.out, c.out) << c.name;
        // This is a prefix test, since the end of some messages depends on the system. An empty
        // errStart matches any text, so the next check is what demands an empty err in those rows.
        EXPECT_EQ(o.err.rfind(c.errStart, 0), 0u) << c.name << ": " << o.err;
        EXPECT_EQ(o.err.empty(), c.errStart.empty()) << c.name << ": " << o.err;
    }
    // The table pins only the start of this message; the reason inside it is checked here.
    EXPECT_NE(Register({ORVEX_PLAIN_LIBRARY}, true).err.find("exports no DllRegisterServer"),
              std::string::npos);
}

// Both controls come from one source, and the whole note is compared, so a second note for the
// second control would fail the test.
TEST_F(ModuleHostingTest, AnUnregisteredControlComesFromTheModuleBesideAndIsSaidOnce) {
    std::ostringstream note;
    host::ControlSource source(testsupport::kModuleFile, note);
    std::string error;
    auto first = source.CreateControl(error);
    auto second = source.CreateControl(error);
    ASSERT_TRUE(first && second) << error;
    EXPECT_EQ(note.str(), std::string("orvex-host: ORVEX.OrvexCtrl.1 is not registered; using ") +
                              testsupport::kModuleFile + "\n");
    EXPECT_NE(host::HostViewOf(*first.Get()), nullptr);
}

TEST_F(ModuleHostingTest, ARegisteredControlComesFromTheRegistryWithoutANote) {
    ASSERT_EQ(Register({testsupport::kModuleFile}, true).status, 0);
    std::ostringstream note;
    // The module path leads nowhere, so a control can only come from the registration made above.
    host::ControlSource source("/nonexistent/orvex.so", note);
    std::string error;
    auto control = source.CreateControl(error);
    ASSERT_TRUE(control) << error;
    EXPECT_EQ(note.str(), "");
    EXPECT_EQ(control->GetProperty("volume").value.GetShort(), 256);
}

TEST_F(ModuleHostingTest, WithoutAModuleTheRunnerSaysWhyItHasNoControl) {
    std::ostringstream out, err;
    {
        // The runner ends with this block, before the streams are read, so anything it prints on
        // its way out is compared too.
        host::ScriptRunner runner(out, err, "/nonexistent/orvex.so");
        std::istringstream script("create\n");
        EXPECT_EQ(runner.Run(script), 1);
    }
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(),
              "line 1: cannot create ORVEX.OrvexCtrl.1: CO_E_DLLNOTFOUND (0x800401F8)\n");
}

// Every verb's control is the module's: without the module there is none to render with, to
// check a bag entry against or to create.
TEST_F(ModuleHostingTest, WithoutAModuleNoVerbHasAControl) {
    const std::string sound = std::string(ORVEX_DEMO_DIR) + "/dadra.wav";
    std::ostringstream out, err;
    EXPECT_EQ(host::RunRender({sound, "--seconds", "1"}, out, err, false, "/nonexistent/orvex.so"),
              1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "orvex-host render: cannot create ORVEX.OrvexCtrl.1: "
                         "CO_E_DLLNOTFOUND (0x800401F8)\n");

    // Fresh streams, because the render's message is still in out and err and the texts are
    // compared whole.
    std::ostringstream runOut, runErr;
    {
        host::ScriptRunner runner(runOut, runErr, "/nonexistent/orvex.so");
        // No create comes first: param itself needs the module's type library, so it fails with a
        // different error from create.
        std::istringstream script("param volume 100\n");
        EXPECT_EQ(runner.Run(script), 1);
    }
    EXPECT_EQ(runOut.str(), "");
    EXPECT_EQ(runErr.str(), "line 1: cannot read the type library of ORVEX.OrvexCtrl.1: "
                            "TYPE_E_CANTLOADLIBRARY (0x80029C4A)\n");
}

TEST_F(ModuleHostingTest, ThePropertiesVerbShowsThePageAndApplyingItChangesNothing) {
    std::ostringstream out, err;
    int failures = 0;
    {
        host::ScriptRunner runner(out, err, testsupport::kModuleFile);
        std::istringstream script("properties\ncreate\nproperties\nmodified\nget volume\n"
                                  "properties extra\n");
        failures = runner.Run(script);
    }
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(out.str(), "control 1\nready 4 at 0\nready 4 at 0\n"
                         "page General: TODO: Place controls to manipulate properties of Orvex "
                         "Control on this dialog.\n"
                         "modified = false\nvolume = 256\n");
    EXPECT_EQ(err.str(), "line 1: no current control (use create)\nline 6: usage: properties\n");
}

} // namespace
