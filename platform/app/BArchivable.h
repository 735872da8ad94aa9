// The base of objects that can record themselves into a message (so it lives beside BMessage).
#pragma once

#include "support/Errors.h"
#include "support/Types.h"

class BMessage;

using perform_code = uint32;

class BArchivable {
public:
    BArchivable();
    // Made from an archive; the base keeps nothing of it.
    explicit BArchivable(BMessage* archive);
    virtual ~BArchivable();

    // Records the object's dynamic class name, demangled (as declared, with "::" for nested
    // classes), in the string field "class" and returns B_OK. B_BAD_VALUE for a null archive.
    virtual status_t Archive(BMessage* archive, bool deep = true) const;
    // A hook for later additions without changing the virtual table; the base answers B_ERROR.
    virtual status_t Perform(perform_code code, void* argument);

private:
    virtual void _ReservedArchivable1();
    virtual void _ReservedArchivable2();
    virtual void _ReservedArchivable3();
};
