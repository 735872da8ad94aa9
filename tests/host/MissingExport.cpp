// A library that looks like an add-on but lacks module_stop_config.
#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT void module_initialize(void*) { }
EXPORT void module_cleanup(void** settings, int* size)
{
    *settings = nullptr;
    *size = 0;
}
EXPORT void module_start_saving(void*) { }
EXPORT void module_stop_saving() { }
EXPORT void module_start_config(void*) { }
