// Attributes of a node: lookup, typed reading and writing, hexadecimal and choice values.
#include "xml/XmlDomImpl.h"

#include "platform/Rtl.h"

#include <cstdio>

namespace XmlDom {

// ---- Attributes ----

TXmlAttr* TXmlNode::FindAttribute(int nameId)
{
    // Linear scan that returns the first entry with this id. The result points at the stored entry
    // itself, not a copy, so SetAttributeAsVariantById can change the value through it.
    for (auto& attribute : Attributes())
        if (attribute.NameId() == nameId)
            return &attribute;
    // Null means the attribute is absent. The typed getters turn that into their default and the
    // Require methods into an error.
    return nullptr;
}

int TXmlNode::GetAttributeNameIdAt(int index)
{
    // The check on the signed index must come before the cast below, because a negative int
    // converted to size_t becomes a huge index. For an index out of range the caller gets -1,
    // which matches no valid name id.
    if (index < 0 || index >= GetAttributeCount())
        return -1;
    return Attributes()[static_cast<std::size_t>(index)].NameId();
}

std::string TXmlNode::GetAttributeNameAt(int index)
{
    return std::string(m_nameTable->NameOf(GetAttributeNameIdAt(index)));
}

void TXmlNode::RemoveAttribute(const std::string& name)
{
    RemoveAttributeById(Intern(name));
}

// Removes the first entry with this id and does nothing if there is none.
void TXmlNode::RemoveAttributeById(int nameId)
{
    for (std::size_t i = 0; i < Attributes().size(); ++i)
        if (Attributes()[i].NameId() == nameId) {
            Attributes().Erase(i);
            // Leaving at once matters: erasing shifts the later entries down, so continuing with
            // ++i would skip one.
            return;
        }
}

// An absent attribute reports the string type, so the result alone cannot tell a missing attribute
// from one that holds text.
int TXmlNode::GetAttributeTypeById(int nameId)
{
    const TXmlAttr* attribute = FindAttribute(nameId);
    return attribute ? attribute->VarType() : XML_STRING_TYPE;
}

Variant TXmlNode::GetAttributeAsVariantById(int nameId, const Variant& defaultValue)
{
    const TXmlAttr* attribute = FindAttribute(nameId);
    return attribute ? attribute->ToVariant() : defaultValue;
}

Variant TXmlNode::GetAttributeAsVariant(const std::string& name, const Variant& defaultValue)
{
    return GetAttributeAsVariantById(Intern(name), defaultValue);
}

// The other setters here, by name or by id, for text, numbers, dates and hexadecimal, all end in
// this method, so the id check and the choice between update and append live in one place.
void TXmlNode::SetAttributeAsVariantById(int nameId, const Variant& value)
{
    // An id has to lie in 0 to NameCount() - 1; with 5 names, 4 is accepted and 5 is refused.
    // Checking first keeps an entry without a name out of the list.
    if (nameId < 0 || nameId >= m_nameTable->NameCount())
        XmlRaise(XmlMsg::AttrNoName);
    // An existing entry is overwritten in place, which keeps its position and prevents a second
    // entry with the same id.
    if (TXmlAttr* attribute = FindAttribute(nameId)) {
        attribute->Set(value);
        return;
    }
    Attributes().PushBack(TXmlAttr(nameId, TXmlValue(value)));
}

void TXmlNode::SetAttributeAsVariant(const std::string& name, const Variant& value)
{
    SetAttributeAsVariantById(Intern(name), value);
}

// Unlike the getters with a default, this raises an error naming the attribute when it is absent.
// The dereference at the end relies on XmlRaise not returning.
Variant TXmlNode::RequireAttributeAsVariantById(int nameId)
{
    const TXmlAttr* attribute = FindAttribute(nameId);
    if (!attribute)
        XmlRaise(XmlMsg::AttrNotSet, { std::string(m_nameTable->NameOf(nameId)) });
    return attribute->ToVariant();
}

// Goes through the text form, so the caller receives the value as text, whereas
// RequireAttributeAsVariantById hands back what ToVariant yields.
Variant TXmlNode::RequireAttributeAsVariant(const std::string& name)
{
    return Variant(RequireAttribute(name));
}

std::string TXmlNode::RequireAttributeById(int nameId)
{
    return qv::VarToStr(RequireAttributeAsVariantById(nameId));
}

std::string TXmlNode::RequireAttribute(const std::string& name)
{
    return RequireAttributeById(Intern(name));
}

// The default stands in only for an absent attribute; one that is present with empty text does not
// fall back to it.
std::string TXmlNode::GetAttributeById(int nameId, const std::string& defaultText)
{
    const TXmlAttr* attribute = FindAttribute(nameId);
    return attribute ? attribute->PlainText() : defaultText;
}

std::string TXmlNode::GetAttribute(const std::string& name, const std::string& defaultText)
{
    return GetAttributeById(Intern(name), defaultText);
}

void TXmlNode::SetAttributeById(int nameId, const std::string& value)
{
    SetAttributeAsVariantById(nameId, Variant(value));
}

void TXmlNode::SetAttribute(const std::string& name, const std::string& value)
{
    SetAttributeById(Intern(name), value);
}

bool TXmlNode::GetAttributeAsBooleanById(int nameId, bool defaultValue)
{
    const TXmlAttr* attribute = FindAttribute(nameId);
    return attribute ? attribute->ToVariant().AsBoolean() : defaultValue;
}

bool TXmlNode::GetAttributeAsBoolean(const std::string& name, bool defaultValue)
{
    return GetAttributeAsBooleanById(Intern(name), defaultValue);
}

void TXmlNode::SetAttributeAsBooleanById(int nameId, bool value)
{
    SetAttributeAsVariantById(nameId, Variant(value));
}

void TXmlNode::SetAttributeAsBoolean(const std::string& name, bool value)
{
    SetAttributeAsBooleanById(Intern(name), value);
}

int TXmlNode::GetAttributeAsIntegerById(int nameId, int defaultValue)
{
    const TXmlAttr* attribute = FindAttribute(nameId);
    return attribute ? attribute->ToVariant().AsInteger() : defaultValue;
}

int TXmlNode::GetAttributeAsInteger(const std::string& name, int defaultValue)
{
    return GetAttributeAsIntegerById(Intern(name), defaultValue);
}

void TXmlNode::SetAttributeAsIntegerById(int nameId, int value)
{
    SetAttributeAsVariantById(nameId, Variant::FromInteger(value));
}

void TXmlNode::SetAttributeAsInteger(const std::string& name, int value)
{
    SetAttributeAsIntegerById(Intern(name), value);
}

TDateTime TXmlNode::GetAttributeAsDateTimeById(int nameId, TDateTime defaultValue)
{
    const TXmlAttr* attribute = FindAttribute(nameId);
    if (!attribute)
        return defaultValue;
    // Text has to be parsed as an XML date, while a value already held in another type is
    // converted directly.
    const Variant value = attribute->ToVariant();
    if (value.IsString())
        return XmlTextToDateTime(VarToXmlText(value));
    return value.AsDate();
}

TDateTime TXmlNode::GetAttributeAsDateTime(const std::string& name, TDateTime defaultValue)
{
    return GetAttributeAsDateTimeById(Intern(name), defaultValue);
}

void TXmlNode::SetAttributeAsDateTimeById(int nameId, TDateTime value)
{
    SetAttributeAsVariantById(nameId, Variant::FromDate(value));
}

void TXmlNode::SetAttributeAsDateTime(const std::string& name, TDateTime value)
{
    SetAttributeAsDateTimeById(Intern(name), value);
}

namespace {

// Shared by the optional and the required float readers so that both convert alike: numeric values
// are taken as they are, anything else is turned into text and parsed.
double ValueAsFloat(const Variant& value)
{
    if (value.IsNumeric())
        return value.AsDouble();
    return XmlTextToFloat(qv::VarToStr(value));
}

}

double TXmlNode::GetAttributeAsFloatById(int nameId, double defaultValue)
{
    const TXmlAttr* attribute = FindAttribute(nameId);
    return attribute ? ValueAsFloat(attribute->ToVariant()) : defaultValue;
}

double TXmlNode::GetAttributeAsFloat(const std::string& name, double defaultValue)
{
    return GetAttributeAsFloatById(Intern(name), defaultValue);
}

double TXmlNode::RequireAttributeAsFloatById(int nameId)
{
    return ValueAsFloat(RequireAttributeAsVariantById(nameId));
}

double TXmlNode::RequireAttributeAsFloat(const std::string& name)
{
    return RequireAttributeAsFloatById(Intern(name));
}

void TXmlNode::SetAttributeAsFloatById(int nameId, double value)
{
    SetAttributeAsVariantById(nameId, Variant::FromDouble(value));
}

void TXmlNode::SetAttributeAsFloat(const std::string& name, double value)
{
    SetAttributeAsFloatById(Intern(name), value);
}

int TXmlNode::GetAttributeAsHex(const std::string& name, int defaultValue)
{
    return GetAttributeAsHexById(Intern(name), defaultValue);
}

int TXmlNode::GetAttributeAsHexById(int nameId, int defaultValue)
{
    const TXmlAttr* attribute = FindAttribute(nameId);
    if (!attribute)
        return defaultValue;
    const Variant stored = attribute->ToVariant();
    if (!stored.IsString())
        return (Variant("$") + stored).AsInteger();
    // The text is read as "$" followed by hexadecimal digits, as the runtime reads integers.
    const std::string text = "$" + qv::VarToStr(stored);
    // The accumulator is 64 bits wide so that a value beyond 32 bits can be detected before it
    // wraps.
    std::uint64_t value = 0;
    // Text holding only the "$" prefix, which is what an empty attribute gives, is rejected here
    // and ends in the exception below.
    bool valid = text.size() > 1;
    for (std::size_t i = 1; i < text.size() && valid; ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        valid = digit >= 0;
        // Each digit shifts the earlier ones up by one hexadecimal place: "1F" gives 1, then 1 *
        // 16 + 15 = 31. A bad character counts as 0 here, but valid is already false and the loop
        // ends.
        value = value * 16 + static_cast<std::uint64_t>(digit >= 0 ? digit : 0);
        // The limit applies to the value, not the length, so leading zeros are accepted however
        // many there are.
        if (value > 0xFFFFFFFFu)
            valid = false;
    }
    if (!valid)
        throw qv::EConvertError("'" + text + "' is not a valid integer value");
    // The full unsigned 32-bit range is accepted and reinterpreted as signed, so "FFFFFFFF" reads
    // as -1, matching what SetAttributeAsHexById writes for -1.
    return static_cast<int>(static_cast<std::uint32_t>(value));
}

void TXmlNode::SetAttributeAsHex(const std::string& name, int value, int digits)
{
    SetAttributeAsHexById(Intern(name), value, digits);
}

void TXmlNode::SetAttributeAsHexById(int nameId, int value, int digits)
{
    // A 32-bit value needs at most 8 hexadecimal digits plus the terminator, so the buffer has
    // room to spare. Padding is added later in the string, not here.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%X", static_cast<unsigned>(value));
    std::string text(buffer);
    // digits is a minimum width: 255 with 4 digits becomes "00FF", while 0x12345 with 4 digits
    // stays "12345". Comparing as int first means a zero or negative width adds nothing and the
    // subtraction cannot underflow.
    if (digits > static_cast<int>(text.size()))
        text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
    SetAttributeById(nameId, text);
}

int TXmlNode::GetAttributeChoice(const std::string& name, const std::vector<std::string>& values, int defaultValue)
{
    return GetAttributeChoiceById(Intern(name), values, defaultValue);
}

// Returns the position of the attribute's text in values, ignoring case: with "left" and "right",
// the text "RIGHT" gives 1. If an entry occurs twice, the lower index wins. The default covers
// only an absent attribute; text that matches no entry raises an error.
int TXmlNode::GetAttributeChoiceById(int nameId, const std::vector<std::string>& values, int defaultValue)
{
    const TXmlAttr* attribute = FindAttribute(nameId);
    if (!attribute)
        return defaultValue;
    const std::string text = attribute->PlainText();
    for (std::size_t i = 0; i < values.size(); ++i)
        if (qv::AnsiSameText(text, values[i]))
            return static_cast<int>(i);
    // Reached only when nothing matched. The permitted values are joined for the message with line
    // breaks between them and none after the last.
    std::string allowed;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            allowed += "\r\n";
        allowed += values[i];
    }
    XmlRaise(XmlMsg::BadChoice, { std::string(m_nameTable->NameOf(nameId)), GetNodeName(), allowed });
}

int TXmlNode::RequireAttributeChoice(const std::string& name, const std::vector<std::string>& values)
{
    return RequireAttributeChoiceById(Intern(name), values);
}

int TXmlNode::RequireAttributeChoiceById(int nameId, const std::vector<std::string>& values)
{
    // Absence is ruled out first, so the -1 passed below as the default is never returned and the
    // caller receives a valid index or an error.
    if (!FindAttribute(nameId))
        XmlRaise(XmlMsg::AttrNotFound, { std::string(m_nameTable->NameOf(nameId)) });
    return GetAttributeChoiceById(nameId, values, -1);
}

}
