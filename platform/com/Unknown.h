#pragma once

// Reference-counted objects reached through interfaces. Every interface derives from IUnknown:
// QueryInterface hands out another interface of the same object (adding a reference), AddRef
// and Release count the references, and the last Release frees the object in the module that
// made it. Interface pointers cross module boundaries; objects are freed only by Release.

#include "platform/com/Guid.h"
#include "platform/com/HResult.h"

#include <atomic>
#include <utility>

namespace com {

inline constexpr IID IID_IUnknown = GuidLiteral("{00000000-0000-0000-C000-000000000046}");
inline constexpr IID IID_IClassFactory = GuidLiteral("{00000001-0000-0000-C000-000000000046}");

class IUnknown {
public:
    // S_OK with *object set and a reference added, or E_NOINTERFACE with *object null.
    virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

// An object that offers one interface (and IUnknown): its queries and reference count, freed with
// its last Release. Starts with one reference, the creator's.
template <class Interface, const IID& kInterfaceId> class SingleInterfaceObject : public Interface {
public:
    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (iid != IID_IUnknown && iid != kInterfaceId)
            return E_NOINTERFACE;
        *object = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~SingleInterfaceObject() = default;

private:
    std::atomic<ULONG> references_{1};
};

// Makes the objects of one class for a module.
class IClassFactory : public IUnknown {
public:
    // `outer` must be null: aggregation is not offered (CLASS_E_NOAGGREGATION).
    virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) = 0;
    // A lock keeps the module loaded while no object of it exists.
    virtual HRESULT LockServer(bool lock) = 0;

protected:
    ~IClassFactory() = default;
};

// An owning interface pointer: releases what it holds.
template <class T> class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr& other) : p_(other.p_) {
        if (p_)
            p_->AddRef();
    }
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    ~ComPtr() { Reset(); }

    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void Reset() {
        if (T* p = std::exchange(p_, nullptr))
            p->Release();
    }
    // For an out parameter that hands over a reference: releases what was held first.
    void** PutVoid() {
        Reset();
        return reinterpret_cast<void**>(&p_);
    }
    T** Put() {
        Reset();
        return &p_;
    }
    // Another interface of the same object, or an empty pointer.
    template <class U> ComPtr<U> As(const IID& iid) const {
        ComPtr<U> other;
        if (p_)
            p_->QueryInterface(iid, other.PutVoid());
        return other;
    }

private:
    T* p_ = nullptr;
};

} // namespace com
