// Everything a screen-saver module for saverhost includes, in one header:
//
//   #include <saverhost/Module.h>
//
// The framework's classes (BlanketModule, BlanketModule::Saver, BlanketModule::Config and the
// default panel DefaultConfig) and instantiate_module(), which every module defines; and the
// platform's kits a module draws and runs with: messages and archiving, views, string views,
// windows and their locks, fonts, points, rectangles and colours, threads, semaphores, snooze() and
// system_time(). Build with saverhost_add_module() of the CMake package (find_package(saverhost))
// or with `pkg-config --cflags --libs saverhost`; both put these headers on the include path.
#pragma once

#include "app/BArchivable.h"
#include "app/BHandler.h"
#include "app/BLooper.h"
#include "app/BMessage.h"
#include "framework/BlanketModule.h"
#include "framework/DefaultConfig.h"
#include "framework/ModuleExports.h"
#include "interface/BFont.h"
#include "interface/BPoint.h"
#include "interface/BRect.h"
#include "interface/BStringView.h"
#include "interface/BView.h"
#include "interface/BWindow.h"
#include "interface/GraphicsDefs.h"
#include "interface/InterfaceDefs.h"
#include "interface/ViewWindowLocker.h"
#include "kernel/AutoLocker.h"
#include "kernel/Kernel.h"
#include "support/Errors.h"
#include "support/TypeCodes.h"
#include "support/Types.h"
