#include "ModuleExports.h"

#include "app/BMessage.h"

#include <cstdlib>
#include <new>

BlanketModule* gModule = nullptr;
BlanketModule::Saver* gSaver = nullptr;
BlanketModule::Config* gConfig = nullptr;

// Every entry point catches everything: the host is plain C and no exception may unwind into it.
// A failure is answered by doing less, as for a failed status.

extern "C" void module_initialize(void* settings)
{
    // A second initialisation is ignored (its buffer is still freed): the module of the first
    // may have savers and panels running, which must not outlive it.
    if (gModule != nullptr) {
        free(settings);
        return;
    }

    BArchivable* object = nullptr;
    try {
        BMessage archive;
        if (settings != nullptr) {
            BMessage stored;
            if (stored.Unflatten(static_cast<const char*>(settings)) == B_OK)
                archive = stored;
            free(settings);
            settings = nullptr;
        }
        object = instantiate_module(&archive);
        gModule = dynamic_cast<BlanketModule*>(object);
        if (gModule == nullptr && object != nullptr)
            delete object;
    } catch (...) {
        free(settings);
        if (gModule == nullptr)
            delete object;
    }
}

extern "C" void module_cleanup(void** outSettings, int32* outSize)
{
    if (outSettings != nullptr)
        *outSettings = nullptr;
    if (outSize != nullptr)
        *outSize = 0;
    if (gModule == nullptr)
        return;

    void* buffer = nullptr;
    try {
        BMessage message;
        if (gModule->Archive(&message, true) == B_OK) {
            ssize_t size = message.FlattenedSize();
            // A failed malloc hands back nothing, like a failed Flatten.
            if (size > 0)
                buffer = malloc(size);
            if (buffer != nullptr && message.Flatten(static_cast<char*>(buffer), size) == B_OK
                && outSettings != nullptr && outSize != nullptr) {
                *outSettings = buffer;
                *outSize = static_cast<int32>(size);
                buffer = nullptr;
            }
        }
    } catch (...) { }
    free(buffer);

    delete gModule;
    gModule = nullptr;
}

extern "C" void module_start_saving(BView* view)
{
    if (gModule == nullptr || view == nullptr)
        return;
    try {
        // A start before the last one's stop replaces it: one saver, one tick thread at a time.
        module_stop_saving();
        gSaver = gModule->StartSaving(view, false);
        if (gSaver != nullptr)
            gSaver->Start();
    } catch (...) {
        // A saver that threw in Start has its semaphore and thread ended by Stop.
        module_stop_saving();
    }
}

extern "C" void module_stop_saving()
{
    if (gSaver == nullptr)
        return;
    try {
        gSaver->Stop();
        delete gSaver;
    } catch (...) { }
    gSaver = nullptr;
}

extern "C" void module_start_config(BView* view)
{
    if (gModule == nullptr || view == nullptr)
        return;
    try {
        // As for saving: the panel still open goes first.
        module_stop_config();
        gConfig = gModule->StartConfig(view);
    } catch (...) {
        gConfig = nullptr;
    }
}

extern "C" void module_stop_config()
{
    if (gConfig != nullptr) {
        try {
            delete gConfig;
        } catch (...) { }
    }
    gConfig = nullptr;
}
