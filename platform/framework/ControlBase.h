#pragma once

// The control base: owns the control's window through the host's site, its event connections,
// its ready state and modified flag, and routes the host's property and method calls through
// the control's dispatch map. Hooks run the base version first, as a control expects.

#include "platform/framework/ComObject.h"
#include "platform/framework/ControlObject.h"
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

class ControlBase : public IControlObject, public ComObject {
public:
    ~ControlBase() override = default;

    // --- Component identity -------------------------------------------------------------
    com::HRESULT QueryInterface(const com::IID& iid, void** object) override;
    com::ULONG AddRef() override { return AddRefObject(); }
    com::ULONG Release() override { return ReleaseObject(); }
    com::IUnknown* PrimaryInterface() override { return static_cast<IControlObject*>(this); }
    com::CLSID GetClassID() const override { return ClassId(); }
    std::vector<com::CLSID> GetPropertyPages() const override { return {}; }

    // --- Host side ----------------------------------------------------------------------
    void SetSite(ControlSite* site) override { site_ = site; }
    ControlSite* GetSite() const override { return site_; }

    // The host created or is destroying the control's window.
    int WindowCreated() override { return OnCreate(); }
    void WindowDestroying() override { OnDestroy(); }
    void TimerTicked(uint32_t id) override { OnTimer(id); }
    void LeftButtonDown(uint32_t flags, gfx::Point point) override { OnLButtonDown(flags, point); }
    void Paint(gfx::Surface& target, const gfx::Rect& bounds) override {
        OnDraw(target, bounds, bounds);
    }

    // Persistence as a host drives it; each runs DoPropExchange and leaves the control clean.
    void InitNew() override;
    void Load(PropertyBag& bag) override;
    void Save(PropertyBag& bag) override;
    void Load(BinaryStream& stream) override;
    void Save(BinaryStream& stream) override;
    void ResetState() override;

    void ConnectSink(EventSink* sink) override;
    void DisconnectSink(EventSink* sink) override;
    bool IsModified() const override { return modified_; }
    LONG GetReadyState() const override { return m_lReadyState; }

    InvokeResult GetProperty(const std::string& name) override;
    InvokeResult PutProperty(const std::string& name, const Variant& value) override;
    InvokeResult CallMethod(const std::string& name, const std::vector<Variant>& args) override;
    InvokeResult GetProperty(DISPID id) override;
    InvokeResult PutProperty(DISPID id, const Variant& value) override;
    InvokeResult CallMethod(DISPID id, const std::vector<Variant>& args) override;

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
    // Interfaces of the control beyond the framework's, or null.
    virtual void* GetInterface(const com::IID&) { return nullptr; }

    // --- Services for the control -------------------------------------------------------
    void InitializeIIDs(std::string dispatchInterface, std::string eventInterface) {
        dispatchInterface_ = std::move(dispatchInterface);
        eventInterface_ = std::move(eventInterface);
    }
    void FireEvent(DISPID id, const std::vector<Variant>& args = {});
    // Whether any host listens to the events.
    bool HasEventSinks() const { return !sinks_.empty(); }
    void FireReadyStateChange();
    void SetModifiedFlag(bool modified = true) { modified_ = modified; }
    bool HasWindow() const { return site_ != nullptr && site_->HasWindow(); }
    gfx::Rect GetClientRect() const;
    // Invalidates the whole window without erasing; nothing happens without a window.
    void InvalidateControl();
    // Starts window timer `id`; periods are clamped to 10 ms .. 0x7FFFFFFF ms as a windowing
    // system would. Returns the timer's identifier, or 0 when refused or without a window.
    uint32_t SetTimer(uint32_t id, uint32_t periodMs);
    // Starts timer `id` with a period from 1 ms, as a multimedia timer would, its ticks still
    // delivered on the host's thread like a window timer's; for what must be seen to the ms.
    uint32_t SetShortTimer(uint32_t id, uint32_t periodMs);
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
