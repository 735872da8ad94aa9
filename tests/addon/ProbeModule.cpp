/*
 * Makes the test module, its savers and its panels as the switches in the shared ProbeState
 * direct, and counts modules made and deleted there. The marker that Archive adds is the one the
 * constructor looks for, so archiveMarker is 7 when a module was built from such an archive.
 */
#include "ModuleExports.h"
#include "Probe.h"
#include "app/BMessage.h"

#include <cstring>
#include <new>

Probe::Module::Module(BMessage* archive)
    : BlanketModule(archive)
{
    ProbeState& state = probe();
    state.modulesMade++;
    state.archiveFields = archive != nullptr ? archive->CountNames() : -1;
    int32 marker = -1;
    const char* className = "";
    if (archive != nullptr) {
        archive->FindInt32("probe:marker", &marker);
        archive->FindString("class", &className);
    }
    state.archiveMarker = marker;
    // Copies at most 63 bytes; the last byte is not written and keeps its initial zero, so the
    // text stays terminated.
    strncpy(state.archiveClass, className, sizeof(state.archiveClass) - 1);
}

Probe::Module::~Module()
{
    probe().modulesDeleted++;
}

status_t Probe::Module::Archive(BMessage* archive, bool deep) const
{
    // Refuses before anything is added to the archive.
    if (probe().failArchive)
        return B_ERROR;
    status_t status = BlanketModule::Archive(archive, deep);
    if (status == B_OK)
        status = archive->AddInt32("probe:marker", 7);
    return status;
}

BlanketModule::Saver* Probe::Module::StartSaving(BView* view, bool preview)
{
    probe().lastPreviewFlag = preview;
    return new (std::nothrow) Probe::Saver(this, view, probe().tickInterval);
}

BlanketModule::Config* Probe::Module::StartConfig(BView* view)
{
    switch (probe().panelKind) {
    case ProbeState::kUnplacedPreview:
        return new (std::nothrow) UnplacedPanel(this, view);
    case ProbeState::kNoPreview:
        return new (std::nothrow) PlainPanel(this, view);
    // Any value but the two above gets the framework's panel.
    default:
        return BlanketModule::StartConfig(view);
    }
}

BArchivable* instantiate_module(BMessage* archive)
{
    return new (std::nothrow) Probe::Module(archive);
}
