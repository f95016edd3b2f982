// The framework's side of the seam (ControlBridge.h): the control through its IControlObject,
// with the framework's own types, and no system header.
#include "platform/framework/win/ControlBridge.h"

#include "platform/com/WideText.h"
#include "platform/framework/ControlBase.h"
#include "platform/framework/ControlObject.h"
#include "platform/framework/PropertyPage.h"
#include "platform/framework/win/HostObject.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Surface.h"

#include <algorithm>
#include <cstring>

namespace framework::win {
namespace {

// The pointer must have become void* from an IControlObject*: a static_cast out of void* adjusts
// nothing, so the address of another base of the same object would be read through the wrong
// vtable.
IControlObject& Control(void* control) {
    return *static_cast<IControlObject*>(control);
}

// Goes by the kind and reads the one field that kind uses. Integers are cut to the target's width
// without a check, so a Short holding 70000 arrives as 4464. Empty ends in a default Variant.
Variant ToVariant(const Value& v) {
    switch (v.kind) {
    case Value::Kind::Bool:
        return Variant::Bool(v.integer != 0);
    case Value::Kind::Short:
        return Variant::Short(int16_t(v.integer));
    case Value::Kind::Long:
        return Variant::Long(int32_t(v.integer));
    case Value::Kind::Float:
        return Variant::Float(float(v.real));
    case Value::Kind::Double:
        return Variant::Double(v.real);
    case Value::Kind::Text:
        return Variant::WideText(v.text);
    case Value::Kind::Color:
        return Variant::Color(OLE_COLOR(v.integer));
    case Value::Kind::Empty:
        break;
    }
    return Variant();
}

// The way back from ToVariant, except that narrow and wide text both become Kind::Text: a
// VarType::Text value that crosses the seam and returns is WideText afterwards.
Value FromVariant(const Variant& v) {
    Value out;
    switch (v.Type()) {
    case VarType::Bool:
        out.kind = Value::Kind::Bool;
        out.integer = v.GetBool() ? 1 : 0;
        break;
    case VarType::Short:
        out.kind = Value::Kind::Short;
        out.integer = v.GetShort();
        break;
    case VarType::Long:
        out.kind = Value::Kind::Long;
        out.integer = v.GetLong();
        break;
    case VarType::Float:
        out.kind = Value::Kind::Float;
        out.real = v.GetFloat();
        break;
    case VarType::Double:
        out.kind = Value::Kind::Double;
        out.real = v.GetDouble();
        break;
    case VarType::Text:
        out.kind = Value::Kind::Text;
        out.text = com::WideFromNarrow(v.GetText());
        break;
    case VarType::WideText:
        out.kind = Value::Kind::Text;
        out.text = v.GetWideText();
        break;
    case VarType::Color:
        out.kind = Value::Kind::Color;
        out.integer = v.GetColor();
        break;
    case VarType::Empty:
        break;
    }
    return out;
}

// Folds an unknown name and an unknown id into one error, since calls cross the seam by id. The
// return after the switch serves a value outside the enumerators.
CallError ErrorOf(DispatchError error) {
    switch (error) {
    case DispatchError::None:
        return CallError::None;
    case DispatchError::UnknownName:
    case DispatchError::UnknownId:
        return CallError::UnknownId;
    case DispatchError::NotAProperty:
        return CallError::NotAProperty;
    case DispatchError::NotAMethod:
        return CallError::NotAMethod;
    case DispatchError::ArgumentCount:
        return CallError::ArgumentCount;
    case DispatchError::TypeMismatch:
        return CallError::TypeMismatch;
    }
    return CallError::UnknownId;
}

// Copies the memory image, not the printed order: on a little-endian machine a first field of
// 0x12345678 gives the bytes 78 56 34 12. The assertion stops the build if the sizes ever differ.
ClassId BytesOf(const com::GUID& guid) {
    ClassId bytes;
    static_assert(sizeof bytes == sizeof guid);
    std::memcpy(bytes.data(), &guid, sizeof guid);
    return bytes;
}

// Builds an unsigned number, lowest byte first, and leaves the sign to the caller: the bytes FE FF
// give 65534, which becomes -2 once cast to int16_t. Widening before the shift is what lets a byte
// move past bit 31; `bytes` may be 8 at most.
int64_t LittleEndian(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint64_t(p[i]) << (8 * i);
    return int64_t(v);
}

} // namespace

// Listens to the control on behalf of one EventTarget, turning the arguments into seam values and
// dropping the event's name. The values live for the length of the call, so a target that needs
// them later must copy them.
struct ControlBridge::Sink : EventSink {
    EventTarget* target = nullptr;
    void OnEvent(DISPID id, const std::string&, const std::vector<Variant>& args) override {
        std::vector<Value> values;
        values.reserve(args.size());
        for (const Variant& v : args)
            values.push_back(FromVariant(v));
        target->Fire(id, values);
    }
};

// Answers the control's questions about its window by passing them to the WindowSite, which it
// does not own. SetSite can point `window` elsewhere while the control keeps the same Site.
struct ControlBridge::Site : ControlSite {
    WindowSite* window = nullptr;
    bool HasWindow() const override { return window->HasWindow(); }
    gfx::Rect GetClientRect() const override {
        int width = 0, height = 0;
        window->ClientSize(width, height);
        return gfx::Rect{0, 0, width, height};
    }
    void InvalidateWindow() override { window->Invalidate(); }
    uint32_t StartTimer(uint32_t id, uint32_t periodMs) override {
        return window->StartTimer(id, periodMs);
    }
    void StopTimer(uint32_t id) override { window->StopTimer(id); }
    void MessageBox(const std::string& text) override { window->MessageBox(text); }
};

ControlBridge::ControlBridge(void* control) : control_(control) {}

ControlBridge::~ControlBridge() {
    // The order matters: the control must let go of the sinks and the site before they are
    // deleted, and its reference goes last because the calls above still need it.
    IControlObject& control = Control(control_);
    for (auto& [target, sink] : sinks_) {
        control.DisconnectSink(sink);
        delete sink;
    }
    control.SetSite(nullptr);
    delete site_;
    control.Release();
}

bool ControlBridge::IsMethod(int32_t dispid, bool& known) const {
    // The dispatch map hangs on ControlBase, not on IControlObject. A control that is no
    // ControlBase therefore has `known` false for any id.
    const auto* base = dynamic_cast<const ControlBase*>(&Control(control_));
    const DispatchEntry* entry = base ? base->GetDispatchMap().Find(DISPID(dispid)) : nullptr;
    known = entry != nullptr;
    return entry != nullptr && entry->kind == DispatchEntry::Kind::Method;
}

CallError ControlBridge::Invoke(int32_t dispid, CallKind kind, const std::vector<Value>& args,
                                Value& result, std::string& message) {
    IControlObject& control = Control(control_);
    // Get passes no arguments on, Put takes exactly one, and a method call takes them in order,
    // first to last. A Put with another count returns before the control is asked, leaving
    // `message` as it was.
    InvokeResult r;
    if (kind == CallKind::Get) {
        r = control.GetProperty(DISPID(dispid));
    } else if (kind == CallKind::Put) {
        if (args.size() != 1)
            return CallError::ArgumentCount;
        r = control.PutProperty(DISPID(dispid), ToVariant(args[0]));
    } else {
        std::vector<Variant> values;
        values.reserve(args.size());
        for (const Value& v : args)
            values.push_back(ToVariant(v));
        r = control.CallMethod(DISPID(dispid), values);
    }
    message = r.message;
    // On an error `result` keeps what the caller put there; the message is copied either way.
    if (r.Ok())
        result = FromVariant(r.value);
    return ErrorOf(r.error);
}

void ControlBridge::InitNew() {
    Control(control_).InitNew();
}

std::vector<PersistedEntry> ControlBridge::SavedEntries() {
    // The stream's save lists every entry with its type (PropExchange.h).
    BinaryStream stream;
    Control(control_).Save(stream);
    // The bytes are a 4-byte version, then records of a type byte, a name length byte, the name
    // and the value. This loop repeats the layout the stream writes, so a change there must be
    // made here too.
    const std::vector<uint8_t>& b = stream.bytes;
    std::vector<PersistedEntry> entries;
    // Too short to hold a version: the list is empty, without even "_Version".
    if (b.size() < 4)
        return entries;
    entries.push_back({"_Version", {Value::Kind::Long, LittleEndian(b.data(), 4), 0, {}}});
    size_t at = 4;
    while (at + 2 <= b.size()) {
        const uint8_t type = b[at];
        const size_t length = b[at + 1];
        // Type 1 has a one-byte value, type 2 two bytes, and any other type is read as four.
        const size_t valueBytes = type == 1 ? 1 : type == 2 ? 2 : 4;
        // A record that runs past the end stops the walk; the entries before it are kept.
        if (at + 2 + length + valueBytes > b.size())
            break;
        PersistedEntry entry;
        entry.name.assign(reinterpret_cast<const char*>(b.data() + at + 2), length);
        const uint8_t* v = b.data() + at + 2 + length;
        if (type == 1) {
            entry.value = {Value::Kind::Bool, v[0] != 0, 0, {}};
        } else if (type == 2) {
            // The cast brings the sign back: FE FF is 65534 from LittleEndian and -2 here.
            entry.value = {Value::Kind::Short, int16_t(LittleEndian(v, 2)), 0, {}};
        } else {
            entry.value = {Value::Kind::Long, int32_t(LittleEndian(v, 4)), 0, {}};
        }
        entries.push_back(std::move(entry));
        // With a type 2 record and a five-letter name this adds 2 + 5 + 2 = 9, so a first record
        // at 4 is followed by one at 13.
        at += 2 + length + valueBytes;
    }
    return entries;
}

void ControlBridge::LoadNamed(const std::vector<std::pair<std::string, std::string>>& values) {
    PropertyBag bag;
    for (const auto& [name, value] : values)
        bag.Set(name, value);
    Control(control_).Load(bag);
}

std::vector<uint8_t> ControlBridge::SaveStream() {
    BinaryStream stream;
    Control(control_).Save(stream);
    return stream.bytes;
}

void ControlBridge::LoadStream(const std::vector<uint8_t>& bytes) {
    BinaryStream stream{bytes};
    Control(control_).Load(stream);
}

bool ControlBridge::IsModified() const {
    return Control(control_).IsModified();
}

void ControlBridge::SetSite(WindowSite* window) {
    if (window == nullptr) {
        // The control drops its pointer first, then the Site is deleted; the other way round it
        // would hold a dangling one.
        Control(control_).SetSite(nullptr);
        delete site_;
        site_ = nullptr;
        return;
    }
    if (site_ == nullptr)
        site_ = new Site;
    // Set before the control sees the site, because the control may call it at once and Site uses
    // `window` without a null check.
    site_->window = window;
    Control(control_).SetSite(site_);
}

int ControlBridge::WindowCreated() {
    return Control(control_).WindowCreated();
}

void ControlBridge::WindowDestroying() {
    Control(control_).WindowDestroying();
}

void ControlBridge::TimerTicked(uint32_t id) {
    Control(control_).TimerTicked(id);
}

void ControlBridge::LeftButtonDown(uint32_t flags, int x, int y) {
    Control(control_).LeftButtonDown(flags, gfx::Point{x, y});
}

void ControlBridge::Paint(int width, int height, std::vector<uint32_t>& pixels) {
    gfx::Bitmap bitmap(width, height);
    gfx::Surface surface(bitmap);
    Control(control_).Paint(surface, gfx::Rect{0, 0, width, height});
    // Neither size may be negative, as the cast to size_t would make it huge. Rows are copied one
    // by one through Row(y), so nothing here relies on how the bitmap spaces them; at width 200,
    // row 3 lands at index 600.
    pixels.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        std::copy(bitmap.Row(y), bitmap.Row(y) + width, pixels.begin() + ptrdiff_t(y) * width);
}

void ControlBridge::Connect(EventTarget* target) {
    // The bridge owns the sink, while the target stays the caller's and must live until
    // Disconnect. Connecting one target twice makes two sinks, and a Disconnect removes the
    // earlier of them.
    auto* sink = new Sink;
    sink->target = target;
    sinks_.emplace_back(target, sink);
    Control(control_).ConnectSink(sink);
}

void ControlBridge::Disconnect(EventTarget* target) {
    for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
        if (it->first != target)
            continue;
        Control(control_).DisconnectSink(it->second);
        delete it->second;
        sinks_.erase(it);
        // Leaves at once, since erase has invalidated the iterator.
        return;
    }
}

int32_t ControlBridge::ReadyState() const {
    return Control(control_).GetReadyState();
}

ClassId ControlBridge::GetClassId() const {
    return BytesOf(Control(control_).GetClassID());
}

void* ControlBridge::QueryControlInterface(const ClassId& iid) {
    com::GUID guid;
    std::memcpy(&guid, iid.data(), sizeof guid);
    // The framework's own interfaces stay behind the system's; only the control's pass.
    if (guid == com::IID_IUnknown || guid == IID_IControlObject)
        return nullptr;
    // The control's reference count, not the host object's, pays for this pointer. IUnknown was
    // refused above so that a host cannot reach a second identity for the same object.
    void* object = nullptr;
    return com::SUCCEEDED(Control(control_).QueryInterface(guid, &object)) ? object : nullptr;
}

std::vector<ClassId> ControlBridge::PropertyPages() const {
    std::vector<ClassId> pages;
    for (const com::CLSID& page : Control(control_).GetPropertyPages())
        pages.push_back(BytesOf(page));
    return pages;
}

} // namespace framework::win

namespace framework::win {

com::IUnknown* HostObjectFor(ComObject* made) {
    // The reference held by `made` moves along with it in each branch. Pages and controls cross as
    // void*, so the pointer must have exactly the type the other side casts back to: PropertyPage*
    // here, IControlObject* for the bridge.
    if (auto* page = dynamic_cast<PropertyPage*>(made))
        return static_cast<com::IUnknown*>(CreateOlePropertyPage(page));
    auto* control = dynamic_cast<IControlObject*>(made);
    if (control == nullptr)
        return made->PrimaryInterface();
    return static_cast<com::IUnknown*>(CreateOleControl(new ControlBridge(control)));
}

} // namespace framework::win
