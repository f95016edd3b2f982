#pragma once

// Runs an automation script against controls in virtual time. One command a line; `#` starts a
// comment; text values stand in double quotes. See the README for the commands.

#include "hosts/orvex-host/ControlSource.h"
#include "hosts/orvex-host/VirtualAudio.h"
#include "hosts/orvex-host/VirtualTimers.h"
#include "hosts/orvex-host/VirtualWindow.h"
#include "platform/framework/PropExchange.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace host {

class ScriptRunner {
public:
    // Controls come through the component system; `fallbackModule` serves when the control's
    // class is not registered.
    ScriptRunner(std::ostream& out, std::ostream& err,
                 std::string fallbackModule = ModuleBesideProgram());
    ~ScriptRunner();

    // Runs every line; returns the number of lines that failed.
    int Run(std::istream& script);
    // Runs one line (numbered `lineNumber` in messages); returns false when it failed.
    bool RunLine(const std::string& line, int lineNumber);

    uint64_t NowMs() const { return nowMs_; }

private:
    struct Hosted;
    using Args = std::vector<std::string>;

    bool Execute(const Args& args);
    bool Fail(const std::string& message);
    Hosted* CurrentHosted();
    bool NeedControl(Hosted*& hosted);

    bool CmdParam(const Args& args);
    bool CmdCreate(const Args& args);
    bool CmdUse(const Args& args);
    bool CmdDestroy(const Args& args);
    bool CmdWindow(const Args& args);
    bool CmdSet(const Args& args);
    bool CmdGet(const Args& args);
    bool CmdCall(const Args& args);
    bool CmdClick(const Args& args);
    bool CmdSnapshot(const Args& args);
    bool CmdWait(const Args& args);
    bool CmdSave(const Args& args);
    bool CmdLoad(const Args& args);
    bool CmdReset(const Args& args);
    bool CmdModified(const Args& args);
    bool CmdDump(const Args& args);
    bool CmdRecord(const Args& args);
    // Completes a running recording; false after saying which `record` could not be written.
    bool FinishRecording();
    bool CmdProperties(const Args& args);
    bool CmdEvents(const Args& args);

    void AdvanceTo(uint64_t ms);
    void PaintInvalidated();
    void DestroyHosted(Hosted& hosted);

    std::ostream& out_;
    std::ostream& err_;
    ControlSource source_;
    VirtualAudio audio_;
    VirtualTimers timers_;
    uint64_t nowMs_ = 0;
    framework::PropertyBag params_;
    std::vector<std::unique_ptr<Hosted>> controls_;
    int current_ = 0; // 1-based; 0 = none
    int lineNumber_ = 0;
    int recordLine_ = 0; // of the `record` that started the recording running
    std::string error_;
    bool printBeats_ = false;
};

// Splits a script line into words; "quoted text" stays one word, quotes included, and `#`
// outside quotes ends the line. Returns false for an unterminated quote.
bool SplitScriptLine(const std::string& line, std::vector<std::string>& words);

// A script value: true/false, integers (decimal or 0x hex, taken as their bit pattern up to
// 32 bits), decimals, "text".
std::optional<framework::Variant> ParseScriptValue(const std::string& word);

} // namespace host
