// The standard library module: type names, constants, the indexing objects, the exception
// variables and the built-in routines every script can call.
#pragma once

#include "script/fs_iinterpreter.h"

namespace fs {

// Declares the standard vocabulary into a script. The first entry of LibraryModuleClasses().
class TfsSysFunctions : public TfsRTTIModule {
public:
    explicit TfsSysFunctions(TfsScript* script);

    // The category texts of the routines, as the symbol tree groups them.
    const std::string CatConv = "ctConv";
    const std::string CatFormat = "ctFormat";
    const std::string CatDate = "ctDate";
    const std::string CatString = "ctString";
    const std::string CatMath = "ctMath";
    const std::string CatOther = "ctOther";

private:
    qv::Variant InvokeToText(int id, TfsMethodHelper& caller);
    qv::Variant InvokeFromText(int id, TfsMethodHelper& caller);
    qv::Variant InvokeFormat(int id, TfsMethodHelper& caller);
    qv::Variant InvokeDate(int id, TfsMethodHelper& caller);
    qv::Variant InvokeString(int id, TfsMethodHelper& caller);
    qv::Variant InvokeMath(int id, TfsMethodHelper& caller);
    qv::Variant InvokeOther(int id, TfsMethodHelper& caller);
};

}
