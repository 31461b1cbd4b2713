#include "framework/base/Object.h"

#include <cstring>
#include <vector>

namespace {

// The serializable classes, entered by their static AFX_CLASSINIT objects before main.
std::vector<const CRuntimeClass*>& SerialClasses()
{
    static std::vector<const CRuntimeClass*> classes;
    return classes;
}

} // namespace

const CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), 0xFFFF, nullptr, nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const
{
    return &classCObject;
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base)
            return TRUE;
    return FALSE;
}

AFX_CLASSINIT::AFX_CLASSINIT(const CRuntimeClass* pClass)
{
    SerialClasses().push_back(pClass);
}

const CRuntimeClass* CRuntimeClass::FromName(const char* lpszClassName)
{
    for (const CRuntimeClass* pClass : SerialClasses())
        if (std::strcmp(pClass->m_lpszClassName, lpszClassName) == 0)
            return pClass;
    return nullptr;
}
