#include "control/module/OrvexApp.h"

COrvexApp theApp;

// The framework's library entry: runs InitInstance at load and ExitInstance at unload. Made
// after theApp, so it finds it made, and unmade before it.
static framework::ModuleEntry moduleEntry(theApp);

bool COrvexApp::InitInstance() {
    return ControlModule::InitInstance();
}

int COrvexApp::ExitInstance() {
    return ControlModule::ExitInstance();
}
