// Common bodies of the object operation natives that the job printing natives share.
#pragma once

#include "JniBridge.h"

namespace JniBridge
{

// The attribute onto the object as its only one of the name; false when the object could not
// keep it (for want of memory), which nothing may be sent without.
bool storeAttribute(XnObject& object, const AttributeString& attribute);

// The Java attributes onto the object (setUniqueAttribute each); false when they could not be
// converted: an exception was raised where one was due, and nothing must be sent.
bool setAttributes(JNIEnv* env, XnObject& object, jobjectArray attributes);

// Lists the object's attributes with a request attribute named requestName whose values are
// the identifiers of requested, and answers them as an OAttribute array (a job's documents'
// attributes follow its own when withDocuments is set). Null after an exception was raised.
jobjectArray listAttributes(JNIEnv* env, XnObject& object, jobjectArray requested,
                            jstring requestName, bool withDocuments);

} // namespace JniBridge
