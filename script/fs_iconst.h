// The script engine's fixed message texts: compile messages of the program builder and the
// run-time messages of the interpreter.
#pragma once

namespace fs {

// Compile messages. Those that end in ": " are followed by a name in single quotes.
inline constexpr const char* SLangNotFound = "Language '%s' not found";
inline constexpr const char* SInvalidLanguage = "Invalid language definition";
inline constexpr const char* SIdRedeclared = "Identifier redeclared: ";
inline constexpr const char* SUnknownType = "Unknown type: ";
inline constexpr const char* SIncompatibleTypes = "Incompatible types";
inline constexpr const char* SIdUndeclared = "Undeclared identifier: ";
inline constexpr const char* SClassRequired = "Class type required";
inline constexpr const char* SIndexRequired = "Index required";
inline constexpr const char* SStringError = "Strings doesn't have properties or methods";
inline constexpr const char* SClassError = "Class %s does not have a default property";
inline constexpr const char* SArrayRequired = "Array type required";
inline constexpr const char* SVarRequired = "Variable required";
inline constexpr const char* SNotEnoughParams = "Not enough actual parameters";
inline constexpr const char* STooManyParams = "Too many actual parameters";
inline constexpr const char* SLeftCantAssigned = "Left side cannot be assigned to";
inline constexpr const char* SForError = "For loop variable must be numeric variable";
inline constexpr const char* SEventError = "Event handler must be a procedure";

// Run-time messages of the engine's own safety limits.
inline constexpr const char* SStackOverflow = "Stack overflow: script routines nested too deeply";
inline constexpr const char* SStepLimit = "Script stopped: step limit reached";
inline constexpr const char* SRangeError = "Range check error";
inline constexpr const char* SInvalidObject = "Invalid object reference: %d";
inline constexpr const char* SOutOfObjectReferences = "Out of object references";
inline constexpr const char* SExpressionTooComplex = "Expression too complex";
inline constexpr const char* STooManyOleArgs = "Too many arguments for an automation call";

}
