// Forward declarations of the script engine, for headers that only pass its objects on.
#pragma once

namespace fs {

class TfsXMLItem;
class TfsXMLDocument;
class TfsParser;
class TfsILParser;
class TfsScript;
class TfsNameLookup;
class TfsSymbolRef;
struct TfsRoutineDeclaration;
struct TfsParamDeclaration;

}
