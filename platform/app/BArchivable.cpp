#include "app/BArchivable.h"

#include "app/BMessage.h"
#include "support/Demangle.h"

#include <typeinfo>

BArchivable::BArchivable() = default;

BArchivable::BArchivable(BMessage* archive) { }

BArchivable::~BArchivable() = default;

status_t BArchivable::Archive(BMessage* archive, bool deep) const
{
    if (archive == nullptr)
        return B_BAD_VALUE;
    const std::string name = demangled_name(typeid(*this));
    // An archive that already names a class (one made from a stored archive, say) is updated,
    // not given a second name.
    if (archive->HasField("class"))
        return archive->ReplaceString("class", name.c_str());
    return archive->AddString("class", name.c_str());
}

status_t BArchivable::Perform(perform_code code, void* argument)
{
    return B_ERROR;
}

void BArchivable::_ReservedArchivable1() { }
void BArchivable::_ReservedArchivable2() { }
void BArchivable::_ReservedArchivable3() { }
