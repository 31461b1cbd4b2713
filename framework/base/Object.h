// CObject and run-time class information: the root of the framework's classes that
// report their class by name (exceptions, files, collections, dynamically created
// objects). A class declares DECLARE_DYNAMIC (or DECLARE_DYNCREATE when the framework
// must create it by class) and defines IMPLEMENT_DYNAMIC (IMPLEMENT_DYNCREATE) once.
#pragma once

#include <windows.h>

class CArchive;
class CObject;

struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;
    CObject* (*m_pfnCreateObject)();
    const CRuntimeClass* m_pBaseClass;

    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    BOOL IsDerivedFrom(const CRuntimeClass* base) const;
    // A class declared serializable (IMPLEMENT_SERIAL) by its name; null when none is.
    static const CRuntimeClass* FromName(const char* lpszClassName);
};

// Enters a serializable class in the list an archive finds classes in while loading.
struct AFX_CLASSINIT {
    explicit AFX_CLASSINIT(const CRuntimeClass* pClass);
};

class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }
    // Stores or loads the object's fields; CObject has none.
    virtual void Serialize(CArchive& /*ar*/) {}

    static const CRuntimeClass classCObject;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(name) (&name::class##name)

#define DECLARE_DYNAMIC(name)                                  \
public:                                                        \
    static const CRuntimeClass class##name;                    \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(name) \
    DECLARE_DYNAMIC(name)       \
    static CObject* CreateObject();

#define IMPLEMENT_RUNTIMECLASS(name, base, schema, create)                                 \
    const CRuntimeClass name::class##name = {#name, sizeof(name), schema, create,          \
                                             RUNTIME_CLASS(base)};                         \
    const CRuntimeClass* name::GetRuntimeClass() const { return RUNTIME_CLASS(name); }

#define IMPLEMENT_DYNAMIC(name, base) IMPLEMENT_RUNTIMECLASS(name, base, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(name, base)                        \
    CObject* name::CreateObject() { return new name; }         \
    IMPLEMENT_RUNTIMECLASS(name, base, 0xFFFF, name::CreateObject)

// A class an archive can store and load by reference: dynamic creation, a schema number
// (the version of its stored form) and an entry in the list of serializable classes.
#define DECLARE_SERIAL(name) DECLARE_DYNCREATE(name)

#define IMPLEMENT_SERIAL(name, base, schema)                   \
    CObject* name::CreateObject() { return new name; }         \
    IMPLEMENT_RUNTIMECLASS(name, base, schema, name::CreateObject) \
    static const AFX_CLASSINIT _init_##name(RUNTIME_CLASS(name));
