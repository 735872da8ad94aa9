// The shared harness of the add-on tests: load an add-on as the host does and give it real,
// headless windows.
//
//   AddonLibrary lib(ADDON_PATH_TestModule);   // dlopen(RTLD_NOW | RTLD_LOCAL) + the six exports
//   ASSERT_TRUE(lib.IsLoaded()) << lib.Error();
//   lib.module_initialize(nullptr);
//   HeadlessWindow window(640, 480);           // shown; window.HostView() fills it
//   lib.module_start_saving(window.HostView());
//   wait_until([&] { return pixel_at(window.Window(), 10, 10) == ...; });
//   lib.module_stop_saving();
//   lib.module_cleanup(&buffer, &size); free(buffer);
//
// - AddonLibrary (AddonLibrary.h): the six entry points as members named like the exports;
//   Symbol() / Find<Signature>() for a test add-on's extra functions; closes the library when
//   destroyed.
// - HeadlessWindow (HeadlessWindow.h): a BWindow with a host view filling it, quit when destroyed.
// - wait_until, pixel_at, live_thread_names, live_sem_names, count_named, flatten_to_malloc
//   (TestHelpers.h).
// - AddonTest (AddonTest.h): the fixture built of these, which loads the add-on for each test and
//   tears down in the order below whatever the test got to.
//
// Order of teardown: stop the add-on's savers and panels, then quit the windows (a saver must
// never outlive its view), then clean up and close the add-on (views of the add-on's own classes
// must be gone before its code is unloaded).
//
// CMake: link `addon_test_support`; target_addon_paths(<test> <add-on target>...) defines
// ADDON_PATH_<add-on target> as the built add-on's path and builds it first.
#pragma once

#include "AddonLibrary.h"
#include "HeadlessWindow.h"
#include "TestHelpers.h"
