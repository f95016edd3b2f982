/*
 * Carries a host's calls to a control and the control's events and requests back to the host.
 * Persistence calls wrap the bag or stream in an exchange object and pass it to the virtual
 * DoPropExchange, so one override serves loading, saving and resetting. Property and method calls
 * look up a dispatch entry by name or DISPID, check its kind, convert the arguments and only then
 * run the control's code. Window, timer and message requests go through the site, so SetSite has
 * to come before they have any effect.
 */
#include "platform/framework/ControlBase.h"

#include <algorithm>

namespace framework {

namespace {
constexpr uint32_t kMinTimerPeriodMs = 10;
constexpr uint32_t kMinShortTimerPeriodMs = 1;
constexpr uint32_t kMaxTimerPeriodMs = 0x7FFFFFFF;
} // namespace

com::HRESULT ControlBase::QueryInterface(const com::IID& iid, void** object) {
    if (object == nullptr)
        return com::E_POINTER;
    *object = nullptr;
    // Both ids give the IControlObject pointer, so a query for IUnknown returns the same address
    // each time, as COM identity requires. The cast fixes which base's address is stored, since a
    // void pointer carries no type.
    if (iid == com::IID_IUnknown || iid == IID_IControlObject)
        *object = static_cast<IControlObject*>(this);
    else
        *object = GetInterface(iid);
    if (*object == nullptr)
        return com::E_NOINTERFACE;
    // Adds the one reference for either branch, so a GetInterface override returns its pointer
    // without adding a reference itself.
    AddRef();
    return com::S_OK;
}

void ControlBase::InitNew() {
    OnResetState();
    // Cleared last, so an exchange that calls SetModifiedFlag does not leave a new control marked
    // as modified.
    modified_ = false;
}

void ControlBase::Load(PropertyBag& bag) {
    BagExchange px(bag, PropExchange::Mode::Load);
    DoPropExchange(px);
    modified_ = false;
}

void ControlBase::Save(PropertyBag& bag) {
    BagExchange px(bag, PropExchange::Mode::Save);
    DoPropExchange(px);
    modified_ = false;
}

void ControlBase::Load(BinaryStream& stream) {
    StreamExchange px(stream, PropExchange::Mode::Load);
    DoPropExchange(px);
    modified_ = false;
}

void ControlBase::Save(BinaryStream& stream) {
    StreamExchange px(stream, PropExchange::Mode::Save);
    DoPropExchange(px);
    modified_ = false;
}

// Unlike InitNew, this does not touch modified_ itself; the flag stays as the reset hooks leave
// it.
void ControlBase::ResetState() {
    OnResetState();
}

void ControlBase::OnResetState() {
    ResetExchange px;
    DoPropExchange(px);
}

// The host's window must exist before it calls WindowCreated, because HasWindow asks the site. An
// override should stop when the base returns -1.
int ControlBase::OnCreate() {
    return HasWindow() ? 0 : -1;
}

void ControlBase::ConnectSink(EventSink* sink) {
    // Null and repeated sinks are ignored, so a sink connected twice hears each event once and a
    // single disconnect removes it. The pointers are not owned: a sink must disconnect before it
    // is destroyed.
    if (sink != nullptr && std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end())
        sinks_.push_back(sink);
}

void ControlBase::DisconnectSink(EventSink* sink) {
    sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end());
}

void ControlBase::FireEvent(DISPID id, const std::vector<Variant>& args) {
    const std::string name = GetEventName(id);
    // A sink may disconnect itself while it is called.
    const std::vector<EventSink*> sinks = sinks_;
    // Iterating the copy keeps the loop valid while sinks_ changes. A sink added during the loop
    // first hears the next event; one removed by an earlier sink is still called in this round, so
    // it must live until the round ends.
    for (EventSink* sink : sinks)
        sink->OnEvent(id, name, args);
}

void ControlBase::FireReadyStateChange() {
    const std::vector<EventSink*> sinks = sinks_;
    // The name is fixed here rather than asked of GetEventName, so a control need not know this
    // DISPID.
    for (EventSink* sink : sinks)
        sink->OnEvent(kDispidReadyStateChange, "ReadyStateChange", {Variant::Long(m_lReadyState)});
}

gfx::Rect ControlBase::GetClientRect() const {
    return site_ != nullptr ? site_->GetClientRect() : gfx::Rect{};
}

void ControlBase::InvalidateControl() {
    if (HasWindow())
        site_->InvalidateWindow();
}

uint32_t ControlBase::SetTimer(uint32_t id, uint32_t periodMs) {
    if (!HasWindow())
        return 0;
    // A period of 0 or 5 becomes 10 ms here, while SetShortTimer turns 0 into 1 and keeps 5.
    return site_->StartTimer(id, std::clamp(periodMs, kMinTimerPeriodMs, kMaxTimerPeriodMs));
}

uint32_t ControlBase::SetShortTimer(uint32_t id, uint32_t periodMs) {
    if (!HasWindow())
        return 0;
    return site_->StartTimer(id, std::clamp(periodMs, kMinShortTimerPeriodMs, kMaxTimerPeriodMs));
}

void ControlBase::KillTimer(uint32_t id) {
    // Needs only a site, not a window, so a timer can still be stopped once the window is gone.
    if (site_ != nullptr)
        site_->StopTimer(id);
}

void ControlBase::MessageBox(const std::string& text) {
    if (site_ != nullptr)
        site_->MessageBox(text);
}

// --- Dispatch -------------------------------------------------------------------------------

const DispatchEntry* ControlBase::Lookup(const std::string& name, InvokeResult& error) const {
    // On a miss the caller gets null and a filled `error`, which the public methods return
    // unchanged as their result.
    const DispatchEntry* entry = GetDispatchMap().Find(name);
    if (entry == nullptr) {
        error.error = DispatchError::UnknownName;
        error.message = "unknown member '" + name + "'";
    }
    return entry;
}

const DispatchEntry* ControlBase::Lookup(DISPID id, InvokeResult& error) const {
    const DispatchEntry* entry = GetDispatchMap().Find(id);
    if (entry == nullptr) {
        error.error = DispatchError::UnknownId;
        error.message = "unknown DISPID " + std::to_string(id);
    }
    return entry;
}

InvokeResult ControlBase::Get(const DispatchEntry& entry) {
    InvokeResult result;
    if (entry.kind != DispatchEntry::Kind::Property) {
        result.error = DispatchError::NotAProperty;
        result.message = "'" + entry.name + "' is a method, not a property";
        return result;
    }
    result.value = entry.get(*this);
    return result;
}

InvokeResult ControlBase::Put(const DispatchEntry& entry, const Variant& value) {
    InvokeResult result;
    if (entry.kind != DispatchEntry::Kind::Property) {
        result.error = DispatchError::NotAProperty;
        result.message = "'" + entry.name + "' is a method, not a property";
        return result;
    }
    // Conversion comes before the setter, so entry.put sees only the declared type, and a value
    // that does not convert leaves the property as it was.
    auto converted = value.ConvertTo(entry.type);
    if (!converted) {
        result.error = DispatchError::TypeMismatch;
        result.message = "'" + value.ToString() + "' is not a " + VarTypeName(entry.type) +
                         " value for " + entry.name;
        return result;
    }
    entry.put(*this, *converted);
    return result;
}

InvokeResult ControlBase::Call(const DispatchEntry& entry, const std::vector<Variant>& args) {
    InvokeResult result;
    if (entry.kind != DispatchEntry::Kind::Method) {
        result.error = DispatchError::NotAMethod;
        result.message = "'" + entry.name + "' is a property, not a method";
        return result;
    }
    // The count must match exactly; there are no optional arguments. This also keeps
    // entry.params[i] in range below.
    if (args.size() != entry.params.size()) {
        result.error = DispatchError::ArgumentCount;
        result.message = entry.name + " takes " + std::to_string(entry.params.size()) +
                         " argument(s), " + std::to_string(args.size()) + " given";
        return result;
    }
    // Every argument is converted before the call, so a bad third argument means the method does
    // not run at all. Messages count from 1: index 2 is reported as argument 3.
    std::vector<Variant> converted;
    converted.reserve(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        auto c = args[i].ConvertTo(entry.params[i]);
        if (!c) {
            result.error = DispatchError::TypeMismatch;
            result.message = "argument " + std::to_string(i + 1) + " of " + entry.name + ": '" +
                             args[i].ToString() + "' is not a " + VarTypeName(entry.params[i]);
            return result;
        }
        converted.push_back(std::move(*c));
    }
    result.value = entry.call(*this, converted);
    return result;
}

InvokeResult ControlBase::GetProperty(const std::string& name) {
    InvokeResult error;
    const DispatchEntry* entry = Lookup(name, error);
    return entry ? Get(*entry) : error;
}

InvokeResult ControlBase::PutProperty(const std::string& name, const Variant& value) {
    InvokeResult error;
    const DispatchEntry* entry = Lookup(name, error);
    return entry ? Put(*entry, value) : error;
}

InvokeResult ControlBase::CallMethod(const std::string& name, const std::vector<Variant>& args) {
    InvokeResult error;
    const DispatchEntry* entry = Lookup(name, error);
    return entry ? Call(*entry, args) : error;
}

// The DISPID forms differ from the named ones only in the Lookup overload they pick; the checks
// and conversions are shared.
InvokeResult ControlBase::GetProperty(DISPID id) {
    InvokeResult error;
    const DispatchEntry* entry = Lookup(id, error);
    return entry ? Get(*entry) : error;
}

InvokeResult ControlBase::PutProperty(DISPID id, const Variant& value) {
    InvokeResult error;
    const DispatchEntry* entry = Lookup(id, error);
    return entry ? Put(*entry, value) : error;
}

InvokeResult ControlBase::CallMethod(DISPID id, const std::vector<Variant>& args) {
    InvokeResult error;
    const DispatchEntry* entry = Lookup(id, error);
    return entry ? Call(*entry, args) : error;
}

} // namespace framework
