/*
 * Keeps one attribute's name, values and markers and turns it to and from attribute text.
 * fromString tries three readers in turn: the direct reader for the common reply form, then the
 * full parser, whose single result is taken over without copying its values, and last only the
 * name the text starts with. toString writes the form those readers accept. The value edits clear
 * the default flag, while setValueQualifier and setToDefaultValue keep the flag and the qualifier
 * in step.
 */
#include "AttributeString.h"

#include "AttributeParser.h"
#include "SimpleList.h"

AttributeString::AttributeString()
    : defaultFlag(0), values(10, 10), compulsory(1), qualifier(SetValues)
{
}

AttributeString::AttributeString(const AttributeString& other) : AttributeString()
{
    copyFrom(other);
}

AttributeString::AttributeString(const Str& text) : AttributeString()
{
    fromString(text);
}

AttributeString::~AttributeString() = default;

AttributeString& AttributeString::operator=(const AttributeString& other)
{
    // Removing our own values first would lose them when other is this attribute.
    if (&other != this)
        copyFrom(other);
    return *this;
}

void AttributeString::copyFrom(const AttributeString& other)
{
    defaultFlag = other.defaultFlag;
    name = other.name;
    // Each value copied once, straight into place; the copy stops at the first that fails.
    values.SimpleStorageBase::copy(other.values, ItemCallbacks<Str>::Copy,
                                   ItemCallbacks<Str>::Delete);
    qualifier = other.qualifier;
}

bool AttributeString::operator==(const AttributeString& other) const
{
    return name == other.name && values.compare(other.values, ItemCallbacks<Str>::Equal) == 0;
}

int AttributeString::setName(const Str& newName)
{
    name = newName;
    return 0;
}

int AttributeString::appendToName(unsigned short sym)
{
    return name.push(sym) ? 0 : -1;
}

int AttributeString::getNthValue(int n, Str& out) const
{
    out.reset();
    return values.getNthElem(n, out);
}

int AttributeString::push(const Str& value)
{
    return values.add(value);
}

// Reads the last value, since n is the count, and then deletes it; when the read fails, out is
// emptied and -1 returned with nothing deleted.
int AttributeString::pop(Str& out)
{
    int n = values.getNumElems();
    if (values.getNthElem(n, out)) {
        out.reset();
        return -1;
    }
    return values.deleteElem(n);
}

int AttributeString::appendNonUniqueValue(const Str& value)
{
    defaultFlag = 0;
    return values.add(value);
}

// Deletes at the position findNth reports; a position below 1 gives -1 and leaves the values as
// they were.
int AttributeString::deleteValue(const Str& value)
{
    defaultFlag = 0;
    int n = values.findNth(value);
    return n > 0 ? values.deleteElem(n) : -1;
}

int AttributeString::deleteAllValues()
{
    defaultFlag = 0;
    values.clean();
    return 0;
}

int AttributeString::replaceValue(const Str& value)
{
    deleteAllValues();
    return values.add(value);
}

// Clearing the flag leaves the qualifier as it was; setting it makes the qualifier DefaultValue.
void AttributeString::setToDefaultValue(unsigned char b)
{
    defaultFlag = b;
    if (b)
        qualifier = DefaultValue;
}

// Only DefaultValue sets the flag; every other qualifier clears it.
void AttributeString::setValueQualifier(ValueQualifier q)
{
    qualifier = q;
    defaultFlag = q == DefaultValue ? 1 : 0;
}

void AttributeString::reset()
{
    values.clean();
    name.reset();
    qualifier = SetValues;
    compulsory = 1;
}

// A leading '-' or '=' is dropped from the name, so "-color" gives the name "color" with no
// values.
int AttributeString::fromValue(const Str& text)
{
    reset();
    unsigned short first = text[0];
    if (first == '-' || first == '=')
        text.subString(name, 1);
    else
        name = text;
    return 0;
}

int AttributeString::fromString(const Str& text)
{
    defaultFlag = 0;
    values.clean();
    // The form replies carry is read directly, without a parsed copy to take over.
    if (parseSimpleAttribute(text, name, values)) {
        qualifier = SetValues;
        return 0;
    }

    // Taken only when the parser consumes the whole text and yields exactly one attribute; text
    // holding several attributes falls through to the name-only step.
    SimpleStorage<AttributeString> set(10, 10);
    if (parseAttributeStrings(text, set, 1) && set.getNumElems() == 1) {
        void* parsed = nullptr;
        if (set.SimpleStorageBase::getNthElem(1, parsed))
            return 1;
        // The parsed attribute goes with the set: its values change hands instead of being
        // copied (the set's storage lets go of them without deleting them).
        AttributeString& result = *static_cast<AttributeString*>(parsed);
        defaultFlag = result.defaultFlag;
        name = result.name;
        values.SimpleStorageBase::operator=(result.values);
        result.values.SimpleStorageBase::clean(nullptr);
        qualifier = result.qualifier;
        return 0;
    }

    // Not one attribute: keep at least the name that the text starts with.
    static const unsigned short delims[] = {'=', ' ', '\n', '\f', '\t', '\r', 26, 0};
    SimpleList<Str> pieces;
    if (text.extract(delims, pieces, 1) < 1 || !pieces.head())
        return 1;
    // Only the first piece is kept; the values were cleared above, so the attribute ends with that
    // name and none.
    name = *pieces.head();
    return 0;
}

// A default attribute writes "name==" and no values. Otherwise each value is enquoted and follows
// one blank after " = ", so color with red and dark blue gives color =  "red" "dark blue", with
// two blanks after =. A value that cannot be quoted returns 1 with out partly written.
int AttributeString::toString(Str& out) const
{
    out = name;
    if (defaultFlag) {
        out += "==";
        return 0;
    }
    out += " = ";
    for (int n = 1; n <= values.getNumElems(); ++n) {
        Str value;
        int rc = getNthValue(n, value);
        if (rc)
            return rc;
        if (!value.enquote('"'))
            return 1;
        out += " ";
        out += value;
    }
    return 0;
}
