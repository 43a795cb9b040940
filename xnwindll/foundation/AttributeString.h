#pragma once

#include "SimpleStorage.h"
#include "Str.h"

// One attribute of a server object as text: a name (a dotted object identifier or a plain name),
// an ordered list of string values and three markers: whether it asks for the server's default
// value, how its values combine with what the server holds, and whether it is compulsory.
// Converts to and from the attribute text syntax (name = "value" ..., name==).
class AttributeString
{
public:
    // How the values apply; written as "=", "+=", "-=" and "==".
    enum ValueQualifier { SetValues = 0, AddValues = 1, RemoveValues = 2, DefaultValue = 3 };

    AttributeString();
    // Copies and assignments never carry the compulsory marker over.
    AttributeString(const AttributeString& other);
    explicit AttributeString(const Str& text);
    ~AttributeString();

    AttributeString& operator=(const AttributeString& other);
    // Names and values only; the markers and the qualifier are not compared.
    bool operator==(const AttributeString& other) const;

    const Str& getName() const { return name; }
    int setName(const Str& newName);
    int appendToName(unsigned short sym);

    int getNumValues() const { return values.getNumElems(); }
    int getNthValue(int n, Str& out) const;
    // Value n where it stands, valid until the attribute changes; null outside 1 to count.
    const Str* valueAt(int n) const { return values.elemAt(n); }
    bool isEmpty() const { return values.getNumElems() == 0; }
    int push(const Str& value);
    int pop(Str& out);
    int appendNonUniqueValue(const Str& value);
    int deleteValue(const Str& value);
    int deleteAllValues();
    int replaceValue(const Str& value);

    void setToDefaultValue(unsigned char b);
    unsigned char isDefault() const { return defaultFlag; }
    ValueQualifier getValueQualifier() const { return qualifier; }
    void setValueQualifier(ValueQualifier q);
    unsigned char isCompulsory() const { return compulsory; }
    void setCompulsory(unsigned char b) { compulsory = b; }

    void reset();
    int fromValue(const Str& text);
    int fromString(const Str& text);
    int toString(Str& out) const;

private:
    // Takes other's default flag, name, values and qualifier; stops at the first value that
    // cannot be copied.
    void copyFrom(const AttributeString& other);

    unsigned char defaultFlag;
    Str name;
    SimpleStorage<Str> values;
    unsigned char compulsory;
    ValueQualifier qualifier;
};
