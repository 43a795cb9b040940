// Small helpers of the object-model tests: attributes by name and values, and a stored
// attribute's first value as plain text.
#pragma once

#include <initializer_list>
#include <string>

#include "AttributeString.h"
#include "XnObject.h"

inline AttributeString attr(const char* name, std::initializer_list<const char*> values = {})
{
    AttributeString a;
    a.setName(Str(name));
    for (const char* v : values)
        a.push(Str(v));
    return a;
}

// "<missing>" when the object holds no attribute of that name, "" when it has no value.
inline std::string firstValue(const XnObject& o, const char* name)
{
    AttributeString a;
    if (o.getAttribute(Str(name), a) != 0)
        return "<missing>";
    Str v;
    a.getNthValue(1, v);
    return v.ptr();
}

// "name=v1|v2;" for each attribute of the object, in store order.
inline std::string attributesOf(const XnObject& o)
{
    std::string text;
    for (int i = 1; i <= o.getNumAttributes(); ++i) {
        AttributeString a;
        o.getNthAttribute(i, a);
        text += std::string(a.getName().ptr()) + "=";
        for (int v = 1; v <= a.getNumValues(); ++v) {
            Str value;
            a.getNthValue(v, value);
            text += std::string(v > 1 ? "|" : "") + value.ptr();
        }
        text += ";";
    }
    return text;
}
