#pragma once

// Property pages: what a host shows when a control's properties verb is invoked. A page is an
// object of its module, made by its own factory; its dialog template and caption are resources
// of that module. A host gives the page the objects it edits, shows the dialog and, when the
// user applies it, asks the page to move its values to them (DoDataExchange).

#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"
#include "platform/framework/ComObject.h"
#include "platform/framework/DialogTemplate.h"

#include <string>
#include <vector>

namespace framework {

inline constexpr com::IID IID_IPropertyPage =
    com::GuidLiteral("{CD687D0E-90E6-4222-8BE1-CDA3599DC484}");

class IPropertyPage : public com::IUnknown {
public:
    virtual std::string GetTitle() const = 0;
    virtual const DialogTemplate& GetDialog() const = 0;
    // The objects the page edits (each holds a reference while the page has it).
    virtual com::HRESULT SetObjects(const std::vector<com::IUnknown*>& objects) = 0;
    // Moves the page's values to its objects.
    virtual com::HRESULT Apply() = 0;

protected:
    ~IPropertyPage() = default;
};

class PropertyPage;

// One exchange between a page and its objects; the page's DDP_ calls queue values for
// DDP_PostProcessing to hand over.
class DataExchange {
public:
    DataExchange(PropertyPage& page, bool saving) : page_(page), saving_(saving) {}
    bool IsSaving() const { return saving_; }
    PropertyPage& Page() const { return page_; }

private:
    PropertyPage& page_;
    bool saving_;
};

// Ends an exchange: when saving, puts the values the page queued into its objects.
void DDP_PostProcessing(DataExchange& dx);

class PropertyPage : public IPropertyPage, public ComObject {
public:
    // `dialogId` names the dialog template, `captionId` the caption string, in the module's
    // resources.
    PropertyPage(int dialogId, int captionId);
    ~PropertyPage() override;

    com::HRESULT QueryInterface(const com::IID& iid, void** object) override;
    com::ULONG AddRef() override { return AddRefObject(); }
    com::ULONG Release() override { return ReleaseObject(); }
    com::IUnknown* PrimaryInterface() override { return static_cast<IPropertyPage*>(this); }

    std::string GetTitle() const override { return caption_; }
    const DialogTemplate& GetDialog() const override { return dialog_; }
    com::HRESULT SetObjects(const std::vector<com::IUnknown*>& objects) override;
    com::HRESULT Apply() override;

    const std::vector<com::IUnknown*>& Objects() const { return objects_; }
    bool IsLoaded() const { return loaded_; }
    // The dialog template's resource number, for a platform that shows the resource itself.
    int DialogId() const { return dialogId_; }

protected:
    virtual void DoDataExchange(DataExchange&) {}

private:
    void ReleaseObjects();

    DialogTemplate dialog_;
    int dialogId_ = 0;
    std::string caption_;
    bool loaded_ = false;
    std::vector<com::IUnknown*> objects_;
};

} // namespace framework
