/*
 * Runs a script line by line: each line is split into words, its first word is looked up in a
 * table, and the matching Cmd method does the work. A failure is written with its line number and
 * later lines still run. Controls sit in numbered slots, each with its own window and event
 * printer, and commands such as `set` or `dump` act on the current one. `param` values gather
 * until a `create` takes them. The clock moves only in `wait`, which mixes sound, delivers ticks
 * and paints in turn.
 */
#include "hosts/orvex-host/ScriptRunner.h"

#include "hosts/orvex-host/InputFiles.h"
#include "hosts/orvex-host/JsonWriter.h"
#include "platform/audio/bass.h"
#include "platform/com/ObjectCreation.h"
#include "platform/framework/PropertyPage.h"
#include "platform/gfx/Png.h"
#include "platform/gfx/Surface.h"
#include "platform/shell/PendingFile.h"
#include "platform/shell/RegularFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <istream>
#include <new>
#include <ostream>
#include <sstream>

namespace host {

namespace {
constexpr int kDefaultWidth = 400;
constexpr int kDefaultHeight = 40;
// What a screen holds; beyond it a window only costs memory.
constexpr int kMaxWindowSide = 8192;
// A thousand years of virtual time; far below where the clock or a frame count could wrap.
constexpr uint64_t kMaxVirtualMs = 31'556'952'000'000ull;

// The length check keeps a lone quote mark from counting as both the opening and the closing one;
// `""` is quoted and stands for empty text.
bool IsQuoted(const std::string& word) {
    return word.size() >= 2 && word.front() == '"' && word.back() == '"';
}

std::string Unquote(const std::string& word) {
    return IsQuoted(word) ? word.substr(1, word.size() - 2) : word;
}

// strtoll reports an overflow only through errno, so errno is cleared first. The test on `end`
// refuses anything left over: "12x" fails, and so does a quoted "12", since the quotes are still
// part of the word.
std::optional<long long> ParseWholeNumber(const std::string& word) {
    if (word.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(word.c_str(), &end, 10);
    if (errno != 0 || *end != '\0')
        return std::nullopt;
    return v;
}
} // namespace

// The record's fields as members of the dump's JSON object.
class JsonFieldWriter final : public IRecordFieldWriter {
public:
    // Holds only a reference, so the JsonWriter must outlive it. The caller opens the object
    // before the first field and closes it after the last, as CmdDump does.
    explicit JsonFieldWriter(JsonWriter& json) : json_(json) {}
    ~JsonFieldWriter() = default;
    void Null(std::string_view key) override { json_.Null(key); }
    void Int(std::string_view key, int64_t value) override { json_.Int(key, value); }
    void Float(std::string_view key, float value) override { json_.Float(key, value); }
    void Double(std::string_view key, double value) override { json_.Double(key, value); }
    void Text(std::string_view key, std::string_view value) override { json_.String(key, value); }
    void BeginArray(std::string_view key) override { json_.BeginArray(key); }
    void EndArray() override { json_.EndArray(); }

private:
    JsonWriter& json_;
};

// Prints what the control tells its host.
// Beat events come many a cycle: they are printed only once a script asks with `events Beat on`.
class EventPrinter : public framework::EventSink {
public:
    // The clock and the Beat switch are kept as references, so every line shows the time at which
    // the event came, and `events Beat` takes effect for controls that exist already. The runner
    // must outlive the printer.
    EventPrinter(std::ostream& out, const uint64_t& nowMs, const bool& beats)
        : out_(out), nowMs_(nowMs), beats_(beats) {}
    void OnEvent(DISPID id, const std::string& name,
                 const std::vector<framework::Variant>& args) override {
        if (id == framework::kDispidReadyStateChange && !args.empty()) {
            out_ << "ready " << args[0].ToString() << " at " << nowMs_ << "\n";
        } else if (id == IOrvexHostView::kDispidBeatEvent) {
            // A Beat whose arguments are not exactly three prints nothing, even when the switch is
            // on.
            if (beats_ && args.size() == 3)
                out_ << "event " << name << " at " << nowMs_ << " matra " << args[0].ToString()
                     << " cycle " << args[1].ToString() << " sam "
                     << (args[2].GetBool() ? "true" : "false") << "\n";
        } else {
            out_ << "event " << name << " at " << nowMs_ << "\n";
        }
    }

private:
    std::ostream& out_;
    const uint64_t& nowMs_;
    const bool& beats_;
};

// One control with the window that is its site and the printer that is its sink. The control is
// given the addresses of both, so a Hosted lives on the heap and stays put while the slot vector
// grows. `control` is declared last so that it is released first, while window and printer still
// exist.
struct ScriptRunner::Hosted {
    Hosted(ScriptRunner& runner, int width, int height)
        : window(
              runner.timers_, [&runner] { return runner.nowMs_; },
              [&runner](const std::string& text) { runner.out_ << "message: " << text << "\n"; },
              width, height),
          events(runner.out_, runner.nowMs_, runner.printBeats_) {}
    VirtualWindow window;
    EventPrinter events;
    com::ComPtr<framework::IControlObject> control;
};

ScriptRunner::ScriptRunner(std::ostream& out, std::ostream& err, std::string fallbackModule)
    : out_(out), err_(err), source_(std::move(fallbackModule), std::cerr) {}

ScriptRunner::~ScriptRunner() {
    // Done in the body, before any member is destroyed: the windows still need the runner's
    // timers, clock and output while the controls go. Slots emptied by `destroy` are skipped.
    for (auto& hosted : controls_)
        if (hosted)
            DestroyHosted(*hosted);
    std::string ignored; // told at the end of Run
    audio_.StopRecording(ignored);
    // The library is process-wide; a run leaves it as it found it.
    BASS_Free();
    // Every control is released: the module may go.
    com::CoFreeUnusedLibraries();
}

// Blank and comment lines are counted too, so the numbers match a text editor's. A last recording
// that could not be written adds one failure of its own, so the result can be one more than the
// number of failed lines.
int ScriptRunner::Run(std::istream& script) {
    int failures = 0;
    std::string line;
    int number = 0;
    while (std::getline(script, line))
        if (!RunLine(line, ++number))
            ++failures;
    if (!FinishRecording())
        ++failures;
    return failures;
}

// An empty line succeeds without doing anything. Painting stands inside the try, so running out of
// memory there also fails just this line. It happens after a failed command as well, since that
// may have changed a control before it failed.
bool ScriptRunner::RunLine(const std::string& line, int lineNumber) {
    lineNumber_ = lineNumber;
    Args words;
    bool ok = false;
    try {
        ok = SplitScriptLine(line, words) ? (words.empty() || Execute(words))
                                          : Fail("unterminated quote");
        // Like a message loop: once a step is done, invalidated windows are painted.
        PaintInvalidated();
    } catch (const std::bad_alloc&) {
        // A command too large for the memory there is fails alone; the script goes on.
        ok = Fail((words.empty() ? std::string("line") : words[0]) + ": not enough memory");
    }
    if (!ok)
        err_ << "line " << lineNumber_ << ": " << error_ << "\n";
    return ok;
}

// Returns false so that a command can end with `return Fail(...)`. The text is only stored here;
// RunLine prints it with the line number.
bool ScriptRunner::Fail(const std::string& message) {
    error_ = message;
    return false;
}

// Null both when no control is current and when the slot has been emptied. Slots count from 0 and
// `current_` from 1, so control 1 is slot 0.
ScriptRunner::Hosted* ScriptRunner::CurrentHosted() {
    if (current_ < 1 || current_ > int(controls_.size()))
        return nullptr;
    return controls_[size_t(current_ - 1)].get();
}

bool ScriptRunner::NeedControl(Hosted*& hosted) {
    hosted = CurrentHosted();
    return hosted != nullptr || Fail("no current control (use create)");
}

// `args` must not be empty; RunLine sees to that. The command's own name stays in args[0], so the
// size checks in the handlers count it: `param NAME VALUE` is 3 words. Names must match exactly,
// case included.
bool ScriptRunner::Execute(const Args& args) {
    static const std::vector<std::pair<std::string, bool (ScriptRunner::*)(const Args&)>> commands =
        {
            {"click", &ScriptRunner::CmdClick},       {"snapshot", &ScriptRunner::CmdSnapshot},
            {"param", &ScriptRunner::CmdParam},       {"create", &ScriptRunner::CmdCreate},
            {"use", &ScriptRunner::CmdUse},           {"destroy", &ScriptRunner::CmdDestroy},
            {"window", &ScriptRunner::CmdWindow},     {"set", &ScriptRunner::CmdSet},
            {"get", &ScriptRunner::CmdGet},           {"call", &ScriptRunner::CmdCall},
            {"wait", &ScriptRunner::CmdWait},         {"save", &ScriptRunner::CmdSave},
            {"load", &ScriptRunner::CmdLoad},         {"reset", &ScriptRunner::CmdReset},
            {"modified", &ScriptRunner::CmdModified}, {"dump", &ScriptRunner::CmdDump},
            {"record", &ScriptRunner::CmdRecord},     {"properties", &ScriptRunner::CmdProperties},
            {"events", &ScriptRunner::CmdEvents},
        };
    for (const auto& [name, handler] : commands)
        if (args[0] == name)
            return (this->*handler)(args);
    return Fail("unknown command '" + args[0] + "'");
}

bool ScriptRunner::CmdParam(const Args& args) {
    if (args.size() != 3)
        return Fail("usage: param NAME VALUE");
    // A bag entry the control would not take is a mistake in the script, said here.
    std::string error;
    const auto property = source_.FindProperty(args[1], error);
    if (!error.empty())
        return Fail(error);
    if (!property)
        return Fail("unknown property '" + args[1] + "'");
    // The value is parsed and converted only to test it. The bag keeps the text as written,
    // without its quotes, under the name the property itself gives.
    auto value = ParseScriptValue(args[2]);
    if (!value || !value->ConvertTo(property->type))
        return Fail("bad value '" + args[2] + "' for " + property->name);
    params_.Set(property->name, Unquote(args[2]));
    return true;
}

bool ScriptRunner::CmdCreate(const Args& args) {
    int width = kDefaultWidth;
    int height = kDefaultHeight;
    if (args.size() == 3) {
        auto w = ParseWholeNumber(args[1]);
        auto h = ParseWholeNumber(args[2]);
        if (!w || !h || *w < 0 || *h < 0 || *w > kMaxWindowSide || *h > kMaxWindowSide)
            return Fail("create: width and height must be whole numbers from 0 to " +
                        std::to_string(kMaxWindowSide));
        width = int(*w);
        height = int(*h);
    } else if (args.size() != 1) {
        return Fail("usage: create [W H]");
    }
    auto hosted = std::make_unique<Hosted>(*this, width, height);
    std::string error;
    // A failure here comes before the bag is cleared and the slot is added, so the gathered
    // `param` values remain for the next `create` and no control number is used up.
    hosted->control = source_.CreateControl(error);
    if (!hosted->control)
        return Fail(error);
    framework::IControlObject& control = *hosted->control.Get();
    // Site and sink are connected before the state is set, so that whatever the control asks or
    // tells its host while loading already has someone to receive it. Then it gets either InitNew
    // or Load, not both.
    control.SetSite(&hosted->window);
    control.ConnectSink(&hosted->events);
    if (params_.Entries().empty())
        control.InitNew();
    else
        control.Load(params_);
    // The values belong to this control alone; the next `create` starts from an empty bag.
    params_.Clear();
    // The slot is filled before the window is made. If the control then reports -1, the line
    // fails, but the control keeps its number and remains current.
    controls_.push_back(std::move(hosted));
    current_ = int(controls_.size());
    out_ << "control " << current_ << "\n";
    Hosted& h = *controls_.back();
    h.window.Create();
    if (control.WindowCreated() == -1)
        return Fail("the control's window could not be created");
    return true;
}

bool ScriptRunner::CmdUse(const Args& args) {
    auto n = args.size() == 2 ? ParseWholeNumber(args[1]) : std::nullopt;
    if (!n)
        return Fail("usage: use N");
    // The number is checked against the slots before it is used as an index, and a destroyed
    // control's empty slot is refused. On failure the current control stays as it was.
    if (*n < 1 || *n > int(controls_.size()) || !controls_[size_t(*n - 1)])
        return Fail("no control " + args[1]);
    current_ = int(*n);
    return true;
}

// The order matters: the control hears of the end while its window still exists, then the window
// goes, and only then is the control released. Without a window, only the release is left to do.
void ScriptRunner::DestroyHosted(Hosted& hosted) {
    if (hosted.window.HasWindow()) {
        hosted.control->WindowDestroying();
        hosted.window.Destroy();
    }
    hosted.control.Reset();
}

bool ScriptRunner::CmdDestroy(const Args& args) {
    Hosted* hosted = nullptr;
    if (args.size() != 1)
        return Fail("usage: destroy");
    if (!NeedControl(hosted))
        return false;
    DestroyHosted(*hosted);
    // The slot is emptied, not erased, so other controls keep their numbers: after 2 of 3 is
    // destroyed, control 3 is still 3. No control is current until the next `use` or `create`.
    controls_[size_t(current_ - 1)].reset();
    current_ = 0;
    return true;
}

bool ScriptRunner::CmdWindow(const Args& args) {
    Hosted* hosted = nullptr;
    if (args.size() != 2 || (args[1] != "create" && args[1] != "destroy"))
        return Fail("usage: window create|destroy");
    if (!NeedControl(hosted))
        return false;
    // Only the window goes; the control stays in its slot with its state, and `window create` can
    // give it a window again.
    if (args[1] == "destroy") {
        if (!hosted->window.HasWindow())
            return Fail("the control has no window");
        hosted->control->WindowDestroying();
        hosted->window.Destroy();
        return true;
    }
    if (hosted->window.HasWindow())
        return Fail("the control has a window already");
    hosted->window.Create();
    if (hosted->control->WindowCreated() == -1)
        return Fail("the control's window could not be created");
    return true;
}

bool ScriptRunner::CmdSet(const Args& args) {
    Hosted* hosted = nullptr;
    if (args.size() != 3)
        return Fail("usage: set NAME VALUE");
    if (!NeedControl(hosted))
        return false;
    auto value = ParseScriptValue(args[2]);
    if (!value)
        return Fail("bad value '" + args[2] + "'");
    // The value goes over in the type its spelling gave it. Whether it suits the property is for
    // the control to decide, and its message becomes the line's error.
    auto result = hosted->control->PutProperty(args[1], *value);
    return result.Ok() || Fail(result.message);
}

namespace {
// Text is shown in quotes so that the text "5" can be told from the number 5. Quotes inside the
// text are not escaped.
std::string Printable(const framework::Variant& v) {
    return v.Type() == framework::VarType::Text ? "\"" + v.GetText() + "\"" : v.ToString();
}
} // namespace

bool ScriptRunner::CmdGet(const Args& args) {
    Hosted* hosted = nullptr;
    if (args.size() != 2)
        return Fail("usage: get NAME");
    if (!NeedControl(hosted))
        return false;
    auto result = hosted->control->GetProperty(args[1]);
    if (!result.Ok())
        return Fail(result.message);
    out_ << args[1] << " = " << Printable(result.value) << "\n";
    return true;
}

bool ScriptRunner::CmdCall(const Args& args) {
    Hosted* hosted = nullptr;
    if (args.size() < 2)
        return Fail("usage: call METHOD ARG...");
    if (!NeedControl(hosted))
        return false;
    std::vector<framework::Variant> values;
    // All arguments are parsed before the call, so one bad word means that the method is not
    // called at all.
    for (size_t i = 2; i < args.size(); ++i) {
        auto value = ParseScriptValue(args[i]);
        if (!value)
            return Fail("bad value '" + args[i] + "'");
        values.push_back(std::move(*value));
    }
    auto result = hosted->control->CallMethod(args[1], values);
    if (!result.Ok())
        return Fail(result.message);
    if (result.value.Type() == framework::VarType::Empty)
        out_ << args[1] << "\n";
    else
        out_ << args[1] << " = " << Printable(result.value) << "\n";
    return true;
}

namespace {
// The range is checked before narrowing, since 2147483648 fits a long long but not an int.
// Negative coordinates are accepted.
std::optional<int> ParseCoordinate(const std::string& word) {
    const auto v = ParseWholeNumber(word);
    if (!v || *v < INT32_MIN || *v > INT32_MAX)
        return std::nullopt;
    return int(*v);
}
} // namespace

bool ScriptRunner::CmdClick(const Args& args) {
    Hosted* hosted = nullptr;
    const auto x = args.size() == 3 ? ParseCoordinate(args[1]) : std::nullopt;
    const auto y = args.size() == 3 ? ParseCoordinate(args[2]) : std::nullopt;
    if (!x.has_value() || !y.has_value())
        return Fail("usage: click X Y (client coordinates, whole numbers)");
    if (!NeedControl(hosted))
        return false;
    hosted->control->LeftButtonDown(0, {x.value(), y.value()});
    return true;
}

bool ScriptRunner::CmdSnapshot(const Args& args) {
    Hosted* hosted = nullptr;
    if (args.size() != 2)
        return Fail("usage: snapshot FILE.png");
    if (!NeedControl(hosted))
        return false;
    // RunLine paints only after a command has returned, which would be too late for the file
    // written here.
    PaintInvalidated();
    return gfx::WritePng(hosted->window.Pixels(), Unquote(args[1])) ||
           Fail("cannot write " + args[1]);
}

// The clock is set after the mixing because Advance needs both ends of the stretch. `ms` must not
// lie before the present time.
void ScriptRunner::AdvanceTo(uint64_t ms) {
    // The sound of the stretch is mixed before the ticks and paints that end it.
    audio_.Advance(nowMs_, ms);
    nowMs_ = ms;
}

// An empty slot or one without a control is passed over before its window is asked, and a window
// that is not invalid keeps its pixels.
void ScriptRunner::PaintInvalidated() {
    for (auto& hosted : controls_)
        if (hosted && hosted->control && hosted->window.TakeInvalid()) {
            gfx::Surface target(hosted->window.Pixels());
            hosted->control->Paint(target, hosted->window.GetClientRect());
        }
}

bool ScriptRunner::CmdWait(const Args& args) {
    auto ms = args.size() == 2 ? ParseWholeNumber(args[1]) : std::nullopt;
    if (!ms || *ms < 0)
        return Fail("usage: wait MS (a whole number of milliseconds, 0 or more)");
    // Compared by subtraction so that a huge number cannot wrap the sum. The clock never passes
    // the limit, so the difference cannot go below zero.
    if (uint64_t(*ms) > kMaxVirtualMs - nowMs_)
        return Fail("wait: virtual time would pass " + std::to_string(kMaxVirtualMs) + " ms");
    const uint64_t end = nowMs_ + uint64_t(*ms);
    // Each tick is delivered at its own time. With the clock at 100, `wait 50` and a tick due at
    // 120, sound is mixed from 100 to 120, the control ticks and is painted, and the rest runs
    // from 120 to 150. PopDue is asked afresh each round, so a timer started by a tick can still
    // fire within the same wait.
    while (auto tick = timers_.PopDue(end)) {
        AdvanceTo(tick->dueMs);
        // The owner is found by its window's address. If no slot holds that window, the tick moves
        // the clock but reaches no control.
        for (auto& hosted : controls_)
            if (hosted && &hosted->window == tick->window)
                hosted->control->TimerTicked(tick->id);
        PaintInvalidated();
    }
    AdvanceTo(end);
    return true;
}

bool ScriptRunner::CmdSave(const Args& args) {
    Hosted* hosted = nullptr;
    if (args.size() != 2)
        return Fail("usage: save FILE");
    if (!NeedControl(hosted))
        return false;
    framework::PropertyBag bag;
    hosted->control->Save(bag);
    std::string text;
    // One entry a line, the name first and then the value, which is the layout CmdLoad reads.
    for (const auto& [name, value] : bag.Entries())
        text += name + " " + value + "\n";
    // Whole or not at all: a full disk leaves an earlier file as it was.
    return shell::WriteWholeFile(Unquote(args[1]), text.data(), text.size()) == 0 ||
           Fail("cannot write " + args[1]);
}

bool ScriptRunner::CmdLoad(const Args& args) {
    Hosted* hosted = nullptr;
    if (args.size() != 2)
        return Fail("usage: load FILE");
    if (!NeedControl(hosted))
        return false;
    // The file is read whole and the bag filled before the control is touched, so an unreadable
    // file leaves the control as it was.
    std::string text;
    if (!shell::ReadRegularFile(Unquote(args[1]), text))
        return Fail("cannot read " + args[1]);
    std::istringstream file(text);
    framework::PropertyBag bag;
    std::string line;
    // Lines are split as script lines are, so blank lines and comments are passed over. A name
    // with nothing after it loads as empty text.
    while (std::getline(file, line)) {
        Args words;
        if (!SplitScriptLine(line, words) || words.empty())
            continue;
        bag.Set(words[0], words.size() > 1 ? Unquote(words[1]) : std::string());
    }
    hosted->control->Load(bag);
    return true;
}

bool ScriptRunner::CmdReset(const Args& args) {
    Hosted* hosted = nullptr;
    if (args.size() != 1)
        return Fail("usage: reset");
    if (!NeedControl(hosted))
        return false;
    hosted->control->ResetState();
    return true;
}

bool ScriptRunner::CmdModified(const Args& args) {
    Hosted* hosted = nullptr;
    if (args.size() != 1)
        return Fail("usage: modified");
    if (!NeedControl(hosted))
        return false;
    out_ << "modified = " << (hosted->control->IsModified() ? "true" : "false") << "\n";
    return true;
}

bool ScriptRunner::CmdDump(const Args& args) {
    Hosted* hosted = nullptr;
    if (!NeedControl(hosted))
        return false;
    const IOrvexHostView* record = HostViewOf(*hosted->control.Get());
    if (record == nullptr)
        return Fail("the control shows no record to dump");
    // Every name is checked before anything is written, so one unknown field prints an error and
    // no partial object.
    std::vector<std::string> names(args.begin() + 1, args.end());
    for (const auto& name : names)
        if (!record->IsFieldName(name))
            return Fail("unknown field '" + name + "'");
    JsonWriter json;
    json.BeginObject();
    JsonFieldWriter fields(json);
    record->WriteFields(names, fields);
    json.EndObject();
    out_ << json.Text() << "\n";
    return true;
}

bool ScriptRunner::CmdRecord(const Args& args) {
    if (args.size() != 2)
        return Fail("usage: record FILE.wav");
    const std::string path = Unquote(args[1]);
    // Every control is asked, not just the current one, because the new WAV file would overwrite a
    // file that another control reads. The check comes before the running recording is ended, so a
    // refused path leaves that recording going.
    for (auto& hosted : controls_) {
        const IOrvexHostView* record =
            hosted && hosted->control ? HostViewOf(*hosted->control.Get()) : nullptr;
        if (record == nullptr)
            continue;
        const std::string input = InputAt(path, record->FilesRead());
        if (!input.empty())
            return Fail("record: " + path + " is " + input + ", which a control reads");
    }
    // The earlier recording is completed first. If that fails, the new one is started all the same
    // and the line still counts as failed. `recordLine_` changes only once the new recording runs,
    // so a message about the old one names the line that started it.
    const bool finished = FinishRecording();
    std::string error;
    if (!audio_.Record(path, error))
        return Fail(error);
    recordLine_ = lineNumber_;
    return finished || Fail("the recording before this one was not written whole");
}

bool ScriptRunner::FinishRecording() {
    std::string error;
    if (audio_.StopRecording(error))
        return true;
    err_ << "line " << recordLine_ << ": " << error << "\n";
    return false;
}

bool ScriptRunner::CmdProperties(const Args& args) {
    Hosted* hosted = nullptr;
    if (args.size() != 1)
        return Fail("usage: properties");
    if (!NeedControl(hosted))
        return false;
    // The properties verb, as a design-time host shows it: each page of the control with its
    // title and its text; applying a page hands its values to the control.
    for (const com::CLSID& clsid : hosted->control->GetPropertyPages()) {
        com::ComPtr<framework::IPropertyPage> page;
        const com::HRESULT hr =
            source_.CreateObject(clsid, framework::IID_IPropertyPage, page.PutVoid());
        if (com::FAILED(hr))
            return Fail("cannot create property page " + com::StringFromCLSID(clsid) + ": " +
                        com::FormatHResult(hr));
        std::string text;
        for (const auto& item : page->GetDialog().items)
            if (item.visible)
                text += (text.empty() ? "" : " ") + item.text;
        out_ << "page " << page->GetTitle() << ": " << text << "\n";
        // The page needs its object before Apply has anywhere to put the values. The empty list
        // afterwards makes it let go of the control before the page itself is released.
        page->SetObjects({hosted->control.Get()});
        page->Apply();
        page->SetObjects({});
    }
    return true;
}

bool ScriptRunner::CmdEvents(const Args& args) {
    if (args.size() != 3 || args[1] != "Beat" || (args[2] != "on" && args[2] != "off"))
        return Fail("usage: events Beat on|off");
    // One switch serves all controls of this runner, those created later included.
    printBeats_ = args[2] == "on";
    return true;
}

// Quotes are kept on the words so that ParseScriptValue can tell text from numbers. `param Title
// "a # b" # note` gives three words: param, Title and "a # b" with its quotes. A carriage return
// counts as a blank, so files with Windows line ends work. On false, `words` holds what came
// before the open quote.
bool SplitScriptLine(const std::string& line, std::vector<std::string>& words) {
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            size_t close = line.find('"', i + 1);
            if (close == std::string::npos)
                return false;
            words.push_back(line.substr(i, close - i + 1));
            i = close + 1;
        } else {
            // A plain word also ends at `#`, so `5#x` gives 5. A quote mark in the middle of a
            // word is an ordinary character; it opens text only at the start of a word.
            size_t end = line.find_first_of(" \t\r#", i);
            if (end == std::string::npos)
                end = line.size();
            words.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return true;
}

// Quoted words are settled first, so "true" in quotes is text and not a Bool. Long is tried before
// Double, so 5 becomes a Long.
std::optional<framework::Variant> ParseScriptValue(const std::string& word) {
    using framework::Variant;
    if (IsQuoted(word))
        return Variant::Text(Unquote(word));
    if (word == "true")
        return Variant::Bool(true);
    if (word == "false")
        return Variant::Bool(false);
    if (auto integer = Variant::Text(word).ConvertTo(framework::VarType::Long))
        return integer;
    // Only a word with a point or an exponent may become a Double. A plain whole number that Long
    // refuses is therefore a bad value and is not quietly turned into a Double.
    if (word.find_first_of(".eE") != std::string::npos)
        if (auto real = Variant::Text(word).ConvertTo(framework::VarType::Double))
            return real;
    return std::nullopt;
}

} // namespace host
