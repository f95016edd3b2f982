#pragma once

// The interface a host holds of a control it created through the component system. Every call
// is virtual, so whichever module made the control, its own code runs. A host loads and saves
// the persisted set through it (a property bag or a stream), connects its event sink, calls
// properties and methods through dispatch, and forwards its window's messages.

#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"
#include "platform/framework/ControlSite.h"
#include "platform/framework/DispatchMap.h"
#include "platform/framework/EventSink.h"
#include "platform/framework/PropExchange.h"
#include "platform/framework/Types.h"
#include "platform/framework/Variant.h"
#include "platform/gfx/Rect.h"

#include <string>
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

inline constexpr com::IID IID_IControlObject =
    com::GuidLiteral("{F9E77BCF-0740-4DEA-9DBB-C54652AD4DB1}");

class IControlObject : public com::IUnknown {
public:
    // --- Site and window --------------------------------------------------------------
    virtual void SetSite(ControlSite* site) = 0;
    virtual ControlSite* GetSite() const = 0;
    // The host created or is destroying the control's window; -1 when it could not be made.
    virtual int WindowCreated() = 0;
    virtual void WindowDestroying() = 0;
    virtual void TimerTicked(uint32_t id) = 0;
    virtual void LeftButtonDown(uint32_t flags, gfx::Point point) = 0;
    virtual void Paint(gfx::Surface& target, const gfx::Rect& bounds) = 0;

    // --- Persistence; each leaves the control clean -----------------------------------
    virtual void InitNew() = 0;
    virtual void Load(PropertyBag& bag) = 0;
    virtual void Save(PropertyBag& bag) = 0;
    virtual void Load(BinaryStream& stream) = 0;
    virtual void Save(BinaryStream& stream) = 0;
    virtual void ResetState() = 0;
    virtual bool IsModified() const = 0;

    // --- Events ------------------------------------------------------------------------
    virtual void ConnectSink(EventSink* sink) = 0;
    virtual void DisconnectSink(EventSink* sink) = 0;
    virtual LONG GetReadyState() const = 0;

    // --- Dispatch: text arguments may be narrow (UTF-8) or wide ------------------------
    virtual InvokeResult GetProperty(const std::string& name) = 0;
    virtual InvokeResult PutProperty(const std::string& name, const Variant& value) = 0;
    virtual InvokeResult CallMethod(const std::string& name, const std::vector<Variant>& args) = 0;
    virtual InvokeResult GetProperty(DISPID id) = 0;
    virtual InvokeResult PutProperty(DISPID id, const Variant& value) = 0;
    virtual InvokeResult CallMethod(DISPID id, const std::vector<Variant>& args) = 0;

    // --- Identity ----------------------------------------------------------------------
    virtual com::CLSID GetClassID() const = 0;
    // The class ids of the control's property pages, for its properties verb.
    virtual std::vector<com::CLSID> GetPropertyPages() const = 0;

protected:
    ~IControlObject() = default;
};

} // namespace framework
