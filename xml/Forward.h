// Forward declarations of the XML document library, for headers that only pass its interfaces on.
#pragma once

namespace XmlDom {

class IXmlBase;
class IXmlNameTable;
class IXmlNodeList;
class IXmlNode;
class IXmlElement;
class IXmlText;
class IXmlCharacterData;
class IXmlCDataSection;
class IXmlComment;
class IXmlProcessingInstruction;
class IXmlDocument;
class TXmlBase;
template <class T>
class XmlRef;

}
