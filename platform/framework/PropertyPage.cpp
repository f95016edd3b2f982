/*
 * Builds a property page from its module's caption and dialog resources, holds references to the
 * objects it edits, and starts the exchange when the host applies it. SetObjects comes before
 * Apply, which passes a saving DataExchange to the derived page's DoDataExchange.
 */
#include "platform/framework/PropertyPage.h"

#include "platform/framework/ControlModule.h"
#include "platform/shell/ModuleResources.h"

namespace framework {

void DDP_PostProcessing(DataExchange&) {
    // No DDP_ exchange of our pages queues a value yet, so there is nothing to hand over.
}

PropertyPage::PropertyPage(int dialogId, int captionId) : dialogId_(dialogId) {
    const std::string module = ControlModule::InstanceHandle();
    caption_ = shell::LoadString(module, captionId);
    // A missing or unparsable template leaves dialog_ empty and loaded_ false; construction still
    // completes, so callers learn of it through IsLoaded.
    if (auto bytes = shell::FindResource(module, shell::ResourceType::Dialog, dialogId)) {
        std::string error;
        auto parsed = ParseDialogTemplate(
            std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), error);
        if (parsed) {
            dialog_ = std::move(*parsed);
            loaded_ = true;
        }
    }
}

PropertyPage::~PropertyPage() {
    ReleaseObjects();
}

com::HRESULT PropertyPage::QueryInterface(const com::IID& iid, void** object) {
    if (object == nullptr)
        return com::E_POINTER;
    *object = nullptr;
    if (iid != com::IID_IUnknown && iid != IID_IPropertyPage)
        return com::E_NOINTERFACE;
    *object = static_cast<IPropertyPage*>(this);
    AddRef();
    return com::S_OK;
}

void PropertyPage::ReleaseObjects() {
    for (com::IUnknown* object : objects_)
        object->Release();
    objects_.clear();
}

com::HRESULT PropertyPage::SetObjects(const std::vector<com::IUnknown*>& objects) {
    // The old references go before the new ones are taken, so an object in both lists must be kept
    // alive by the caller meanwhile.
    ReleaseObjects();
    for (com::IUnknown* object : objects)
        if (object != nullptr) {
            // Null entries are dropped, so positions in objects_ can differ from the caller's.
            object->AddRef();
            objects_.push_back(object);
        }
    return com::S_OK;
}

com::HRESULT PropertyPage::Apply() {
    DataExchange dx(*this, true);
    DoDataExchange(dx);
    return com::S_OK;
}

} // namespace framework
