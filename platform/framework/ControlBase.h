#pragma once

// The control base: owns the control's window through the host's site, its event connections,
// its ready state and modified flag, and routes the host's property and method calls through
// the control's dispatch map. Hooks run the base version first, as a control expects.

#include "platform/framework/ControlSite.h"
#include "platform/framework/DispatchMap.h"
#include "platform/framework/EventSink.h"
#include "platform/framework/PropExchange.h"
#include "platform/framework/Types.h"
#include "platform/framework/Variant.h"
#include "platform/gfx/Rect.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gfx {
class Surface;
}

namespace framework {

enum class DispatchError {
    None,
    UnknownName,
    UnknownId,
    NotAProperty,
    NotAMethod,
    ArgumentCount,
    TypeMismatch
};

struct InvokeResult {
    DispatchError error = DispatchError::None;
    std::string message; // says what was wrong, for the host to show
    Variant value;       // property value or method result (Empty for void)
    bool Ok() const { return error == DispatchError::None; }
};

class ControlBase {
public:
    virtual ~ControlBase() = default;

    // --- Host side ----------------------------------------------------------------------
    void SetSite(ControlSite* site) { site_ = site; }
    ControlSite* GetSite() const { return site_; }

    // The host created or is destroying the control's window.
    int WindowCreated() { return OnCreate(); }
    void WindowDestroying() { OnDestroy(); }
    void TimerTicked(uint32_t id) { OnTimer(id); }
    void LeftButtonDown(uint32_t flags, gfx::Point point) { OnLButtonDown(flags, point); }
    void Paint(gfx::Surface& target, const gfx::Rect& bounds) { OnDraw(target, bounds, bounds); }

    // Persistence as a host drives it; each runs DoPropExchange and leaves the control clean.
    void InitNew();
    void Load(PropertyBag& bag);
    void Save(PropertyBag& bag);
    void Load(BinaryStream& stream);
    void Save(BinaryStream& stream);
    void ResetState();

    void ConnectSink(EventSink* sink);
    void DisconnectSink(EventSink* sink);
    bool IsModified() const { return modified_; }
    LONG GetReadyState() const { return m_lReadyState; }

    InvokeResult GetProperty(const std::string& name);
    InvokeResult PutProperty(const std::string& name, const Variant& value);
    InvokeResult CallMethod(const std::string& name, const std::vector<Variant>& args);
    InvokeResult GetProperty(DISPID id);
    InvokeResult PutProperty(DISPID id, const Variant& value);
    InvokeResult CallMethod(DISPID id, const std::vector<Variant>& args);

    // The names of the control's dispatch and event interfaces, as the control declared them.
    const std::string& DispatchInterfaceName() const { return dispatchInterface_; }
    const std::string& EventInterfaceName() const { return eventInterface_; }

    virtual const DispatchMap& GetDispatchMap() const = 0;
    virtual std::string GetEventName(DISPID id) const = 0;

    // --- Hooks (override, running the base version first where it does anything) --------
    // Returns -1 when the window could not be created.
    virtual int OnCreate();
    virtual void OnDestroy() {}
    // The base runs a property exchange in reset mode.
    virtual void OnResetState();
    // The base exchanges its own state (none is persisted by this framework).
    virtual void DoPropExchange(PropExchange&) {}
    virtual void OnTimer(uint32_t) {}
    virtual void OnLButtonDown(uint32_t, gfx::Point) {}
    virtual void OnDraw(gfx::Surface&, const gfx::Rect&, const gfx::Rect&) {}

protected:
    // --- Services for the control -------------------------------------------------------
    void InitializeIIDs(std::string dispatchInterface, std::string eventInterface) {
        dispatchInterface_ = std::move(dispatchInterface);
        eventInterface_ = std::move(eventInterface);
    }
    void FireEvent(DISPID id, const std::vector<Variant>& args = {});
    void FireReadyStateChange();
    void SetModifiedFlag(bool modified = true) { modified_ = modified; }
    bool HasWindow() const { return site_ != nullptr && site_->HasWindow(); }
    gfx::Rect GetClientRect() const;
    // Invalidates the whole window without erasing; nothing happens without a window.
    void InvalidateControl();
    // Starts window timer `id`; periods are clamped to 10 ms .. 0x7FFFFFFF ms as a windowing
    // system would. Returns the timer's identifier, or 0 when refused or without a window.
    uint32_t SetTimer(uint32_t id, uint32_t periodMs);
    void KillTimer(uint32_t id);
    void MessageBox(const std::string& text);

    LONG m_lReadyState = 1; // loading

private:
    const DispatchEntry* Lookup(const std::string& name, InvokeResult& error) const;
    const DispatchEntry* Lookup(DISPID id, InvokeResult& error) const;
    InvokeResult Get(const DispatchEntry& entry);
    InvokeResult Put(const DispatchEntry& entry, const Variant& value);
    InvokeResult Call(const DispatchEntry& entry, const std::vector<Variant>& args);

    ControlSite* site_ = nullptr;
    std::string dispatchInterface_;
    std::string eventInterface_;
    std::vector<EventSink*> sinks_;
    bool modified_ = false;
};

} // namespace framework
