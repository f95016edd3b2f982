#pragma once

#include "platform/framework/ControlModule.h"

// The module object: one per process, made when the module is loaded.
class COrvexApp : public framework::ControlModule {
public:
    bool InitInstance() override;
    int ExitInstance() override;
};

extern COrvexApp theApp;
