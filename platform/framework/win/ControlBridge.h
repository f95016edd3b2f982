#pragma once

// The seam between the framework's control (its own types: Variant, PropertyBag, the dispatch
// map) and the Windows side that speaks the system's COM (OleControl.cpp, OleWindow.cpp). The
// two cannot meet in one source: the framework's automation scalars (LONG, DISPID, OLE_COLOR)
// have the widths the control relies on, the system's are other types of those widths. So
// this header holds nothing but the standard library's types, and each side includes it.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace framework::win {

// A value as it crosses the seam.
struct Value {
    enum class Kind { Empty, Bool, Short, Long, Float, Double, Text, Color };
    Kind kind = Kind::Empty;
    int64_t integer = 0; // Bool (0 or 1), Short, Long, Color
    double real = 0;     // Float, Double
    std::u16string text; // Text
};

enum class CallKind { Get, Put, Method };
enum class CallError { None, UnknownId, NotAProperty, NotAMethod, ArgumentCount, TypeMismatch };

// One entry of the control's persisted set as its stream save lists it.
struct PersistedEntry {
    std::string name;
    Value value; // Bool, Short or Long
};

// What the Windows side offers the control for its window; every call on the host's thread.
class WindowSite {
public:
    virtual ~WindowSite() = default;
    virtual bool HasWindow() const = 0;
    virtual void ClientSize(int& width, int& height) const = 0;
    virtual void Invalidate() = 0;
    virtual uint32_t StartTimer(uint32_t id, uint32_t periodMs) = 0;
    virtual void StopTimer(uint32_t id) = 0;
    virtual void MessageBox(const std::string& text) = 0;
};

// Where the control's events go: the event's DISPID and its arguments, first to last.
class EventTarget {
public:
    virtual ~EventTarget() = default;
    virtual void Fire(int32_t dispid, const std::vector<Value>& args) = 0;
};

using ClassId = std::array<uint8_t, 16>; // a GUID's bytes as it lies in memory

// One control, held by reference (released with the bridge).
class ControlBridge {
public:
    // `control` is the framework's IControlObject of a control its factory made; the bridge
    // takes over the caller's reference.
    explicit ControlBridge(void* control);
    ~ControlBridge();
    ControlBridge(const ControlBridge&) = delete;
    ControlBridge& operator=(const ControlBridge&) = delete;

    // Whether `dispid` names a method (true) or a property (false); false for unknown ids.
    bool IsMethod(int32_t dispid, bool& known) const;
    CallError Invoke(int32_t dispid, CallKind kind, const std::vector<Value>& args, Value& result,
                     std::string& message);

    void InitNew();
    // The persisted set as the stream lists it: the version first (named "_Version"), then
    // each entry with its type, in exchange order.
    std::vector<PersistedEntry> SavedEntries();
    // Loads from named values (text, as a property bag holds them); missing ones take their
    // defaults.
    void LoadNamed(const std::vector<std::pair<std::string, std::string>>& values);
    std::vector<uint8_t> SaveStream();
    void LoadStream(const std::vector<uint8_t>& bytes);
    bool IsModified() const;

    void SetSite(WindowSite* site);
    int WindowCreated();
    void WindowDestroying();
    void TimerTicked(uint32_t id);
    void LeftButtonDown(uint32_t flags, int x, int y);
    // The control's picture, `width` x `height`, rows top-down, each pixel 0x00RRGGBB.
    void Paint(int width, int height, std::vector<uint32_t>& pixels);

    void Connect(EventTarget* target);
    void Disconnect(EventTarget* target);
    int32_t ReadyState() const;
    ClassId GetClassId() const;
    std::vector<ClassId> PropertyPages() const;
    // An interface the control itself answers beyond the system's (a host of the same sources
    // asks for its view), with a reference added on the control; null when it has none.
    void* QueryControlInterface(const ClassId& iid);

private:
    struct Sink;
    struct Site;
    void* control_;
    std::vector<std::pair<EventTarget*, Sink*>> sinks_;
    Site* site_ = nullptr;
};

// The system's COM object a host holds of `bridge`'s control (OleControl.cpp), its IUnknown
// with one reference; it owns the bridge.
void* CreateOleControl(ControlBridge* bridge);

// The system's property page over the framework's page `page` (its framework::PropertyPage,
// whose reference it takes), showing the module's dialog resource of the same number
// (OlePropertyPage.cpp); its IUnknown with one reference.
void* CreateOlePropertyPage(void* page);

} // namespace framework::win
