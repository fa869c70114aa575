// Library modules of the workbench: each module class is added to the engine's list once.
#pragma once

#include "script/fs_iinterpreter.h"

#include <algorithm>

template <class Module>
void RegisterModuleOnce()
{
    auto& classes = fs::LibraryModuleClasses();
    fs::TfsRTTIModuleClass make = &fs::CreateModule<Module>;
    if (std::find(classes.begin(), classes.end(), make) == classes.end())
        classes.push_back(make);
}
